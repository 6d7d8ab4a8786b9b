# make play: install what is needed, build, run the game.   make test: install, build, run every test.
# make sounds: render the clips in assets/audio from their sources (scores and effect descriptions).
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
WERROR := $(if $(CI),ON,OFF)
# The sanitizer pass runs every short test and one walk of each kind of long run (label "long").
ASAN_LONG_PICKS ?= WindowClick\.|LevelWindow\.|HouseAdWindow\.|ProgramExitWindow\.|Shapes/Screens\..*/Phone|Stage1Flow\..*/Phone

.PHONY: setup build play test test-asan bench fuzz clean sounds

setup:
	bash scripts/setup

build: setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLORY_WERROR=$(WERROR)
	cmake --build $(BUILD) -j $(JOBS)

play: build
	./$(BUILD)/quillory

# Long runs drive real windows, X servers and audio devices on a shared machine: one that fails
# is run once more before it counts (the short tests get no second chance).
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600 -LE long
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600 -L long --repeat until-pass:2
	$(MAKE) test-asan

test-asan: setup
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLORY_SANITIZE=ON -DQUILLORY_BENCH=OFF -DQUILLORY_WERROR=$(WERROR)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) --timeout 900 -LE long
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) --timeout 900 -L long -R '$(ASAN_LONG_PICKS)' --repeat until-pass:2

# Renders every clip in assets/audio from its source in assets/audio/src (scores on a General
# MIDI SoundFont through FluidSynth, effects on our synthesiser). The clips are committed, so
# play and test need none of this.
sounds: setup
	bash scripts/setup-sounds >/dev/null
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLORY_WERROR=$(WERROR)
	cmake --build $(BUILD) -j $(JOBS) --target render_sounds
	./$(BUILD)/render_sounds --soundfont "$$(bash scripts/setup-sounds)" --src assets/audio/src --out assets/audio

bench: build
	for b in $(BUILD)/bench_*; do $$b; done

# libFuzzer runs of fuzz/ (clang, installed by the script); not part of make test.
fuzz: setup
	bash scripts/fuzz

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz
