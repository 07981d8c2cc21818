// The symbols, line styles and patterns the build adds to the default symbol source are the IHO
// presentation library's own. Each is compared with that library's DAI file, read here by a
// reader of this test's own: its box about its pivot, a pattern's tile, spacing and staggering,
// and its drawing, the DAI's vector commands drawn here and the library's strokes drawn as the
// chart draws them, pixel by pixel in each of its colours. The few the IHO library names without
// defining, or does not have at all, are the build's own drawings and are listed here.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "portrayal/symbols/symbol_drawing.h"
#include "presentation/color_table.h"
#include "presentation/presentation_library.h"
#include "presentation/shipped_library.h"
#include "presentation/symbol.h"
#include "presentation/symbols.h"
#include "tests/portrayal/iho_library_files.h"
#include "tests/portrayal/render_view_runner.h"
#include "tests/support/gui_application.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"

namespace Tavrik {
namespace {

namespace fs = std::filesystem;

// Drawn at 0.05 mm a pixel: a fifth of a chart pixel, fine enough to tell a stroke moved by a
// tenth of a millimetre, coarse enough for the library's pen widths, whole steps of 0.2 mm where
// S-52's are steps of 0.32 mm (an edge moves by at most 0.04 mm).
constexpr float kPixelMm = 0.05f;
constexpr float kUnitPixels = 0.01f / kPixelMm;
// One pixel in the 0.01 mm units of the definitions.
constexpr int kPixelUnits = 5;
constexpr float kS52PenMm = 0.32f;
constexpr int kCircleSegments = 180;
// Room around a drawing, in pixels.
constexpr int kMargin = 20;

enum class DefinitionKind { kSymbol, kLinestyle, kPattern };

const char* KindName(DefinitionKind kind) {
    return kind == DefinitionKind::kSymbol ? "symbol" : kind == DefinitionKind::kLinestyle ? "line style" : "pattern";
}

// The definitions the build draws itself, which the IHO library does not define: WIMCOM01, which
// its simplified look-up table names for a windmotor (its symbol is WIMCON01), and the program's
// own marks of route, default symbol and the line styles its library has always listed.
const std::set<std::pair<DefinitionKind, std::string>>& NotInTheIhoLibrary() {
    static const std::set<std::pair<DefinitionKind, std::string>> names = {
        {DefinitionKind::kSymbol, "WIMCOM01"},     {DefinitionKind::kSymbol, "WAYPNT01"},     {DefinitionKind::kSymbol, "DEFSYM01"},
        {DefinitionKind::kLinestyle, "PLNRTE03"},  {DefinitionKind::kLinestyle, "PRDARE11"}, {DefinitionKind::kLinestyle, "PRDARE14"},
        {DefinitionKind::kLinestyle, "VLOLNE01"},
    };
    return names;
}

// --- The DAI file, read here ------------------------------------------------------------------

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct DaiDefinition {
    DefinitionKind kind = DefinitionKind::kSymbol;
    std::string name;
    int pivotX = 0, pivotY = 0;
    Box box;  // in the definition's coordinates
    std::string fill, spacing;  // patterns: "STG" or "LIN", "CON" or "SCL"
    int minDistance = 0, maxDistance = 0;
    std::map<char, std::string> colours;
    std::string vectors;
};

int Field(const std::string& data, std::size_t& at, std::size_t length) {
    int value = 0;
    const char* first = data.data() + std::min(at, data.size());
    const char* last = data.data() + std::min(at + length, data.size());
    while (first < last && *first == ' ') ++first;
    std::from_chars(first, last, value);
    at += length;
    return value;
}

std::string Text(const std::string& data, std::size_t& at, std::size_t length) {
    const std::string text = data.substr(std::min(at, data.size()), length);
    at += length;
    return text;
}

// SYMD: name, type, pivot column and row, box width and height, box column and row. LIND the
// same without the type. PATD: name, type, fill, spacing, minimum and maximum distance, then as
// SYMD from the pivot on.
DaiDefinition Describe(const std::string& tag, const std::string& data) {
    DaiDefinition d;
    std::size_t at = 0;
    d.name = Text(data, at, 8);
    d.kind = tag == "SYMD" ? DefinitionKind::kSymbol : tag == "LIND" ? DefinitionKind::kLinestyle : DefinitionKind::kPattern;
    if (d.kind != DefinitionKind::kLinestyle) at += 1;
    if (d.kind == DefinitionKind::kPattern) {
        d.fill = Text(data, at, 3);
        d.spacing = Text(data, at, 3);
        d.minDistance = Field(data, at, 5);
        d.maxDistance = Field(data, at, 5);
    }
    d.pivotX = Field(data, at, 5);
    d.pivotY = Field(data, at, 5);
    const int width = Field(data, at, 5);
    const int height = Field(data, at, 5);
    d.box.left = Field(data, at, 5);
    d.box.top = Field(data, at, 5);
    d.box.right = d.box.left + width;
    d.box.bottom = d.box.top + height;
    return d;
}

using DaiLibrary = std::map<std::pair<DefinitionKind, std::string>, DaiDefinition>;

// Lines are fields: a four-letter tag, a five-digit length, the data and a unit terminator. A
// module runs from "0001" to "****"; the definitions are the modules with SYMD, LIND or PATD.
DaiLibrary ReadDai(const fs::path& path) {
    DaiLibrary library;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    DaiDefinition current;
    bool open = false;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\x1F')) line.pop_back();
        if (line.size() < 4) continue;
        const std::string tag = line.substr(0, 4);
        const std::string data = line.size() > 9 ? line.substr(9) : std::string();
        if (tag == "0001") {
            open = false;
        } else if (tag == "SYMD" || tag == "LIND" || tag == "PATD") {
            current = Describe(tag, data);
            open = true;
        } else if (open && (tag == "SCRF" || tag == "LCRF" || tag == "PCRF")) {
            for (std::size_t i = 0; i + 6 <= data.size(); i += 6) current.colours[data[i]] = data.substr(i + 1, 5);
        } else if (open && (tag == "SVCT" || tag == "LVCT" || tag == "PVCT")) {
            current.vectors += data;
        } else if (tag == "****" && open) {
            library[{current.kind, current.name}] = current;
            open = false;
        }
    }
    return library;
}

// --- Drawing ----------------------------------------------------------------------------------

struct Point {
    float x = 0, y = 0;
};

// Distinct colours, one for each colour token of a drawing, in the order first met.
class Colours {
public:
    Rgba Of(const std::string& token) {
        const auto it = std::find(tokens_.begin(), tokens_.end(), token);
        if (it != tokens_.end()) return kColours[static_cast<std::size_t>(it - tokens_.begin()) % kCount];
        tokens_.push_back(token);
        return kColours[(tokens_.size() - 1) % kCount];
    }
    const std::vector<std::string>& Tokens() const noexcept { return tokens_; }

    static constexpr std::size_t kCount = 4;
    static constexpr Rgba kColours[kCount] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};

private:
    std::vector<std::string> tokens_;
};

// Draws the vector commands of a DAI definition as S-52 describes them: pens of 0.32 mm a width
// step with round ends, circles around the pen, polygons of several rings filled even-odd with
// their transparency, symbol calls drawn with the called symbol's pivot at the pen.
class DaiPainter {
public:
    DaiPainter(const DaiLibrary& library, Canvas& canvas, Colours& colours)
        : library_(library), canvas_(canvas), colours_(colours) {}

    // Draws `d` with its pivot at `origin`; false, with a message, on a command it does not draw.
    bool Paint(const DaiDefinition& d, Point origin, std::string& error) {
        State state{d, origin, {}, 0, 1, 0, false, {}, {}};
        std::stringstream commands(d.vectors);
        std::string command;
        while (std::getline(commands, command, ';')) {
            if (command.size() < 2) continue;
            if (!Execute(state, command.substr(0, 2), command.substr(2), error)) {
                error = d.name + ": " + error;
                return false;
            }
        }
        FlushLine(state);
        return true;
    }

private:
    struct State {
        const DaiDefinition& d;
        Point origin;
        Point pen;
        char colour = 0;
        int width = 1;
        int transparency = 0;
        bool polygonMode = false;
        std::vector<Point> line;
        std::vector<std::vector<Point>> rings;
    };

    static std::vector<int> Numbers(const std::string& text) {
        std::vector<int> values;
        std::stringstream in(text);
        std::string value;
        while (std::getline(in, value, ',')) values.push_back(std::atoi(value.c_str()));
        return values;
    }

    Point ToPixels(const State& s, Point p) const {
        return {s.origin.x + (p.x - static_cast<float>(s.d.pivotX)) * kUnitPixels,
                s.origin.y + (p.y - static_cast<float>(s.d.pivotY)) * kUnitPixels};
    }

    Rgba Colour(const State& s) {
        const auto it = s.d.colours.find(s.colour);
        return colours_.Of(it == s.d.colours.end() ? std::string("?") : it->second);
    }

    void Stroke(State& s, const std::vector<Point>& points, bool closed) {
        const Rgba c = Colour(s);
        canvas_.SetStrokeColor(c.r, c.g, c.b, 255);
        canvas_.SetStrokeWidth(static_cast<float>(s.width) * kS52PenMm / kPixelMm);
        canvas_.SetLineCap(0);
        canvas_.SetLineJoin(0);
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Point p = ToPixels(s, points[i]);
            if (i == 0) canvas_.MoveTo(p.x, p.y);
            else canvas_.LineTo(p.x, p.y);
        }
        if (closed) canvas_.ClosePath();
        canvas_.DrawPath(Canvas::kStroke);
    }

    void FlushLine(State& s) {
        if (s.line.size() > 1) Stroke(s, s.line, false);
        s.line.clear();
    }

    static std::vector<Point> Circle(Point centre, float radius) {
        std::vector<Point> ring;
        for (int i = 0; i < kCircleSegments; ++i) {
            const double angle = 2 * std::numbers::pi * i / kCircleSegments;
            ring.push_back({centre.x + radius * static_cast<float>(std::cos(angle)),
                            centre.y + radius * static_cast<float>(std::sin(angle))});
        }
        return ring;
    }

    bool Execute(State& s, const std::string& op, const std::string& args, std::string& error) {
        const std::vector<int> v = Numbers(args);
        if (op == "SP") {
            FlushLine(s);
            s.colour = args.empty() ? 0 : args[0];
        } else if (op == "SW") {
            FlushLine(s);
            s.width = v.empty() ? 1 : v[0];
        } else if (op == "ST") {
            s.transparency = v.empty() ? 0 : v[0];
        } else if (op == "PU") {
            FlushLine(s);
            // A lone value after the last pair (the library has a few) moves nothing.
            if (v.size() >= 2) s.pen = {static_cast<float>(v[(v.size() / 2 - 1) * 2]), static_cast<float>(v[(v.size() / 2 - 1) * 2 + 1])};
            if (s.polygonMode) s.rings.push_back({s.pen});
        } else if (op == "PD") {
            std::vector<Point>& target = s.polygonMode ? s.rings.back() : s.line;
            if (target.empty()) target.push_back(s.pen);
            if (v.empty()) target.push_back(s.pen);
            for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
                s.pen = {static_cast<float>(v[i]), static_cast<float>(v[i + 1])};
                target.push_back(s.pen);
            }
        } else if (op == "CI") {
            const std::vector<Point> ring = Circle(s.pen, static_cast<float>(v.empty() ? 0 : v[0]));
            if (s.polygonMode) {
                s.rings.push_back(ring);
            } else {
                FlushLine(s);
                Stroke(s, ring, true);
            }
        } else if (op == "PM") {
            const int mode = v.empty() ? 0 : v[0];
            if (mode == 0) {
                FlushLine(s);
                s.rings = {{s.pen}};
            }
            if (mode == 1) s.rings.push_back({s.pen});
            s.polygonMode = mode != 2;
        } else if (op == "FP") {
            const Rgba c = Colour(s);
            canvas_.SetFillColor(c.r, c.g, c.b, static_cast<std::uint8_t>(255 * (4 - s.transparency) / 4));
            for (const auto& ring : s.rings) {
                if (ring.size() < 2) continue;  // a pen move that began no ring
                for (std::size_t i = 0; i < ring.size(); ++i) {
                    const Point p = ToPixels(s, ring[i]);
                    if (i == 0) canvas_.MoveTo(p.x, p.y);
                    else canvas_.LineTo(p.x, p.y);
                }
            }
            canvas_.DrawPath(Canvas::kFill);
        } else if (op == "EP") {
            for (const auto& ring : s.rings) {
                if (ring.size() > 1) Stroke(s, ring, true);
            }
        } else if (op == "SC") {
            FlushLine(s);
            const std::string name = args.substr(0, args.find(','));
            const auto called = library_.find({DefinitionKind::kSymbol, name});
            if (called == library_.end()) {
                error = "calls " + name + ", which the file does not define";
                return false;
            }
            return Paint(called->second, ToPixels(s, s.pen), error);
        } else {
            error = "a command this test does not draw: " + op + args;
            return false;
        }
        return true;
    }

    const DaiLibrary& library_;
    Canvas& canvas_;
    Colours& colours_;
};

// Which pixels show one colour: opaque enough over the black ground to be the colour's own.
struct Raster {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;  // 0xRRGGBB

    bool Shows(int x, int y, Rgba c) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return false;
        const std::uint32_t p = rgb[static_cast<std::size_t>(y) * width + x];
        const int r = static_cast<int>(p >> 16), g = static_cast<int>((p >> 8) & 0xFF), b = static_cast<int>(p & 0xFF);
        constexpr int kNear = 80;
        return std::abs(r - c.r) < kNear && std::abs(g - c.g) < kNear && std::abs(b - c.b) < kNear;
    }
};

// Draws into a picture of its own, written to `png` for a look.
template <typename Draw>
Raster Rasterise(int width, int height, const fs::path& png, Draw draw) {
    Image image;
    EXPECT_TRUE(image.Create(width, height));
    Canvas canvas;
    EXPECT_TRUE(canvas.BeginImage(image));
    canvas.BeginDraw();
    canvas.Clear(0, 0, 0, 255);
    draw(canvas);
    canvas.EndDraw();
    canvas.ReleaseTarget();
    Raster raster{width, height, {}};
    ImageLock lock;
    EXPECT_TRUE(lock.Lock(&image));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = lock.Data() + static_cast<std::size_t>(y) * lock.Stride();
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
            raster.rgb.push_back(static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0]);
        }
    }
    EXPECT_TRUE(image.SavePng(png.string())) << png;
    return raster;
}

// Pixels of `a` in colour `c` with no pixel of that colour in `b` within one pixel.
int Unmatched(const Raster& a, const Raster& b, Rgba c) {
    int unmatched = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (!a.Shows(x, y, c)) continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) near = b.Shows(x + dx, y + dy, c);
            unmatched += near ? 0 : 1;
        }
    }
    return unmatched;
}

// --- The library's side -----------------------------------------------------------------------

const Symbols& Section(const PresentationLibrary& library, DefinitionKind kind) {
    if (kind == DefinitionKind::kLinestyle) return library.GetLinestyles();
    if (kind == DefinitionKind::kPattern) return library.GetPatterns();
    return library.GetSymbols();
}

// The box of the strokes' paths, without their pens, following symbol calls.
Box PathBox(const Symbol& element, const PresentationLibrary& library) {
    Box box;
    bool first = true;
    for (const auto& stroke : element.Strokes()) {
        const auto b = stroke->PathBounds(&library);
        if (first) box = {b.left, b.top, b.right, b.bottom};
        else box = {std::min(box.left, static_cast<int>(b.left)), std::min(box.top, static_cast<int>(b.top)),
                    std::max(box.right, static_cast<int>(b.right)), std::max(box.bottom, static_cast<int>(b.bottom))};
        first = false;
    }
    return box;
}

Box Shifted(Box box, int x, int y) { return {box.left - x, box.top - y, box.right - x, box.bottom - y}; }

bool Within(const Box& inner, const Box& outer, int slack) {
    return inner.left >= outer.left - slack && inner.top >= outer.top - slack && inner.right <= outer.right + slack &&
           inner.bottom <= outer.bottom + slack;
}

std::string Show(const Box& b) {
    return "(" + std::to_string(b.left) + ", " + std::to_string(b.top) + ") - (" + std::to_string(b.right) + ", " +
           std::to_string(b.bottom) + ")";
}

// The names the build's own files define, by kind.
std::vector<std::pair<DefinitionKind, std::string>> AddedNames() {
    std::vector<std::pair<DefinitionKind, std::string>> names;
    for (const char* file : {"dai_symbols.json", "extra_symbols.json"}) {
        std::ifstream in(TavrikTest::LibraryBuilderFolder() / file);
        const nlohmann::json document = nlohmann::json::parse(in, nullptr, false);
        EXPECT_TRUE(document.is_object()) << file;
        if (!document.is_object()) continue;
        for (const auto& [key, kind] : {std::pair{"symbols", DefinitionKind::kSymbol}, std::pair{"linestyles", DefinitionKind::kLinestyle},
                                        std::pair{"patterns", DefinitionKind::kPattern}}) {
            if (!document.contains(key)) continue;
            for (const auto& element : document[key]) names.emplace_back(kind, element["name"].get<std::string>());
        }
    }
    return names;
}

class AddedSymbols : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path iho = TavrikTest::IhoLibraryFile();
        if (!fs::exists(iho)) GTEST_SKIP() << "the IHO presentation library (DAI form) is missing: " << iho;
        Tavrik::testing::EnsureGuiApplication();
        ASSERT_TRUE(LoadShippedPresentationLibrary(library_, std::string(TAVRIK_BINARY_DIR) + "/tavrik.pslb"));
        dai_ = ReadDai(iho);
        ASSERT_GT(dai_.size(), 500u) << "the DAI file reads as too few definitions";
    }

    // The library's drawing and the DAI's, each in its own distinct colours per token, and the
    // pixels of each colour in one that the other lacks within a pixel.
    void CompareDrawings(const Symbol& element, const DaiDefinition& d) {
        const Box drawn = Shifted(BoxOf(StrokesBounds(element.Strokes(), &library_)), element.PivotX(), element.PivotY());
        const Box frame = {std::min(drawn.left, d.box.left - d.pivotX), std::min(drawn.top, d.box.top - d.pivotY),
                           std::max(drawn.right, d.box.right - d.pivotX), std::max(drawn.bottom, d.box.bottom - d.pivotY)};
        const int width = static_cast<int>((frame.right - frame.left) * kUnitPixels) + 2 * kMargin;
        const int height = static_cast<int>((frame.bottom - frame.top) * kUnitPixels) + 2 * kMargin;
        const Point origin{kMargin - frame.left * kUnitPixels, kMargin - frame.top * kUnitPixels};

        Colours colours;
        std::string error;
        const std::string picture = "added_" + std::string(d.kind == DefinitionKind::kSymbol ? "symbol" : d.kind == DefinitionKind::kLinestyle ? "linestyle" : "pattern") + "_" + d.name;
        const fs::path ihoPng = TavrikTest::RenderViewsFolder() / (picture + "_iho.png");
        const fs::path ourPng = TavrikTest::RenderViewsFolder() / (picture + "_library.png");
        const Raster iho = Rasterise(width, height, ihoPng, [&](Canvas& canvas) {
            DaiPainter painter(dai_, canvas, colours);
            EXPECT_TRUE(painter.Paint(d, origin, error)) << error;
        });
        ASSERT_LE(colours.Tokens().size(), Colours::kCount) << "more colours than this test tells apart";
        Palette palette(&library_.GetColorTable());
        std::vector<PaletteEntry> entries;
        for (const std::string& token : library_.GetColorTable().Names()) {
            const bool known = std::find(colours.Tokens().begin(), colours.Tokens().end(), token) != colours.Tokens().end();
            const Rgba c = known ? colours.Of(token) : Rgba{128, 128, 128, 255};
            entries.push_back({c.r, c.g, c.b, 255});
        }
        ASSERT_TRUE(palette.Assign(0, entries));
        const Raster ours = Rasterise(width, height, ourPng, [&](Canvas& canvas) {
            DrawSymbol(&library_, SymbolPlacement{element.PivotX(), element.PivotY(), origin.x, origin.y, 1, kPixelMm, 0, 1},
                       &canvas, element.Strokes(), &palette);
        });
        for (const std::string& token : colours.Tokens()) {
            const Rgba c = colours.Of(token);
            const int missing = Unmatched(iho, ours, c);
            const int extra = Unmatched(ours, iho, c);
            EXPECT_EQ(missing + extra, 0) << token << ": " << missing << " pixels of the IHO drawing are not in the library's, "
                                          << extra << " of the library's not in the IHO drawing (pixels of 0.05 mm; see "
                                          << ihoPng << " and " << ourPng << ")";
        }
    }

    static Box BoxOf(const SymbolBox& b) { return {b.left, b.top, b.right, b.bottom}; }

    PresentationLibrary library_;
    DaiLibrary dai_;
};

TEST_F(AddedSymbols, AreTheIhoLibrarysOwnDefinitions) {
    const auto added = AddedNames();
    ASSERT_FALSE(added.empty());
    int compared = 0;
    for (const auto& [kind, name] : added) {
        SCOPED_TRACE(std::string(KindName(kind)) + " " + name);
        const Symbol* element = Section(library_, kind).Find(name);
        if (element == nullptr) {
            ADD_FAILURE() << "the library lacks it";
            continue;
        }
        const auto found = dai_.find({kind, name});
        if (found == dai_.end()) {
            EXPECT_TRUE(NotInTheIhoLibrary().contains({kind, name})) << "drawn by the build, but the IHO library does not define it";
            continue;
        }
        EXPECT_FALSE(NotInTheIhoLibrary().contains({kind, name})) << "listed as the build's own, but the IHO library defines it";
        const DaiDefinition& d = found->second;
        ++compared;

        // The box about the pivot, for symbols and patterns: the paths lie inside it, and it
        // inside what their pens ink (S-52 draws some boxes round the pen's width, others round
        // the paths), within a pixel. A line style's box gives no more than its repetition along
        // the line, and not always that (INDHLT02's is narrower than its pieces).
        if (kind != DefinitionKind::kLinestyle) {
            const Box paths = Shifted(PathBox(*element, library_), element->PivotX(), element->PivotY());
            const Box inked = Shifted(BoxOf(StrokesBounds(element->Strokes(), &library_)), element->PivotX(), element->PivotY());
            const Box box = Shifted(d.box, d.pivotX, d.pivotY);
            EXPECT_TRUE(Within(paths, box, kPixelUnits)) << "drawn " << Show(paths) << " outside the box " << Show(box);
            EXPECT_TRUE(Within(box, inked, kPixelUnits)) << "the box " << Show(box) << " beyond the ink " << Show(inked);
        }
        if (kind == DefinitionKind::kPattern) {
            const PatternFill& fill = static_cast<const Pattern&>(*element).Fill();
            EXPECT_EQ(fill.fillType, d.fill == "LIN" ? 1 : 0) << "staggering " << d.fill;
            EXPECT_EQ(fill.spaceType, d.spacing == "SCL" ? 1 : 0) << "spacing " << d.spacing;
            EXPECT_EQ(fill.horzMin, d.minDistance);
            EXPECT_EQ(fill.vertMin, d.minDistance);
            EXPECT_EQ(fill.horzMax, d.maxDistance);
            EXPECT_EQ(fill.vertMax, d.maxDistance);
        }
        CompareDrawings(*element, d);
    }
    // FOULAR01, DRFSTA01, the chart-update marks and the line styles that call symbols of their own.
    EXPECT_GE(compared, 20);
}

}  // namespace
}  // namespace Tavrik
