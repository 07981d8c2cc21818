// Feeds arbitrary bytes to the core readers that take input from outside the program: gzip
// payloads, length-prefixed record strings, code-page conversions and position texts typed by
// users. None may read out of bounds, loop without end or grow past its output bound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/byte_buffer.h"
#include "core/code_page.h"
#include "core/compression.h"
#include "core/position_text.h"
#include "core/text.h"

namespace {

// Small enough that a crafted payload reaching it is found quickly.
constexpr std::size_t kFuzzInflateBound = std::size_t{1} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Tavrik;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    std::vector<std::uint8_t> out;
    if (size <= INT32_MAX) InflateToVector(data, static_cast<std::int32_t>(size), out, kFuzzInflateBound);

    std::size_t position = 0;
    std::string text;
    while (ReadString16(data, position, size, text)) Utf8Length(text);

    const std::u16string fromAnsi = Utf8ToWide(bytes, kCodePageAnsi);
    const std::u16string fromUtf8 = FromUtf8(bytes);
    WideToUtf8(fromAnsi, kCodePageAnsi);
    WideToUtf8(fromUtf8, kCodePageUtf8);

    double value = 0;
    if (ParseLatLon(fromUtf8, &value)) FormatDms(value);
    IsNumber(bytes);
    return 0;
}
