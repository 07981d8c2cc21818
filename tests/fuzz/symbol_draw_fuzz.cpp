// Drawing symbols from damaged presentation libraries. The input patches a copy of the shipped
// container (int32 offset, int32 length to cut the container to, uint16 first element to draw,
// uint8 scale, uint8 angle, then bytes written over the container at the offset); whatever still
// loads is drawn: four point symbols, line styles (with their compiled layouts) and patterns from
// the chosen element on, at the chosen symbol scale and rotation, in the day palette.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "core/reader.h"
#include "platform/resources.h"
#include "portrayal/symbols/linestyle_layout.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "presentation/presentation_library.h"
#include "presentation/symbols.h"

namespace {

using namespace Tavrik;

constexpr std::size_t kHeader = 12;
constexpr std::int32_t kElementsPerKind = 4;

void DrawSome(SymbolRenderer& renderer, const Symbols& container, std::uint16_t first, float sin, float cos,
              bool linestyles)
{
    const std::int32_t count = container.Count();
    for (std::int32_t k = 0; k < std::min(count, kElementsPerKind); ++k) {
        const std::int32_t index = (first + k) % count;
        const Symbol& element = *container.At(index);
        renderer.RenderSymbol(element.PivotX(), element.PivotY(), 0.5f, 0.5f, element.Strokes(), sin, cos);
        if (linestyles) {
            renderer.LinestyleLayoutAt(index);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> shipped = FindResource("IDR_TAVRIK_PSLB");
    if (shipped.empty() || size < kHeader) return 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    std::uint16_t first = 0;
    std::memcpy(&offset, data, 4);
    std::memcpy(&length, data + 4, 4);
    std::memcpy(&first, data + 8, 2);
    const float scale = 0.25f + data[10] / 32.0f;
    const float angle = data[11] * 6.2831853f / 256.0f;
    std::vector<std::uint8_t> patched(shipped.begin(), shipped.end());
    patched.resize(std::min<std::size_t>(patched.size(), length));
    if (patched.empty()) return 0;
    offset %= patched.size();
    const std::size_t count = std::min(size - kHeader, patched.size() - offset);
    std::memcpy(patched.data() + offset, data + kHeader, count);

    PresentationLibrary library;
    MemReader reader(patched.data(), static_cast<std::int32_t>(patched.size()));
    if (!library.Load(&reader)) return 0;
    PresentationLibrary* previous = g_presentationLibrary;
    g_presentationLibrary = &library;
    {
        SymbolRenderer renderer;
        renderer.Refresh();
        renderer.SetSymbolScale(scale);
        const float sin = std::sin(angle);
        const float cos = std::cos(angle);
        DrawSome(renderer, library.GetSymbols(), first, sin, cos, false);
        DrawSome(renderer, library.GetLinestyles(), first, sin, cos, true);
        DrawSome(renderer, library.GetPatterns(), first, sin, cos, false);
    }
    g_presentationLibrary = previous;
    return 0;
}
