// Portrayal extents and the placement plane.
#include "portrayal/draw_lists/portrayal_extents.h"

#include <algorithm>
#include <cmath>

#include "core/rounding.h"
#include "portrayal/symbols/linestyle_layout.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "presentation/conditional_symbology.h"
#include "presentation/instruction.h"
#include "presentation/presentation_library.h"
#include "presentation/symbols.h"

namespace Tavrik {

// Works out, in pixels, how far a drawn instruction reaches from its anchor or line, and keeps a
// list of occupied boxes for placement. InstructionExtent picks the measure by instruction type
// and hands conditional procedures to ConditionalExtent, which chooses by primitive and procedure.
// Symbol boxes, line widths and line style layouts come from the renderer set here, which has to
// be set on the same thread before measuring. Results are merged into the caller's ExtentBox, so
// one box can gather many instructions before WidenQueryRect enlarges a search rectangle with it.
// Plane is independent of the renderer.
thread_local SymbolRenderer* g_extentRenderer = nullptr;
thread_local ExtentBox g_soundingGlyphBox;

namespace {

constexpr double kLightRayMm = 25.0;

// Uses the renderer without checking it, so callers must have ruled out null first. A symbol for
// which SymbolBox returns false adds nothing.
void WidenBySymbol(std::int32_t index, std::uint16_t rotation, bool keepImage, ExtentBox& box) {
    BitmapBox symbol;
    if (g_extentRenderer->SymbolBox(index, rotation, symbol, keepImage)) {
        box.Widen(symbol.left, symbol.top, symbol.right, symbol.bottom);
    }
}

std::int32_t LinestyleExtent(const char* name) {
    const PresentationLibrary* library = g_extentRenderer->Library();
    if (library == nullptr) {
        return 0;
    }
    const LinestyleLayout* layout = g_extentRenderer->LinestyleLayoutAt(library->GetLinestyles().IndexOf(name));
    return layout != nullptr ? layout->extent : 0;
}

void WidenByLine(std::uint8_t width, const char* linestyle, ExtentBox& box) {
    std::int32_t v = SimpleLineHalfWidth(width);
    if (linestyle != nullptr) {
        // The plain pen and the named line style are alternatives, so the wider of the two
        // decides; they are not added together.
        v = std::max(v, LinestyleExtent(linestyle));
    }
    box.WidenBy(v);
}

void PointConditionalExtent(std::uint8_t procedure, ExtentBox& box) {
    switch (procedure) {
        case kCsLIGHTS:
        case kCsSYMINS: {
            const double s = g_extentRenderer->SymbolScale();
            const double m = g_extentRenderer->PixelSize();
            // The ray length in millimetres is divided by the pixel size, and half the pen width
            // plus one pixel is added. With scale 1 and a pixel size of 0.25, r is 100, w is 4,
            // and half of 5 rounds from 2.5 to 3, so the box reaches 103 pixels each way.
            const std::int32_t r = RoundHalfAway(s * kLightRayMm / m);
            const double w = std::max(4.0, std::max(0.5, s * 4 * 0.25 / m));
            box.WidenBy(r + RoundHalfAway((w + 1) * 0.5));
            break;
        }
        case kCsOBSTRN:
        case kCsWRECKS:
            SymbolNamesExtent({"LOWACC01", "SOUNDGC2"}, box);
            break;
        case kCsQUAPOS:
        case kCsSLCONS:
            SymbolNamesExtent({"LOWACC01"}, box);
            break;
        case 21:  // SNDFRM
        case 22:  // SOUNDG
            SoundingGlyphExtent(box);
            break;
        case kCsTOPMAR:
            SymbolNamesExtent({"TOPMAR18", "TOPMAR32", "TOPMAR86", "QUESMRK1"}, box);
            break;
        default:
            break;
    }
}

}  // namespace

void ExtentBox::Widen(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) noexcept {
    // Because a new box starts at zero on all sides, it keeps containing the anchor: a symbol
    // lying from 5 to 10 pixels to the right gives x0 = 0 and x1 = 10.
    x0 = std::min(x0, left);
    y0 = std::min(y0, top);
    x1 = std::max(x1, right);
    y1 = std::max(y1, bottom);
}

std::int32_t SimpleLineHalfWidth(std::uint8_t width) {
    if (g_extentRenderer == nullptr) {
        return 0;
    }
    // Line widths count in steps of 0.25 mm. Width 2 at scale 1 and pixel size 0.25 gives 2
    // pixels; with one pixel added and halved that is 1.5, rounded to 2. Very thin lines count as
    // half a pixel.
    const double x = width * g_extentRenderer->SymbolScale() * 0.25 / g_extentRenderer->PixelSize();
    return RoundHalfAway((std::max(0.5, x) + 1) * 0.5);
}

void SymbolNamesExtent(std::initializer_list<const char*> names, ExtentBox& box) {
    if (g_extentRenderer == nullptr || g_extentRenderer->Library() == nullptr) {
        return;
    }
    for (const char* name : names) {
        const std::int32_t index = g_extentRenderer->Library()->GetSymbols().IndexOf(name);
        // A name the library does not have gives a negative index here and is skipped, while the
        // remaining names still count.
        if (index >= 0) {
            WidenBySymbol(index, 0, false, box);
        }
    }
}

void SoundingGlyphExtent(ExtentBox& box) { SymbolNamesExtent({"SOUNDG30", "SOUNDGC2"}, box); }

void SymbolIndicesExtent(const std::vector<std::int16_t>& symbols, ExtentBox& box) {
    if (g_extentRenderer == nullptr) {
        return;
    }
    for (const std::int16_t symbol : symbols) {
        WidenBySymbol(symbol, 0, true, box);
    }
}

void ConditionalExtent(std::uint8_t primitive, std::uint8_t procedure, ExtentBox& box) {
    if (g_extentRenderer == nullptr) {
        return;
    }
    // SYMINS is measured as a light whatever the primitive, so its line and area features get the
    // full ray length too. Other procedures come this way just for points.
    if (procedure == kCsSYMINS || primitive == 1) {
        PointConditionalExtent(procedure == kCsSYMINS ? static_cast<std::uint8_t>(kCsLIGHTS) : procedure, box);
        return;
    }
    if (primitive == 2) {
        switch (procedure) {
            case kCsDEPCNT: WidenByLine(1, nullptr, box); break;
            // The numbers are pen widths in the same steps as SimpleLineHalfWidth takes.
            // Procedures not listed for a primitive leave the box unchanged.
            case kCsOBSTRN: WidenByLine(2, "LOWACC41", box); break;
            case kCsQUAPOS: WidenByLine(3, "LOWACC21", box); break;
            case kCsSLCONS: WidenByLine(4, "LOWACC21", box); break;
            default: break;
        }
        return;
    }
    if (primitive == 3) {
        switch (procedure) {
            case kCsDEPARE:
            case kCsOBSTRN: WidenByLine(2, nullptr, box); break;
            case kCsRESARE: WidenByLine(2, "FSHRES51", box); break;
            case kCsSLCONS: WidenByLine(4, "LOWACC21", box); break;
            case kCsWRECKS: WidenByLine(2, "LOWACC41", box); break;
            default: break;
        }
    }
}

void InstructionExtent(std::uint8_t primitive, const InstBS& instruction, ExtentBox& box) {
    if (g_extentRenderer == nullptr) {
        return;
    }
    // Symbols and soundings count for points alone, and line instructions for lines and areas
    // alone. Conditional procedures are passed on for every primitive.
    const bool point = primitive == 1;
    switch (instruction.type) {
        case kInstSY:
            if (point) WidenBySymbol(static_cast<const InstSY&>(instruction).symbol, 0, true, box);
            break;
        case kInstSYA:
        case kInstSYD:
            if (point) {
                // The instruction's own angle is not consulted; the box takes in the symbol at all
                // four quarter turns instead.
                for (const std::uint16_t rotation : {0, 90, 180, 270}) {
                    WidenBySymbol(static_cast<const InstSY&>(instruction).symbol, rotation, false, box);
                }
            }
            break;
        case kInstSYS:
            if (point) SymbolIndicesExtent(static_cast<const InstSYS&>(instruction).symbols, box);
            break;
        case kInstLS:
            if (!point) box.WidenBy(SimpleLineHalfWidth(static_cast<const InstLS&>(instruction).width));
            break;
        case kInstLC:
            if (!point) {
                const LinestyleLayout* layout =
                    g_extentRenderer->LinestyleLayoutAt(static_cast<const InstLC&>(instruction).linestyle);
                if (layout != nullptr) box.WidenBy(layout->extent);
            }
            break;
        case kInstCS:
            ConditionalExtent(primitive, static_cast<const InstCS&>(instruction).procedure, box);
            break;
        case kInstDP:
            if (point) SoundingGlyphExtent(box);
            break;
        case kInstSL:
            if (!point) {
                const auto& line = static_cast<const InstSL&>(instruction);
                const double e = std::max(0.5, line.width * g_extentRenderer->SymbolScale() * 0.25 /
                                                   g_extentRenderer->PixelSize());
                // Join 1 reserves ten times the line width instead of about half of it: with e = 2
                // the reach is 20 pixels, against 2 for other joins.
                box.WidenBy(RoundHalfAway(line.join == 1 ? e * 10 : (e + 1) * 0.5));
            }
            break;
        default:
            break;
    }
}

IntRect WidenQueryRect(const IntRect& rect, const ExtentBox& box) noexcept {
    IntRect out = rect;
    // Each side of the box moves the opposite side of the rectangle. For a rectangle from 0 to 256
    // with x0 = -10 and x1 = 30, the search runs from -30 to 266: a feature at -20 reaches right
    // to 10 and is visible, and one at 260 reaches left to 250.
    if (box.x0 < 0) out.maxX -= box.x0;
    if (box.x1 > 0) out.minX -= box.x1;
    if (box.y0 < 0) out.maxY -= box.y0;
    if (box.y1 > 0) out.minY -= box.y1;
    return out;
}

bool Plane::IsFree(const IntRect& box) const noexcept {
    // The loop stops at count_, not at the vector's size, because values_ also holds spare slots
    // and boxes left from before Clear.
    for (std::int32_t i = 0; i < count_; ++i) {
        const std::int32_t* b = &values_[static_cast<std::size_t>(i) * 4];
        // The strict comparisons let boxes share an edge: 0 to 10 and 10 to 20 do not collide.
        if (box.minX < b[2] && box.maxX > b[0] && box.minY < b[3] && box.maxY > b[1]) {
            return false;
        }
    }
    return true;
}

void Plane::Add(const IntRect& box) {
    const std::size_t needed = static_cast<std::size_t>(count_ + 1) * 4;
    if (values_.size() < needed) {
        // Storage grows by eight boxes of four values. The first Add makes room for 32 values, and
        // the ninth box, needing 36, extends it to 64. Clear keeps this storage, so later fills
        // reuse it.
        values_.resize(static_cast<std::size_t>(count_) * 4 + 32);
    }
    std::int32_t* b = &values_[static_cast<std::size_t>(count_) * 4];
    b[0] = box.minX;
    b[1] = box.minY;
    b[2] = box.maxX;
    b[3] = box.maxY;
    ++count_;
}

}  // namespace Tavrik
