// Line and field helpers shared by the builder's readers of its text sources.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Tavrik::DictBuilder {

// The lines of a text file without their line ends. Throws std::runtime_error when the file
// cannot be read.
std::vector<std::string> ReadLines(const std::string& path);

// A whole decimal int32 field; throws std::runtime_error naming `where` otherwise.
std::int32_t ParseInt32(const std::string& text, const std::string& where);

// Latin-1 text as UTF-8, with runs of spaces folded into one and the ends trimmed.
std::string CleanLatin1(const std::string& text);

}  // namespace Tavrik::DictBuilder
