#!/usr/bin/env bash
# Process start to the main menu shown with the shutter open, headless, measured from outside.
#   bench/boot_time.sh [BUILD_DIR] [RUNS]
# The boot takes 33 deterministic frames (the boot cue, the menu scene's background load and
# the curtain's half second; GameFlow.BootEnds... records it); the program runs exactly those
# and exits. Prints every run's wall time and the median, in milliseconds.
set -euo pipefail
build="${1:-build}"
runs="${2:-21}"
frames=33
bin="$build/quillory"
[ -x "$bin" ] || { echo "no $bin: build first" >&2; exit 2; }
save="$(mktemp -d)"
trap 'rm -rf "$save"' EXIT
times=()
"$bin" --headless --frames "$frames" --save-dir "$save/warm" >/dev/null 2>&1  # page cache warm
# Wall time from the shell's clock (nanoseconds); /usr/bin/time adds the peak memory.
for ((i = 0; i < runs; i++)); do
  start=$(date +%s%N)
  /usr/bin/time -o "$save/rss" -f '%M' "$bin" --headless --frames "$frames" --save-dir "$save/run$i" >/dev/null 2>&1
  end=$(date +%s%N)
  times+=("$(( (end - start) / 1000 )) $(tail -1 "$save/rss")")
done
printf '%s\n' "${times[@]}" | awk '{ printf "run %2d: %6.1f ms, %6d KB max RSS\n", NR, $1 / 1000, $2 }'
printf '%s\n' "${times[@]}" | awk '{ print $1 / 1000 }' | sort -n | awk '{ v[NR] = $1 } END { printf "median of %d runs: %.1f ms (target <= 150 ms)\n", NR, v[int((NR + 1) / 2)] }'
