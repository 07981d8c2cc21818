// Line and field helpers of the dictionary builder.
#include "tools/dict_builder/source_text.h"

#include <charconv>
#include <fstream>
#include <stdexcept>

namespace Tavrik::DictBuilder {

std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // The file is read in binary, so a CRLF line still ends in '\r' here. Left on, it would
        // become part of the line's last field, and ParseInt32 would refuse a number there.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    if (in.bad()) throw std::runtime_error("cannot read " + path);
    return lines;
}

std::int32_t ParseInt32(const std::string& text, const std::string& where)
{
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The whole field must be the number: from_chars skips no blanks and takes no plus sign, so "
    // 7", "+7", "7x" and an empty field are refused, as is a value past int32.
    if (error != std::errc() || stop != end) throw std::runtime_error(where + ": not a number: \"" + text + "\"");
    return value;
}

std::string CleanLatin1(const std::string& text)
{
    constexpr unsigned kFirstNonAscii = 0x80;
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == ' ' && (out.empty() || out.back() == ' ')) continue;
        if (byte < kFirstNonAscii) {
            out.push_back(c);
        } else {
            // Latin-1 codes equal Unicode's, so two UTF-8 bytes hold each: 0xE9 becomes 0xC3 0xA9.
            out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace Tavrik::DictBuilder
