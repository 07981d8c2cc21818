// Contact sheets of the shipped presentation library: every point symbol, line style and
// pattern drawn in the day, dusk and night palettes at symbol ratios 1.0 and 0.85, each cell
// labelled with its name and a Chinese sample text. The sheets are written as PNG into the build
// tree (contact_sheets/) for people to look at; the test itself checks that every element
// paints something and that every line style compiles to a repetition.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/code_page.h"
#include "portrayal/symbols/linestyle_layout.h"
#include "portrayal/symbols/symbol_drawing.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "presentation/color_table.h"
#include "presentation/display_settings.h"
#include "presentation/presentation_library.h"
#include "presentation/shipped_library.h"
#include "presentation/symbol.h"
#include "presentation/symbols.h"
#include "tests/support/gui_application.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"

namespace Tavrik {
namespace {

constexpr int kCellWidth = 128;
constexpr int kCellHeight = 100;
constexpr int kColumns = 16;
// Where the pivot of a point symbol or pattern goes in its cell, and where a line style starts.
constexpr float kPivotX = 64;
constexpr float kPivotY = 40;
constexpr float kLineStartX = 6;
constexpr float kLineTopY = 22;
constexpr float kLineBottomY = 52;
constexpr std::u16string_view kChineseSample = u"海图符号";

enum class Kind { kSymbols, kLinestyles, kPatterns };

struct SheetSetup {
    const char* name;
    std::uint8_t scheme;
    float ratio;
};

const SheetSetup kSetups[] = {{"day_1.00", 0, 1.0f},   {"day_0.85", 0, 0.85f},   {"dusk_1.00", 1, 1.0f},
                              {"dusk_0.85", 1, 0.85f}, {"night_1.00", 2, 1.0f}, {"night_0.85", 2, 0.85f}};

Rgba TokenColor(const Palette& palette, const char* token)
{
    return SymbolColor(palette, token, 255);
}

int Luma(Rgba c)
{
    return (299 * c.r + 587 * c.g + 114 * c.b) / 1000;
}

// Draws repetitions of a compiled line style along the row `y` from `x` to `right`: path items
// as lines at their offsets, symbol groups as their strokes around the style's pivot. The pivot's
// place in the repetition is found by measuring a group's strokes again.
void DrawFromLayout(SymbolRenderer& renderer, const LinestyleLayout& layout, const Linestyle& style, Canvas& canvas,
                    float x, float y, float right)
{
    float pivotShift = 0;
    if (!layout.symbolGroups.empty()) {
        const LinestyleSymbolItem& group = *layout.symbolGroups.front();
        const PixelRect measured =
            renderer.RenderStrokes(style.PivotX(), style.PivotY(), 0, 0, group.strokes, 0, 1);
        pivotShift = static_cast<float>(group.start - measured.left);
    }
    for (float start = x; start < right; start += static_cast<float>(layout.period)) {
        for (const auto& item : layout.pathItems) {
            canvas.SetStrokeWidth(item->width);
            canvas.SetLineCap(item->cap);
            canvas.SetStrokeColor(item->color.r, item->color.g, item->color.b, item->color.a);
            const float row = y - static_cast<float>(item->offset);
            canvas.DrawLine(start + static_cast<float>(item->start), row, start + static_cast<float>(item->end), row);
        }
        for (const auto& group : layout.symbolGroups) {
            const SymbolPlacement placement{style.PivotX(), style.PivotY(), start + pivotShift, y,
                                            renderer.SymbolScale(), renderer.PixelSize(), 0, 1};
            DrawSymbol(renderer.Library(), placement, &canvas, group->strokes, renderer.CurrentPalette());
        }
    }
}

class ContactSheets : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testing::EnsureGuiApplication();
        library_ = new PresentationLibrary();
        loaded_ = LoadShippedPresentationLibrary(*library_);
    }
    static void TearDownTestSuite()
    {
        delete library_;
        library_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(loaded_) << "the shipped presentation library does not load";
        previousLibrary_ = g_presentationLibrary;
        previousScheme_ = g_displaySettings.colorScheme;
        previousRatio_ = g_displaySettings.symbolRatio;
        g_presentationLibrary = library_;
    }
    void TearDown() override
    {
        g_presentationLibrary = previousLibrary_;
        g_displaySettings.colorScheme = previousScheme_;
        g_displaySettings.symbolRatio = previousRatio_;
    }

    // Draws one sheet and returns the names of the elements that painted nothing.
    std::vector<std::string> DrawSheet(Kind kind, const SheetSetup& setup, const std::string& file)
    {
        g_displaySettings.colorScheme = setup.scheme;
        g_displaySettings.symbolRatio = setup.ratio;
        SymbolRenderer renderer;
        EXPECT_TRUE(renderer.Refresh());
        const Palette& palette = *renderer.CurrentPalette();
        const Symbols& table = kind == Kind::kSymbols      ? library_->GetSymbols()
                               : kind == Kind::kLinestyles ? static_cast<const Symbols&>(library_->GetLinestyles())
                                                           : library_->GetPatterns();
        const int count = table.Count();
        const int rows = (count + kColumns - 1) / kColumns;
        Image sheet;
        EXPECT_TRUE(sheet.Create(kColumns * kCellWidth, std::max(1, rows) * kCellHeight));
        Canvas canvas;
        EXPECT_TRUE(canvas.BeginImage(sheet));
        canvas.BeginDraw();
        const Rgba background = TokenColor(palette, "DEPDW");
        const Rgba grid = TokenColor(palette, "CHGRD");
        const Rgba black = TokenColor(palette, "CHBLK");
        const Rgba white = TokenColor(palette, "CHWHT");
        const Rgba text = std::abs(Luma(black) - Luma(background)) > std::abs(Luma(white) - Luma(background)) ? black
                                                                                                               : white;
        canvas.Clear(background.r, background.g, background.b, 255);
        std::vector<std::string> blank;
        for (int i = 0; i < count; ++i) {
            const Symbol& element = *table.At(i);
            const float left = static_cast<float>((i % kColumns) * kCellWidth);
            const float top = static_cast<float>((i / kColumns) * kCellHeight);
            canvas.Save();
            canvas.PushClip(RectF{left, top, left + kCellWidth, top + kCellHeight});
            canvas.SetStrokeWidth(1);
            canvas.SetStrokeColor(grid.r, grid.g, grid.b, 255);
            canvas.DrawRect(left + 0.5f, top + 0.5f, left + kCellWidth - 0.5f, top + kCellHeight - 0.5f,
                            Canvas::kStroke);
            SymbolPlacement placement{element.PivotX(), element.PivotY(), left + kPivotX, top + kPivotY,
                                      renderer.SymbolScale(), renderer.PixelSize(), 0, 1};
            if (kind == Kind::kLinestyles) {
                const LinestyleLayout* layout = renderer.LinestyleLayoutAt(i);
                const int period = layout != nullptr ? layout->period : 0;
                if (period <= 0) {
                    blank.push_back(element.Name() + " (no period)");
                }
                // Above: the strokes repeated along a straight line, each pivot one period after
                // the last. Below: the same line drawn from the compiled layout, as the chart
                // draws it; the two must look alike.
                placement.originY = top + kLineTopY;
                for (float x = left + kLineStartX; period > 0 && x < left + kCellWidth; x += static_cast<float>(period)) {
                    placement.originX = x;
                    DrawSymbol(library_, placement, &canvas, element.Strokes(), &palette);
                }
                if (layout != nullptr && period > 0) {
                    DrawFromLayout(renderer, *layout, static_cast<const Linestyle&>(element), canvas,
                                   left + kLineStartX, top + kLineBottomY, left + kCellWidth);
                }
            } else {
                DrawSymbol(library_, placement, &canvas, element.Strokes(), &palette);
            }
            canvas.SetFont(u"", 10, false, false);
            canvas.SetTextColor(text.r, text.g, text.b, 255);
            canvas.SetTextAlign(1);
            canvas.SetTextEllipsis(true);
            canvas.DrawTextInRect(left + 2, top + kCellHeight - 30, kCellWidth - 4, 14, FromUtf8(element.Name()));
            canvas.DrawTextInRect(left + 2, top + kCellHeight - 16, kCellWidth - 4, 14, kChineseSample);
            canvas.Restore();
            if (renderer.RenderSymbol(element.PivotX(), element.PivotY(), 0, 0, element.Strokes(), 0, 1) ==
                PixelRect{}) {
                blank.push_back(element.Name());
            }
        }
        canvas.EndDraw();
        const std::filesystem::path folder = std::filesystem::path(TAVRIK_BINARY_DIR) / "contact_sheets";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(sheet.SavePng((folder / file).string()));
        return blank;
    }

    void DrawAll(Kind kind, const char* prefix)
    {
        for (const SheetSetup& setup : kSetups) {
            const std::vector<std::string> blank = DrawSheet(kind, setup, std::string(prefix) + "_" + setup.name + ".png");
            std::string names;
            for (const std::string& name : blank) {
                names += name + " ";
            }
            EXPECT_TRUE(blank.empty()) << setup.name << ": " << names;
        }
    }

    static PresentationLibrary* library_;
    static bool loaded_;
    PresentationLibrary* previousLibrary_ = nullptr;
    std::uint8_t previousScheme_ = 0;
    float previousRatio_ = 1;
};

PresentationLibrary* ContactSheets::library_ = nullptr;
bool ContactSheets::loaded_ = false;

TEST_F(ContactSheets, PointSymbols)
{
    DrawAll(Kind::kSymbols, "symbols");
}

TEST_F(ContactSheets, LineStyles)
{
    DrawAll(Kind::kLinestyles, "linestyles");
}

TEST_F(ContactSheets, Patterns)
{
    DrawAll(Kind::kPatterns, "patterns");
}

// The renderer measures symbols on one scratch image that only grows: each measure must be what a
// renderer that has measured nothing before finds, whatever larger or turned symbols came first.
TEST_F(ContactSheets, SymbolMeasuresDoNotDependOnTheSymbolsMeasuredBefore)
{
    SymbolRenderer forward;
    SymbolRenderer backward;
    ASSERT_TRUE(forward.Refresh());
    ASSERT_TRUE(backward.Refresh());
    const Symbols& symbols = library_->GetSymbols();
    const int count = symbols.Count();
    ASSERT_GT(count, 10);
    // A quarter turn and a slant, so neighbours need scratch areas of other shapes.
    const float turns[][2] = {{0, 1}, {1, 0}, {0.6f, 0.8f}};
    std::vector<PixelRect> measured;
    for (int i = 0; i < count; ++i) {
        const Symbol& symbol = *symbols.At(i);
        for (const auto& [sin, cos] : turns) {
            measured.push_back(forward.RenderSymbol(symbol.PivotX(), symbol.PivotY(), 0, 0, symbol.Strokes(), sin, cos));
        }
    }
    for (int i = count - 1; i >= 0; --i) {
        const Symbol& symbol = *symbols.At(i);
        for (int t = 2; t >= 0; --t) {
            const PixelRect again =
                backward.RenderSymbol(symbol.PivotX(), symbol.PivotY(), 0, 0, symbol.Strokes(), turns[t][0], turns[t][1]);
            EXPECT_EQ(again, measured[static_cast<std::size_t>(i) * 3 + static_cast<std::size_t>(t)]) << symbol.Name();
        }
    }
    for (const int i : {0, count / 2, count - 1}) {
        SymbolRenderer fresh;
        ASSERT_TRUE(fresh.Refresh());
        const Symbol& symbol = *symbols.At(i);
        EXPECT_EQ(fresh.RenderSymbol(symbol.PivotX(), symbol.PivotY(), 0, 0, symbol.Strokes(), 0, 1),
                  measured[static_cast<std::size_t>(i) * 3])
            << symbol.Name();
    }
}

}  // namespace
}  // namespace Tavrik
