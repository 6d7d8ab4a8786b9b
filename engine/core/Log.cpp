/*
 * Passes each line to the sink, if set, then prints it to stderr unless echo is off.
 */
#include "engine/core/Log.h"

#include <cstdio>

namespace qe::Log {
namespace {
Sink g_sink;
bool g_echo = true;
}  // namespace

void Write(LogLevel level, std::string_view line) {
  if (g_sink) g_sink(level, line);
  if (!g_echo) return;
  const char* tag = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
  // A string_view need not be zero-terminated, so its length is given as the precision.
  std::fprintf(stderr, "%s%.*s\n", tag, static_cast<int>(line.size()), line.data());
}
void SetSink(Sink sink) { g_sink = std::move(sink); }
void SetEcho(bool echo) { g_echo = echo; }
}  // namespace qe::Log
