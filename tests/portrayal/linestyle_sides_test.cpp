// Symbols that a complex line style calls beside its line land on the side of the line that the
// style's definition gives, whichever way the line runs.
//
// Symbol space has x to the right and y downwards, and a line style's x axis runs along the line
// from its first point to its last: a called drawing above the style's pivot (smaller y) lies on
// the line's left, one below it on the right. Every call of every line style that puts its
// drawing on one side of the line is taken from the library itself (the shipped one, and the IHO
// library built from its DAI form where the shared data has it), its side read from the
// definition's coordinates, and drawn alone as the chart draws a complex line, along lines that
// run west to east, east to west, north to south, south to north and south-west to north-east.
// All its ink must lie on that side. The drawings are written into the build tree's render_views
// folder, one sheet per library, for people to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/code_page.h"
#include "core/reader.h"
#include "portrayal/symbols/linestyle_layout.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "presentation/presentation_library.h"
#include "presentation/shipped_library.h"
#include "presentation/symbol.h"
#include "presentation/symbols.h"
#include "tests/portrayal/iho_library_files.h"
#include "tests/portrayal/render_view_runner.h"
#include "tests/support/gui_application.h"
#include "tests/support/temp_folder.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"

namespace Tavrik {
namespace {

namespace fs = std::filesystem;

// Fine enough that the nearest called drawings (0.6 mm from the line) lie well clear of it.
constexpr float kPixelMm = 0.1f;
// Ink this close to the line counts as on it: a pen that starts on the line reaches this far
// across it, its antialiased edge included.
constexpr double kOnLine = 4.0;
// A call is off the line when its drawing lies on one side, touching the line at most, and
// reaches at least this far from it (0.01 mm).
constexpr int kReachAtLeast = 50;
// Room around a drawing, in pixels.
constexpr int kMargin = 8;
// The sheets: each drawing in a square cell, the calls side by side in columns of this many, the
// room for a call's names above its drawings.
constexpr int kSheetCell = 120;
constexpr int kCallsAcross = 3;
constexpr int kLabelHeight = 16;

enum class Side { kLeft, kRight };

const char* Name(Side side) { return side == Side::kLeft ? "left" : "right"; }

struct OffLineCall {
    std::string style;
    std::string symbol;
    std::int16_t pivotX = 0;
    std::int16_t pivotY = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    Side side = Side::kLeft;
    int reach = 0;  // how far the drawing reaches from the line, 0.01 mm
};

// The calls of the library's line styles whose drawing lies on one side of the line, with that
// side as the definition's coordinates give it. A style that calls one symbol at several places
// along the line is taken once for it.
std::vector<OffLineCall> OffLineCalls(const PresentationLibrary& library) {
    std::vector<OffLineCall> calls;
    const Linestyles& styles = library.GetLinestyles();
    for (std::int32_t i = 0; i < styles.Count(); ++i) {
        const Linestyle* style = styles.LinestyleAt(i);
        if (style == nullptr) continue;
        for (const auto& stroke : style->Strokes()) {
            if (!stroke || stroke->Kind() != Stroke::kSymbolCall) continue;
            const auto& call = static_cast<const SkSC&>(*stroke);
            if (library.GetSymbols().Find(call.SymbolName()) == nullptr) continue;
            const SymbolBox box = call.PathBounds(&library);
            const int above = style->PivotY() - box.top;
            const int below = box.bottom - style->PivotY();
            OffLineCall off{style->Name(), call.SymbolName(), style->PivotX(), style->PivotY(), call.X(), call.Y()};
            const SymbolBox drawn = call.DrawnBounds(&library);
            off.reach = std::max(style->PivotY() - drawn.top, drawn.bottom - style->PivotY());
            if (std::any_of(calls.begin(), calls.end(), [&off](const OffLineCall& taken) {
                    return taken.style == off.style && taken.symbol == off.symbol && taken.y == off.y;
                })) {
                continue;
            }
            if (below <= 0 && above >= kReachAtLeast) {
                off.side = Side::kLeft;
            } else if (above <= 0 && below >= kReachAtLeast) {
                off.side = Side::kRight;
            } else {
                continue;
            }
            calls.push_back(off);
        }
    }
    return calls;
}

struct Direction {
    const char* name;
    int dx, dy;  // on the screen, y downwards
};

const Direction kDirections[] = {
    {"west to east", 1, 0},   {"east to west", -1, 0},  {"north to south", 0, 1},
    {"south to north", 0, -1}, {"south-west to north-east", 1, -1},
};

// Ink of a drawing on either side of a line, in pixels.
struct Ink {
    int left = 0;
    int right = 0;
};

struct DrawnLine {
    Image image;
    IntPoint from, to;
    Ink ink;
};

// Draws the line style at `index` along a line of one repetition and a little more running in
// `direction`, into a new image that holds it with `reach` pixels around it, and counts its ink
// on each side of the line.
bool DrawAlong(SymbolRenderer& renderer, std::int32_t index, const Direction& direction, int reach, DrawnLine& drawn) {
    const LinestyleLayout* layout = renderer.LinestyleLayoutAt(index);
    if (layout == nullptr || layout->period <= 0) return false;
    const double length = layout->period + 10.0;
    const double norm = std::hypot(direction.dx, direction.dy);
    const double ux = direction.dx / norm;
    const double uy = direction.dy / norm;
    const int room = reach + kMargin;
    const int width = static_cast<int>(std::ceil(std::fabs(ux) * length)) + 2 * room;
    const int height = static_cast<int>(std::ceil(std::fabs(uy) * length)) + 2 * room;
    const double startX = room + (ux < 0 ? -ux * length : 0.0);
    const double startY = room + (uy < 0 ? -uy * length : 0.0);
    drawn.from = {static_cast<std::int32_t>(std::lround(startX)), static_cast<std::int32_t>(std::lround(startY))};
    drawn.to = {static_cast<std::int32_t>(std::lround(startX + ux * length)),
                static_cast<std::int32_t>(std::lround(startY + uy * length))};
    if (!drawn.image.Create(width, height)) return false;
    Canvas canvas;
    if (!canvas.BeginImage(drawn.image)) return false;
    canvas.BeginDraw();
    canvas.Clear(0, 0, 0, 0);
    renderer.BeginDraw(&canvas);
    const IntPoint points[] = {drawn.from, drawn.to};
    renderer.DrawComplexLine(points, 2, index);
    renderer.EndDraw();
    canvas.EndDraw();
    canvas.ReleaseTarget();

    ImageLock pixels;
    if (!pixels.Lock(&drawn.image)) return false;
    // The left of the way the line runs, on a screen whose y grows downwards.
    const double nx = uy;
    const double ny = -ux;
    drawn.ink = {};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * pixels.Stride() + static_cast<std::size_t>(x) * 4;
            if (pixels.Data()[at + 3] == 0) continue;  // no alpha: nothing drawn
            const double across = (x + 0.5 - drawn.from.x) * nx + (y + 0.5 - drawn.from.y) * ny;
            if (across > kOnLine) ++drawn.ink.left;
            if (across < -kOnLine) ++drawn.ink.right;
        }
    }
    return true;
}

bool LoadContainer(PresentationLibrary& library, const fs::path& path) {
    FileReader file;
    return file.Open(path.string()) && library.Load(&file);
}

// Every off-line call of `library`, alone in a line style of its own with the calling style's
// pivot, drawn in every direction; the sheet goes to `sheetFile`.
void ExpectCallsOnTheirSides(PresentationLibrary& library, const std::string& sheetFile) {
    const std::vector<OffLineCall> calls = OffLineCalls(library);
    // S-52's recommended route centrelines: without a direction, the arrow pointing back along the
    // line on its left and the one pointing along it on its right; one-way, only the one pointing
    // along it, on its right.
    const auto has = [&calls](const char* style, const char* symbol, Side side) {
        for (const OffLineCall& call : calls) {
            if (call.style == style && call.symbol == symbol && call.side == side) return true;
        }
        return false;
    };
    EXPECT_TRUE(has("RCRDEF11", "EMRCRTC1", Side::kLeft));
    EXPECT_TRUE(has("RCRDEF11", "EMRCRTC2", Side::kRight));
    for (const char* oneWay : {"RCRTCL12", "RCRTCL14"}) {
        EXPECT_TRUE(has(oneWay, "EMRCRTC2", Side::kRight)) << oneWay;
        EXPECT_FALSE(has(oneWay, "EMRCRTC1", Side::kLeft)) << oneWay;
    }

    PresentationLibrary* previous = g_presentationLibrary;
    g_presentationLibrary = &library;
    SymbolRenderer renderer;
    ASSERT_TRUE(renderer.Refresh());
    renderer.SetPixelSize(kPixelMm);
    renderer.SetSymbolScale(1.0f);

    const int directions = static_cast<int>(std::size(kDirections));
    const int blockWidth = directions * kSheetCell;
    const int blockHeight = kLabelHeight + kSheetCell;
    const int rows = std::max<int>(1, (static_cast<int>(calls.size()) + kCallsAcross - 1) / kCallsAcross);
    Image sheet;
    ASSERT_TRUE(sheet.Create(kCallsAcross * blockWidth, rows * blockHeight));
    Canvas canvas;
    ASSERT_TRUE(canvas.BeginImage(sheet));
    canvas.BeginDraw();
    canvas.Clear(255, 255, 255, 255);
    canvas.SetFont(u"", 11, false, false);
    canvas.SetTextColor(0, 0, 0, 255);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const OffLineCall& call = calls[i];
        SCOPED_TRACE(call.style + " calling " + call.symbol + " at " + std::to_string(call.x) + "," + std::to_string(call.y) +
                     ", on the " + Name(call.side) + " by the definition; see " + sheetFile);
        auto probe = std::make_unique<Linestyle>();
        probe->SetName("SIDE" + std::to_string(i));
        probe->SetPivot(call.pivotX, call.pivotY);
        probe->AddStroke(std::make_unique<SkSC>(call.x, call.y, call.symbol));
        ASSERT_TRUE(library.GetLinestyles().Append(std::move(probe)));
        const std::int32_t index = library.GetLinestyles().Count() - 1;
        const int reach = static_cast<int>(std::ceil(call.reach * 0.01 / kPixelMm));

        const float blockLeft = static_cast<float>(static_cast<int>(i) % kCallsAcross * blockWidth);
        const float blockTop = static_cast<float>(static_cast<int>(i) / kCallsAcross * blockHeight);
        canvas.DrawTextInRect(blockLeft + 4, blockTop, static_cast<float>(blockWidth) - 8, kLabelHeight,
                              FromUtf8(call.style + " " + call.symbol + ", " + Name(call.side)));
        for (int column = 0; column < directions; ++column) {
            const Direction& direction = kDirections[column];
            SCOPED_TRACE(direction.name);
            DrawnLine drawn;
            ASSERT_TRUE(DrawAlong(renderer, index, direction, reach, drawn));
            const int onSide = call.side == Side::kLeft ? drawn.ink.left : drawn.ink.right;
            const int across = call.side == Side::kLeft ? drawn.ink.right : drawn.ink.left;
            EXPECT_GT(onSide, 0) << "nothing drawn on the line's " << Name(call.side);
            EXPECT_EQ(across, 0) << "pixels drawn across the line, against " << onSide << " on its " << Name(call.side);

            // The drawing scaled into its cell over the line in grey, with a dot where the line starts.
            const float width = static_cast<float>(drawn.image.Width());
            const float height = static_cast<float>(drawn.image.Height());
            const float scale = static_cast<float>(kSheetCell) / std::max(width, height);
            const float left = blockLeft + static_cast<float>(column * kSheetCell) + (kSheetCell - width * scale) / 2;
            const float top = blockTop + kLabelHeight + (kSheetCell - height * scale) / 2;
            const auto at = [&](const IntPoint& p) { return PointF{left + p.x * scale, top + p.y * scale}; };
            canvas.SetStrokeColor(170, 170, 170, 255);
            canvas.SetStrokeWidth(1);
            canvas.DrawLine(at(drawn.from).x, at(drawn.from).y, at(drawn.to).x, at(drawn.to).y);
            canvas.SetFillColor(170, 170, 170, 255);
            canvas.DrawRect(at(drawn.from).x - 2, at(drawn.from).y - 2, at(drawn.from).x + 2, at(drawn.from).y + 2,
                            Canvas::kFill);
            canvas.DrawImage(drawn.image, RectF{left, top, left + width * scale, top + height * scale},
                             RectF{0, 0, width, height}, 1.0f);
        }
    }
    canvas.EndDraw();
    canvas.ReleaseTarget();
    EXPECT_TRUE(sheet.SavePng(sheetFile));
    g_presentationLibrary = previous;
}

TEST(LinestyleSides, CalledSymbolsOfTheShippedLibraryKeepTheirSide) {
    testing::EnsureGuiApplication();
    PresentationLibrary library;
    ASSERT_TRUE(LoadShippedPresentationLibrary(library, std::string(TAVRIK_BINARY_DIR) + "/tavrik.pslb"));
    ExpectCallsOnTheirSides(library, (TavrikTest::RenderViewsFolder() / "linestyle_sides_shipped.png").string());
}

TEST(LinestyleSides, CalledSymbolsOfTheIhoLibraryKeepTheirSide) {
    const fs::path iho = TavrikTest::IhoLibraryFile();
    if (!fs::exists(iho)) GTEST_SKIP() << "the IHO presentation library (DAI form) is missing: " << iho;
    testing::EnsureGuiApplication();
    test::TempFolder folder;
    const fs::path container = folder.Path() / "iho.pslb";
    const fs::path builder = TavrikTest::LibraryBuilderFolder();
    const std::string command = "'" + std::string(TAVRIK_BINARY_DIR) + "/tools/pslb_builder/pslb_builder' --dai '" +
                                iho.string() + "' --extras '" + (builder / "dai_symbols.json").string() + "' --extras '" +
                                (builder / "extra_symbols.json").string() + "' --colours '" +
                                (builder / "colour_table.txt").string() + "' --out '" + container.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    PresentationLibrary library;
    ASSERT_TRUE(LoadContainer(library, container));
    ExpectCallsOnTheirSides(library, (TavrikTest::RenderViewsFolder() / "linestyle_sides_iho.png").string());
}

}  // namespace
}  // namespace Tavrik
