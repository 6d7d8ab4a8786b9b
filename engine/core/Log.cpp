/*
 * Passes each log line to an optional sink, then to stderr unless echo is off, one writer at a
 * time.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>

namespace qe::Log {
namespace {
Sink g_sink;
bool g_echo = true;
std::mutex g_lock;  // workers log too
}  // namespace

void Write(LogLevel level, std::string_view line) {
  const std::lock_guard<std::mutex> hold(g_lock);
  // Runs with the lock held, so a sink must not call Write itself.
  if (g_sink) g_sink(level, line);
  if (!g_echo) return;
  const char* tag = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
  std::fprintf(stderr, "%s%.*s\n", tag, static_cast<int>(line.size()), line.data());
}
void SetSink(Sink sink) { g_sink = std::move(sink); }
void SetEcho(bool echo) { g_echo = echo; }
}  // namespace qe::Log
