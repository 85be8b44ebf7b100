// Reading a whole file of outside input into memory.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace vestrik {

// The bytes of a regular file, read whole; nothing when it cannot be opened or read, is not a regular
// file (a pipe or a device could block or never end), or holds more than max_bytes.
std::optional<std::string> read_regular_file(const std::string& path, std::size_t max_bytes);

}  // namespace vestrik
