// Label formats on arbitrary bytes: a TE's format and its values come from chart cells and style
// data. The text must be made without reading or writing out of bounds, whatever the directives
// (widths, '*', length modifiers, %n), and must never be longer than the format plus one
// 31-character piece per value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "portrayal/labels/label_text.h"

namespace {

constexpr std::size_t kMaxInputBytes = 1024;
constexpr std::size_t kMaxPiece = 31;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInputBytes) {
        return 0;
    }
    // The format, then the values, separated by zero bytes.
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            parts.emplace_back();
        } else {
            parts.back() += static_cast<char>(data[i]);
        }
    }
    const std::string format = parts.front();
    parts.erase(parts.begin());
    std::size_t valueBytes = 0;
    for (const auto& value : parts) valueBytes += value.size();
    const std::string text = Tavrik::FormatWithValues(format, parts);
    if (text.size() > format.size() + valueBytes + parts.size() * kMaxPiece) {
        std::abort();
    }
    return 0;
}
