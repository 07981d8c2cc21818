// The conversion service's measure of a drawing's blocks on arbitrary bytes (the drawings users
// upload): it reads any input without reading out of range or recursing without bound, every
// group it splits lies within the input and holds no line end, and a drawing it lets through
// stays within every limit.
#include "tools/drawing_expansion/drawing_expansion.h"
#include "tools/drawing_expansion/dxf_groups.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Tavrik::Standin;
    const std::string_view drawing(reinterpret_cast<const char*>(data), size);
    DxfGroupReader reader(drawing);
    for (DxfGroup group; reader.Next(group);) {
        const bool within = group.value.data() >= drawing.data() &&
                            group.value.data() + group.value.size() <= drawing.data() + drawing.size();
        if (!within || group.value.find_first_of("\r\n") != std::string_view::npos) __builtin_trap();
    }
    const DrawingExpansion measured = MeasureDrawingExpansion(drawing);
    if (measured.verdict == ExpansionVerdict::kWithinLimits &&
        (measured.insertedPoints > kMaxInsertedPoints || measured.largestInsertion > kMaxInsertionPoints))
        __builtin_trap();
    return 0;
}
