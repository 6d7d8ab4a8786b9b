#pragma once
// Console lines of the engine and the game. Lines go to stderr; tests can capture them.
#include <functional>
#include <string>
#include <string_view>

namespace qe {

enum class LogLevel { Info, Warning, Error };

namespace Log {
void Write(LogLevel level, std::string_view line);
inline void Info(std::string_view line) { Write(LogLevel::Info, line); }
inline void Warn(std::string_view line) { Write(LogLevel::Warning, line); }
inline void Error(std::string_view line) { Write(LogLevel::Error, line); }

// A sink sees every line; while one is set, lines below `echoLevel` are not printed.
using Sink = std::function<void(LogLevel, std::string_view)>;
void SetSink(Sink sink);
void SetEcho(bool echo);  // print to stderr (default true)
}  // namespace Log

}  // namespace qe
