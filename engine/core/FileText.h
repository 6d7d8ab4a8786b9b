#pragma once
// The one way the engine reads a whole file it was given (scenes, prefabs, animations,
// scripts, pictures): regular files only, and no larger than a limit, since every file the
// game reads is outside input.
#include <cstddef>
#include <string>

namespace qe {

inline constexpr size_t kMaxDataFileBytes = 64u << 20;

// False (and `why` set, when given) when the file is missing, not a regular file, unreadable
// or larger than `limit`.
bool ReadFileText(const std::string& path, std::string& out, std::string* why = nullptr,
                  size_t limit = kMaxDataFileBytes);

}  // namespace qe
