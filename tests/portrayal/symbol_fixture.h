// A small presentation library with distinct colours for drawing tests, builders of path and
// call strokes, and a renderer bound to it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "portrayal/symbols/symbol_renderer.h"
#include "presentation/color_table.h"
#include "presentation/presentation_library.h"
#include "presentation/symbol.h"
#include "presentation/symbols.h"
#include "tests/support/gui_application.h"

namespace Tavrik::testing {

inline std::unique_ptr<SkPath> MakePath(std::string commands, std::vector<std::int16_t> coords,
                                        std::optional<SkPath::Pen> pen, std::optional<SkPath::Brush> brush = {})
{
    auto path = std::make_unique<SkPath>();
    path->SetPath(std::vector<std::uint8_t>(commands.begin(), commands.end()), std::move(coords));
    path->SetPen(std::move(pen));
    path->SetBrush(std::move(brush));
    return path;
}

inline SkPath::Pen Pen(std::string color, std::uint8_t width = 1, std::uint8_t join = 0, std::uint8_t cap = 1)
{
    SkPath::Pen pen;
    pen.color = std::move(color);
    pen.width = width;
    pen.join = join;
    pen.cap = cap;
    return pen;
}

// A stroke list from strokes made in place (initialiser lists cannot move).
template <typename... Made>
StrokeList List(Made&&... strokes)
{
    StrokeList list;
    (list.push_back(std::forward<Made>(strokes)), ...);
    return list;
}

// The library installs itself as the program's library; the renderer takes it up at scale 1
// and 0.2 mm pixels in scheme 0, where CHRED is red, CHGRN green and CHBLK black.
class SymbolFixture : public ::testing::Test {
protected:
    SymbolFixture()
    {
        EnsureGuiApplication();
        ColorTable& colors = library.GetColorTable();
        for (const char* token : {"CHBLK", "CHRED", "CHGRN"}) {
            colors.AddName(token);
        }
        colors.AddPalette(0, {{0, 0, 0, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}});
        previous_ = g_presentationLibrary;
        g_presentationLibrary = &library;
    }
    ~SymbolFixture() override { g_presentationLibrary = previous_; }

    void SetUp() override { ASSERT_TRUE(renderer.Refresh()); }

    Symbol& AddSymbol(Symbols& table, std::unique_ptr<Symbol> symbol, const std::string& name, std::int16_t pivotX,
                      std::int16_t pivotY, std::vector<std::unique_ptr<Stroke>> strokes)
    {
        symbol->SetName(name);
        symbol->SetPivot(pivotX, pivotY);
        for (auto& stroke : strokes) {
            symbol->AddStroke(std::move(stroke));
        }
        Symbol& added = *symbol;
        table.Append(std::move(symbol));
        return added;
    }
    Symbol& AddPointSymbol(const std::string& name, std::int16_t pivotX, std::int16_t pivotY,
                           std::vector<std::unique_ptr<Stroke>> strokes)
    {
        return AddSymbol(library.GetSymbols(), std::make_unique<Symbol>(), name, pivotX, pivotY, std::move(strokes));
    }
    const Linestyle& AddLinestyle(const std::string& name, std::int16_t pivotX, std::int16_t pivotY,
                                  std::vector<std::unique_ptr<Stroke>> strokes)
    {
        return static_cast<const Linestyle&>(AddSymbol(library.GetLinestyles(), std::make_unique<Linestyle>(), name,
                                                       pivotX, pivotY, std::move(strokes)));
    }

    PresentationLibrary library;
    SymbolRenderer renderer;

private:
    PresentationLibrary* previous_ = nullptr;
};

}  // namespace Tavrik::testing
