// The canvas against raw QPainter doing the same work in the same run, on a 1920 × 1080 frame:
// antialiased fills, 1-pixel and 2.4-pixel lines (S-52's common width at the default pixel
// size), point text, cached symbol bitmaps, symbols drawn from their strokes and whole frames.
// Each pair of rows draws the same items; compare items_per_second within a pair.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "portrayal/symbols/symbol_drawing.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "presentation/color_table.h"
#include "presentation/presentation_library.h"
#include "presentation/shipped_library.h"
#include "presentation/symbols.h"
#include "tests/support/gui_application.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/endpoint_arc.h"
#include "ui/canvas/image.h"

namespace {

using namespace Tavrik;

constexpr int kFrameWidth = 1920;
constexpr int kFrameHeight = 1080;
// Items per iteration: enough to hide the loop, few enough to stay within one frame's work.
constexpr int kItems = 256;
// A fixed seed gives both halves of a pair the same positions, so that they paint the same pixels.
constexpr std::uint32_t kSeed = 20261212;
// S-52's common line width of 2 units comes to about 2.4 pixels at the default pixel size.
constexpr float kWideLine = 2.4f;
// Common symbols of a harbour chart: buoys, beacons, a light, a wreck and a rock.
const char* const kSymbolNames[] = {"BOYLAT13", "BOYLAT14", "BCNLAT15", "LIGHTS11", "WRECKS01", "UWTROC03",
                                    "BOYCAR01", "BOYSPP11"};

struct Item {
    float x, y;
};

// The margins keep the items inside the frame, so clipping does not blur the comparison: x stays
// below 1840 and a 50-pixel rectangle ends before 1890, y stays below 1000 and its 40 pixels end
// before 1040.
std::vector<Item> RandomItems()
{
    std::mt19937 random(kSeed);
    std::uniform_real_distribution<float> x(20, kFrameWidth - 80);
    std::uniform_real_distribution<float> y(20, kFrameHeight - 80);
    std::vector<Item> items(kItems);
    // Braces evaluate their members from left to right, so x is always drawn from the generator
    // before y and the sequence is repeatable.
    for (Item& item : items) item = {x(random), y(random)};
    return items;
}

// A frame and a canvas bound to it, and a painter on a second frame of the same kind.
struct Frames {
    Frames()
    {
        // Qt needs the application object before fonts and text can be used, so benchmarks create
        // their Frames before any QFont.
        Tavrik::testing::EnsureGuiApplication();
        image.Create(kFrameWidth, kFrameHeight);
        canvas.BeginImage(image);
        canvas.BeginDraw();
        // Premultiplied ARGB is a format that Qt's raster engine paints directly, so the raw side
        // is not slowed by conversions.
        raw = QImage(kFrameWidth, kFrameHeight, QImage::Format_ARGB32_Premultiplied);
        // 3780 dots per metre times 0.0254 is 96 dots per inch.
        raw.setDotsPerMeterX(3780);
        raw.setDotsPerMeterY(3780);
        raw.fill(0);
        painter.begin(&raw);
        // Set after begin, because an inactive painter ignores hints. Antialiasing is off by
        // default, and without it the raw side would do less work.
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    }
    Image image;
    Canvas canvas;
    QImage raw;
    // Declared after `raw` and therefore destroyed before it: a painter must be finished before
    // the image it paints on goes.
    QPainter painter;
    const std::vector<Item> items = RandomItems();
};

// One iteration draws all the items, so 1000 iterations count as 256,000. Without this the rate
// would be in iterations.
void Report(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_Fill_Canvas(benchmark::State& state)
{
    Frames f;
    f.canvas.SetFillColor(200, 120, 40, 255);
    // Timing starts with this loop, so the frames, the random items and the colour above are not
    // measured; the other benchmarks are built in the same way.
    for (auto _ : state) {
        for (const Item& i : f.items) f.canvas.DrawRect(i.x, i.y, i.x + 50, i.y + 40, Canvas::kFill);
    }
    Report(state);
}

void BM_Fill_Raw(benchmark::State& state)
{
    Frames f;
    // A new painter has a black pen, which would add an outline that the canvas's plain fill does
    // not have.
    f.painter.setPen(Qt::NoPen);
    f.painter.setBrush(QColor(200, 120, 40, 255));
    for (auto _ : state) {
        for (const Item& i : f.items) f.painter.drawRect(QRectF(QPointF(i.x, i.y), QPointF(i.x + 50, i.y + 40)));
    }
    Report(state);
}

// A zig-zag polyline of 20 points, about 400 pixels long per item, like a depth contour.
std::vector<PointF> Zigzag(const Item& i)
{
    std::vector<PointF> points;
    // Each of the 19 segments goes 20 pixels across and 15 up or down, which makes it 25 long.
    // Dividing x by 4 keeps the right end below 460 + 380 = 840, well inside the frame.
    for (int k = 0; k < 20; ++k) points.push_back({i.x / 4 + 20.0f * k, i.y + (k % 2 ? 15.0f : 0.0f)});
    return points;
}

void BM_Lines_Canvas(benchmark::State& state)
{
    Frames f;
    // The argument picks the width: 0 for the thin line, 1 for the wide one. The raw benchmark
    // reads it the same way, so rows with equal arguments belong together.
    const float width = state.range(0) == 0 ? 1.0f : kWideLine;
    f.canvas.SetStrokeWidth(width);
    f.canvas.SetStrokeColor(20, 20, 20, 255);
    std::vector<std::vector<PointF>> lines;
    for (const Item& i : f.items) lines.push_back(Zigzag(i));
    for (auto _ : state) {
        for (const auto& line : lines) f.canvas.DrawPolyline(line.data(), line.size());
    }
    Report(state);
}

void BM_Lines_Raw(benchmark::State& state)
{
    Frames f;
    const float width = state.range(0) == 0 ? 1.0f : kWideLine;
    QPen pen(QColor(20, 20, 20, 255));
    pen.setWidthF(width);
    // Qt's own defaults are a square cap and a bevel join, which give another outline to fill;
    // round ones are set explicitly.
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    f.painter.setPen(pen);
    std::vector<std::vector<QPointF>> lines;
    for (const Item& i : f.items) {
        std::vector<QPointF> line;
        // The points are converted to Qt's type ahead of the timed loop, so the raw side does not
        // pay for it while being measured.
        for (const PointF& p : Zigzag(i)) line.emplace_back(p.x, p.y);
        lines.push_back(std::move(line));
    }
    for (auto _ : state) {
        for (const auto& line : lines) f.painter.drawPolyline(line.data(), static_cast<int>(line.size()));
    }
    Report(state);
}

// Latin and Chinese characters in one label make both sides deal with more than one script.
const std::u16string kLabel = u"Depth 12.5 m 水深";

void BM_Text_Canvas(benchmark::State& state)
{
    Frames f;
    f.canvas.SetFont(u"", 12, false, false);
    for (auto _ : state) {
        for (const Item& i : f.items) f.canvas.DrawText(i.x, i.y, kLabel);
    }
    Report(state);
}

void BM_Text_Raw(benchmark::State& state)
{
    Frames f;
    QFont font;
    // Qt takes the families in order and turns to the second for characters the first does not
    // have, such as the Chinese ones.
    font.setFamilies({QStringLiteral("Inconsolata"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(12);
    f.painter.setFont(font);
    f.painter.setPen(Qt::black);
    const QString label = QString::fromStdU16String(kLabel);
    // QPainter places text by its baseline; adding the ascent puts the top of the line at the
    // item's y. It is measured once, outside the timed loop.
    const qreal ascent = QFontMetricsF(font, &f.raw).ascent();
    for (auto _ : state) {
        for (const Item& i : f.items) f.painter.drawText(QPointF(i.x, i.y + ascent), label);
    }
    Report(state);
}

void BM_CachedSymbols_Canvas(benchmark::State& state)
{
    Frames f;
    Image symbol;
    symbol.Create(24, 24);
    {
        Canvas painter;
        painter.BeginImage(symbol);
        // The image starts fully transparent, so the square drawn from 4 to 20 keeps a clear
        // border of 4 pixels and the bitmap has to be blended like a real symbol.
        painter.Clear(0, 0, 0, 0);
        painter.SetFillColor(200, 0, 0, 255);
        painter.DrawRect(4, 4, 20, 20, Canvas::kFill);
        painter.EndDraw();
    }
    for (auto _ : state) {
        // Whole-pixel positions let the bitmap be drawn without resampling; a fractional one would
        // measure interpolation instead.
        for (const Item& i : f.items) f.canvas.DrawImageAt(symbol, std::round(i.x), std::round(i.y), 1.0f);
    }
    Report(state);
}

void BM_CachedSymbols_Raw(benchmark::State& state)
{
    Frames f;
    QImage symbol(24, 24, QImage::Format_ARGB32_Premultiplied);
    symbol.fill(0);
    {
        // The block ends this painter before the image is used as a source in the loop.
        QPainter painter(&symbol);
        painter.fillRect(QRectF(4, 4, 16, 16), QColor(200, 0, 0, 255));
    }
    for (auto _ : state) {
        for (const Item& i : f.items) f.painter.drawImage(QPointF(std::round(i.x), std::round(i.y)), symbol);
    }
    Report(state);
}

// Composing a frame: a whole finished 1920 × 1080 frame drawn onto the window's.
void BM_Frame_Canvas(benchmark::State& state)
{
    Frames f;
    Image frame;
    frame.Create(kFrameWidth, kFrameHeight);
    {
        Canvas painter;
        painter.BeginImage(frame);
        painter.Clear(0x40, 0x20, 0x10, 0xFF);
        painter.EndDraw();
    }
    for (auto _ : state) f.canvas.DrawImageAt(frame, 0, 0, 1.0f);
    // Here an item is a whole frame, one per iteration, so Report with its factor of 256 would
    // overstate the rate.
    state.SetItemsProcessed(state.iterations());
}

void BM_Frame_Raw(benchmark::State& state)
{
    Frames f;
    QImage frame(kFrameWidth, kFrameHeight, QImage::Format_ARGB32_Premultiplied);
    // The same opaque colour as in the canvas version, written as alpha, red, green, blue in one
    // number.
    frame.fill(0xFF402010);
    for (auto _ : state) f.painter.drawImage(QPointF(0, 0), frame);
    state.SetItemsProcessed(state.iterations());
}

// The shipped library and its day palette, loaded once.
struct Symbols {
    Symbols()
    {
        loaded = LoadShippedPresentationLibrary(library);
        if (loaded) palette = library.GetColorTable().FindPalette(0);
        for (const char* name : kSymbolNames) {
            // A name the library does not have is left out, so `chosen` may be shorter than the
            // list of names. Its pointers lead into `library`, which lives in the same object and
            // must stay unchanged.
            if (const Symbol* symbol = library.GetSymbols().Find(name)) chosen.push_back(symbol);
        }
    }
    PresentationLibrary library;
    const Palette* palette = nullptr;
    bool loaded = false;
    std::vector<const Symbol*> chosen;
};

Symbols& ShippedSymbols()
{
    // Built on the first call, which comes before the timed loop, so the loading is not measured
    // and runs without symbol benchmarks do not load the library at all.
    static Symbols symbols;
    return symbols;
}

// Draws the chosen symbols in turn, one at each item, with draw(frames, symbols, symbol, placement).
template <class DrawOne>
void DrawSymbolsAtItems(benchmark::State& state, const DrawOne& draw)
{
    Symbols& symbols = ShippedSymbols();
    // An empty list must not get past this point: the index below is taken modulo its size.
    if (!symbols.loaded || symbols.chosen.empty()) {
        state.SkipWithError("the shipped library does not load");
        return;
    }
    Frames f;
    for (auto _ : state) {
        // The count starts again for each iteration, so all of them draw the same sequence; with
        // all eight symbols found, each is drawn 32 times among the 256 items.
        std::size_t k = 0;
        for (const Item& i : f.items) {
            const Symbol& symbol = *symbols.chosen[k++ % symbols.chosen.size()];
            // The symbol's pivot is placed exactly on the item's position.
            const SymbolPlacement placement{symbol.PivotX(), symbol.PivotY(), i.x, i.y, 1, 0.1323f, 0, 1};
            draw(f, symbols, symbol, placement);
        }
    }
    Report(state);
}

void BM_UncachedSymbols_Canvas(benchmark::State& state)
{
    DrawSymbolsAtItems(state, [](Frames& f, const Symbols& symbols, const Symbol& symbol,
                                 const SymbolPlacement& placement) {
        DrawSymbol(&symbols.library, placement, &f.canvas, symbol.Strokes(), symbols.palette);
    });
}

// The same strokes straight onto a painter: paths built point by point, pens and brushes made
// per stroke.
void RawSymbol(QPainter& painter, const PresentationLibrary& library, const Palette& palette,
               const SymbolPlacement& placement, const StrokeList& strokes)
{
    for (const auto& stroke : strokes) {
        if (stroke->Kind() == Stroke::kSymbolCall) {
            const auto& call = static_cast<const SkSC&>(*stroke);
            const Symbol* called = library.GetSymbols().Find(call.SymbolName());
            if (called == nullptr) continue;
            // The copy keeps everything but pivot and origin. The called symbol's own pivot is set
            // on the transformed point of the call, so that it lands where the calling symbol asks
            // for it.
            SymbolPlacement nested = placement;
            const PointF origin = TransformSymbolPoint(placement, call.X(), call.Y());
            nested.pivotX = called->PivotX();
            nested.pivotY = called->PivotY();
            nested.originX = origin.x;
            nested.originY = origin.y;
            RawSymbol(painter, library, palette, nested, called->Strokes());
            continue;
        }
        const auto& path = static_cast<const SkPath&>(*stroke);
        QPainterPath figures;
        PathWalker walker(path.Commands(), path.Coordinates());
        PathCommand command;
        // Captures `command` by reference and so reads whichever command the walker fetched last;
        // k is the index of an x, with its y right after it.
        auto at = [&](std::size_t k) {
            const PointF p = TransformSymbolPoint(placement, command.coords[k], command.coords[k + 1]);
            return QPointF(p.x, p.y);
        };
        while (walker.Next(command)) {
            switch (command.op) {
            case kPathMove: figures.moveTo(at(0)); break;
            case kPathLine:
                // One command may carry several points: six numbers give three lines. The bound
                // stops before a last x that has no y.
                for (std::size_t k = 0; k + 1 < command.coords.size(); k += 2) figures.lineTo(at(k));
                break;
            case kPathCubic: figures.cubicTo(at(0), at(2), at(4)); break;
            case kPathQuad: figures.quadTo(at(0), at(2)); break;
            case kPathArc: {
                const QPointF end = at(0);
                const QPointF from = figures.currentPosition();
                // The third number is the radius in symbol units; the lower limit of half a pixel
                // keeps a tiny arc from vanishing.
                const float r = std::max(0.5f, command.coords[2] * placement.UnitPixels());
                const CentreArc arc = ToCentreArc(from.x(), from.y(), end.x(), end.y(), r, r, command.param0 != 0,
                                                  command.param1 == 0);
                // The stroke gives an arc by its end points, while Qt wants the ellipse's box and
                // angles in degrees, counted counter-clockwise. Hence the change of form and of
                // sign: a sweep of π/2 becomes -90.
                if (arc.shape == CentreArc::Shape::kArc) {
                    figures.arcTo(QRectF(arc.cx - arc.rx, arc.cy - arc.ry, 2 * arc.rx, 2 * arc.ry),
                                  -arc.startAngle * 180 / M_PI, -arc.sweep * 180 / M_PI);
                }
                // After an arc this closes any small gap that rounding left; when no arc could be
                // formed it draws the straight line to the end point instead.
                figures.lineTo(end);
                break;
            }
            case kPathEllipse: {
                // The numbers are two opposite corners of the box. A box from (0, 0) to (100, 60)
                // has its centre at (50, 30) and radii of 50 and 30 units, which are then scaled
                // to pixels and held to at least half a pixel.
                const PointF c = TransformSymbolPoint(placement, (command.coords[0] + command.coords[2]) / 2.0f,
                                                      (command.coords[1] + command.coords[3]) / 2.0f);
                const float rx = std::max(0.5f, (command.coords[2] - command.coords[0]) * 0.5f * placement.UnitPixels());
                const float ry = std::max(0.5f, (command.coords[3] - command.coords[1]) * 0.5f * placement.UnitPixels());
                figures.addEllipse(QPointF(c.x, c.y), rx, ry);
                break;
            }
            case kPathClose: figures.closeSubpath(); break;
            default: break;
            }
        }
        const auto& pen = path.GetPen();
        const auto& brush = path.GetBrush();
        if (pen) {
            const Rgba c = SymbolColor(palette, pen->color, pen->alpha);
            QPen qpen(QColor(c.r, c.g, c.b, c.a));
            qpen.setWidthF(placement.PenPixels(pen->width));
            // 1 and 2 choose the flat and the square cap, and any other value is round; the join
            // below follows the same pattern.
            qpen.setCapStyle(pen->cap == 1 ? Qt::FlatCap : pen->cap == 2 ? Qt::SquareCap : Qt::RoundCap);
            qpen.setJoinStyle(pen->join == 1 ? Qt::MiterJoin : pen->join == 2 ? Qt::BevelJoin : Qt::RoundJoin);
            painter.setPen(qpen);
        } else {
            // The painter keeps its pen and brush from one stroke to the next, so a stroke without
            // one has to switch it off or it would be drawn with the previous stroke's.
            painter.setPen(Qt::NoPen);
        }
        if (brush) {
            const Rgba c = SymbolColor(palette, brush->color, brush->alpha);
            painter.setBrush(QColor(c.r, c.g, c.b, c.a));
        } else {
            painter.setBrush(Qt::NoBrush);
        }
        painter.drawPath(figures);
    }
}

void BM_UncachedSymbols_Raw(benchmark::State& state)
{
    DrawSymbolsAtItems(state, [](Frames& f, const Symbols& symbols, const Symbol& symbol,
                                 const SymbolPlacement& placement) {
        RawSymbol(f.painter, symbols.library, *symbols.palette, placement, symbol.Strokes());
    });
}

}  // namespace

// Benchmarks run and print in the order they are registered, so each canvas row stands near the
// raw row it is compared with.
BENCHMARK(BM_Fill_Canvas);
BENCHMARK(BM_Fill_Raw);
// Both widths of the canvas print before both of the raw painter, so compare the rows with the
// same argument, not the neighbouring ones.
BENCHMARK(BM_Lines_Canvas)->Arg(0)->Arg(1);
BENCHMARK(BM_Lines_Raw)->Arg(0)->Arg(1);
BENCHMARK(BM_Text_Canvas);
BENCHMARK(BM_Text_Raw);
BENCHMARK(BM_CachedSymbols_Canvas);
BENCHMARK(BM_CachedSymbols_Raw);
BENCHMARK(BM_UncachedSymbols_Canvas);
BENCHMARK(BM_UncachedSymbols_Raw);
BENCHMARK(BM_Frame_Canvas);
BENCHMARK(BM_Frame_Raw);
