// The S-52 vector language as strokes.
//
// Commands: SP c select the pen colour by reference letter; SW n pen width; ST n fill
// transparency (0 opaque, 1 25 %, 2 50 %, 3 75 %); PU/PD move and draw (PD without points draws
// a dot); CI r circle around the pen; AA x,y,a arc around (x, y) through a degrees, positive
// counter-clockwise as drawn; PM0/PM1/PM2 open a polygon, close a sub-polygon, close the
// polygon; FP fill and EP edge the last polygon; SC name,o call a symbol at the pen.
#include "tools/pslb_builder/hpgl_converter.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <vector>

namespace Tavrik::PslbBuilder {
namespace {

// S-52 pens are 0.32 mm wide per width step; ours count 0.2 mm.
constexpr int kS52PenHundredthsMm = 32;
constexpr int kPenHundredthsMm = 20;
// Serves both as the exclusive upper limit for ST values and as the divisor of the alpha
// calculation in EmitPolygon, so the two have to change together.
constexpr int kTransparencySteps = 4;
constexpr int kOpaqueAlpha = 255;
// Pens of converted drawings have round ends and corners, as S-52 lines are drawn.
constexpr std::uint8_t kRoundCap = 0;
constexpr std::uint8_t kRoundJoin = 0;
// Longest run of points in one stored L command.
constexpr std::size_t kMaxLinePoints = 255;
// Arcs are stored in pieces of at most half a turn, so every piece is a small arc.
constexpr double kMaxArcPieceDegrees = 180.0;
// Length of a colour reference: a letter and a five-letter token.
constexpr std::size_t kColorRefLength = 6;

// Coordinates are int although paths store int16: Circle and Arc first compute points that may lie
// outside int16, test them with InRange, and only then let PathBuilder::Add narrow them.
struct Point {
    int x = 0;
    int y = 0;
};

// Collects the commands and coordinates of one path.
class PathBuilder {
public:
    bool Empty() const noexcept { return commands_.empty(); }
    bool FigureOpen() const noexcept { return figureOpen_; }

    void MoveTo(Point p)
    {
        commands_.push_back(kPathMove);
        Add(p);
        figureOpen_ = true;
        lineCount_ = kNoRun;
    }
    // A run of lines is stored as one L command followed by a count byte. lineCount_ is the index
    // of that byte in commands_, not a count, so it stays valid when the vector grows. A full byte
    // starts a new L: 300 points become one run of 255 and one of 45.
    void LineTo(Point p)
    {
        if (lineCount_ == kNoRun || commands_[lineCount_] == kMaxLinePoints) {
            commands_.push_back(kPathLine);
            commands_.push_back(0);
            lineCount_ = commands_.size() - 1;
        }
        ++commands_[lineCount_];
        Add(p);
    }
    // Pieces span at most half a turn, so the first flag stays 0; the second gives the direction.
    // The radius follows the end point among the coordinates, and the caller must have checked
    // that it fits int16.
    void ArcTo(Point end, int radius, bool counterClockwise)
    {
        commands_.push_back(kPathArc);
        commands_.push_back(0);
        commands_.push_back(counterClockwise ? 1 : 0);
        Add(end);
        coords_.push_back(static_cast<std::int16_t>(radius));
        lineCount_ = kNoRun;
    }
    // An ellipse stands on its own between two corners, so no figure is open afterwards and the
    // next PD has to begin with a move.
    void Ellipse(Point a, Point b)
    {
        commands_.push_back(kPathEllipse);
        Add(a);
        Add(b);
        figureOpen_ = false;
        lineCount_ = kNoRun;
    }
    // Does nothing without an open figure, so PM2 right after PM1 does not store a second close.
    void Close()
    {
        if (!figureOpen_) return;
        commands_.push_back(kPathClose);
        figureOpen_ = false;
        lineCount_ = kNoRun;
    }
    // Stores no command. The move is written only when something is drawn from the new position,
    // so a trailing PU leaves nothing in the path.
    void EndFigure() noexcept
    {
        figureOpen_ = false;
        lineCount_ = kNoRun;
    }
    // Hands over the collected data and then resets the whole builder. Without the reset,
    // lineCount_ would still index into a vector whose contents have been moved away.
    std::unique_ptr<SkPath> Take()
    {
        auto path = std::make_unique<SkPath>();
        path->SetPath(std::move(commands_), std::move(coords_));
        *this = PathBuilder();
        return path;
    }
    // Leaves the builder as it was, so FP and EP can both use the same polygon.
    std::unique_ptr<SkPath> Copy() const
    {
        auto path = std::make_unique<SkPath>();
        path->SetPath(commands_, coords_);
        return path;
    }

private:
    static constexpr std::size_t kNoRun = std::numeric_limits<std::size_t>::max();

    void Add(Point p)
    {
        coords_.push_back(static_cast<std::int16_t>(p.x));
        coords_.push_back(static_cast<std::int16_t>(p.y));
    }

    std::vector<std::uint8_t> commands_;
    std::vector<std::int16_t> coords_;
    bool figureOpen_ = false;
    std::size_t lineCount_ = kNoRun;
};

// Interprets one item's commands as a small state machine. Drawing commands add to line_ or
// polygon_, starting at the shared pen position pen_. Pending lines become a stroke as soon as the
// pen changes or another stroke is due, so strokes_ keeps the order in which the source draws.
class Converter {
public:
    Converter(const SourceItem& item, StrokeList& strokes, std::string& error)
        : item_(item), strokes_(strokes), error_(error) {}

    // The last command may lack its semicolon, and empty commands are skipped. Lines still pending
    // at the end need the final FlushLine. On failure the strokes finished so far remain in
    // strokes_.
    bool Run()
    {
        if (!ReadColorRefs()) return false;
        std::size_t start = 0;
        while (start < item_.vectors.size()) {
            std::size_t end = item_.vectors.find(';', start);
            if (end == std::string::npos) end = item_.vectors.size();
            const std::string command = item_.vectors.substr(start, end - start);
            start = end + 1;
            if (!command.empty() && !Execute(command)) return false;
        }
        FlushLine();
        return true;
    }

private:
    bool Fail(const std::string& why)
    {
        error_ = item_.name + ": " + why;
        return false;
    }

    // Each group of six is a pen letter and its colour token: "ACHMGD" maps A to CHMGD. A repeated
    // letter keeps its last token. An empty string passes here, and fails only when SP asks for a
    // letter.
    bool ReadColorRefs()
    {
        const std::string& refs = item_.colorRefs;
        if (refs.size() % kColorRefLength != 0) return Fail("malformed colour references '" + refs + "'");
        for (std::size_t i = 0; i < refs.size(); i += kColorRefLength) {
            colors_[refs[i]] = refs.substr(i + 1, kColorRefLength - 1);
        }
        return true;
    }

    // The integer arguments of a command, which must all lie in int16.
    bool Numbers(const std::string& text, std::vector<int>& values)
    {
        values.clear();
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find(',', start);
            if (end == std::string::npos) end = text.size();
            int v = 0;
            const auto [ptr, ec] = std::from_chars(text.data() + start, text.data() + end, v);
            // from_chars skips no blanks and takes no plus sign, and the ptr test refuses trailing
            // characters, so " 5", "+5" and "5x" all fail.
            if (ec != std::errc() || ptr != text.data() + end || v < std::numeric_limits<std::int16_t>::min() ||
                v > std::numeric_limits<std::int16_t>::max()) {
                return Fail("bad number in '" + text + "'");
            }
            values.push_back(v);
            start = end + 1;
        }
        return true;
    }

    PathBuilder& Target() { return polygonMode_ ? polygon_ : line_; }

    // SP and SC come first because their arguments are text, which Numbers would refuse. The
    // handlers below may rely on their values lying in int16.
    bool Execute(const std::string& command)
    {
        const std::string op = command.substr(0, 2);
        const std::string args = command.size() > 2 ? command.substr(2) : std::string();
        if (op == "SP") return SelectPen(args);
        if (op == "SC") return CallSymbol(args);
        std::vector<int> v;
        if (!Numbers(args, v)) return false;
        if (op == "SW") return SetWidth(v);
        if (op == "ST") return SetTransparency(v);
        if (op == "PU") return PenUp(v);
        if (op == "PD") return PenDown(v);
        if (op == "CI") return Circle(v);
        if (op == "AA") return Arc(v);
        if (op == "PM") return PolygonMode(v);
        if (op == "FP" || op == "EP") return EmitPolygon(op == "FP");
        return Fail("unknown command '" + command + "'");
    }

    bool SelectPen(const std::string& args)
    {
        if (args.size() != 1) return Fail("bad pen selection 'SP" + args + "'");
        const auto it = colors_.find(args[0]);
        if (it == colors_.end()) return Fail("pen letter '" + args + "' has no colour reference");
        // The pending lines belong to the old colour, and FlushLine reads color_, so it must run
        // before the assignment.
        FlushLine();
        color_ = it->second;
        return true;
    }

    bool SetWidth(const std::vector<int>& v)
    {
        if (v.size() != 1 || v[0] < 0) return Fail("bad pen width");
        // Only a real change of width ends the current path; repeating the same SW lets the line
        // run on.
        if (v[0] != width_) FlushLine();
        width_ = v[0];
        return true;
    }

    // Transparency matters only to fills and is read when FP runs, so pending lines need no flush.
    bool SetTransparency(const std::vector<int>& v)
    {
        if (v.size() != 1 || v[0] < 0 || v[0] >= kTransparencySteps) return Fail("bad transparency");
        transparency_ = v[0];
        return true;
    }

    bool PenUp(const std::vector<int>& v)
    {
        // A move has no drawn effect, so a stray value without a partner (the IHO library has
        // one) is passed over instead of failing the whole library.
        if (v.size() >= 2) {
            // Only the last complete pair counts. Five values give index 2, so v[2] and v[3] are
            // used and the fifth is ignored; four values give index 2 as well.
            const std::size_t last = v.size() - 2 - v.size() % 2;
            pen_ = {v[last], v[last + 1]};
        }
        Target().EndFigure();
        return true;
    }

    bool PenDown(const std::vector<int>& v)
    {
        if (color_.empty()) return Fail("drawing before a pen colour was selected");
        if (v.size() % 2 != 0) return Fail("odd coordinate count after PD");
        PathBuilder& path = Target();
        // Consecutive PD commands continue the same figure; a move is stored only after a pen-up,
        // a circle, a close or a flush.
        if (!path.FigureOpen()) path.MoveTo(pen_);
        if (v.empty()) path.LineTo(pen_);  // a dot
        for (std::size_t i = 0; i < v.size(); i += 2) {
            pen_ = {v[i], v[i + 1]};
            path.LineTo(pen_);
        }
        return true;
    }

    bool Circle(const std::vector<int>& v)
    {
        if (color_.empty()) return Fail("drawing before a pen colour was selected");
        if (v.size() != 1 || v[0] < 0) return Fail("bad circle radius");
        // The corners of the bounding square: with the pen at (100, 200), CI50 gives (50, 150) and
        // (150, 250). The pen itself stays at the centre.
        const Point a{pen_.x - v[0], pen_.y - v[0]};
        const Point b{pen_.x + v[0], pen_.y + v[0]};
        if (!InRange(a) || !InRange(b)) return Fail("circle outside the coordinate range");
        Target().Ellipse(a, b);
        return true;
    }

    bool Arc(const std::vector<int>& v)
    {
        if (color_.empty()) return Fail("drawing before a pen colour was selected");
        if (v.size() != 3) return Fail("bad arc");
        const double cx = v[0];
        const double cy = v[1];
        const double radius = std::hypot(pen_.x - cx, pen_.y - cy);
        if (radius < 1.0 || radius > std::numeric_limits<std::int16_t>::max()) return Fail("bad arc radius");
        PathBuilder& path = Target();
        if (!path.FigureOpen()) path.MoveTo(pen_);
        // y grows downwards: a counter-clockwise turn as drawn decreases the screen angle.
        const double start = std::atan2(pen_.y - cy, pen_.x - cx);
        const double total = v[2];
        // A full circle needs at least two pieces, because a single arc ending where it starts
        // does not determine its centre. 360 degrees give 2 pieces of 180, 270 give 2 of 135, and
        // 0 still gives one.
        const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(total) / kMaxArcPieceDegrees)));
        for (int i = 1; i <= pieces; ++i) {
            // Each end is computed from the original start angle, so rounding errors do not add
            // up. With the pen at (100, 0), AA0,0,90 ends at (0, -100), which is above the centre
            // on screen.
            const double angle = start - total * i / pieces * std::numbers::pi / 180.0;
            const Point end{static_cast<int>(std::lround(cx + radius * std::cos(angle))),
                            static_cast<int>(std::lround(cy + radius * std::sin(angle)))};
            if (!InRange(end)) return Fail("arc outside the coordinate range");
            path.ArcTo(end, static_cast<int>(std::lround(radius)), total > 0);
            pen_ = end;
        }
        return true;
    }

    // PM0 discards the previous polygon. After PM2 the polygon is kept until the next PM0, so
    // several FP and EP commands may follow it. Lines pending in line_ are not touched by the
    // mode.
    bool PolygonMode(const std::vector<int>& v)
    {
        if (v.size() != 1) return Fail("bad polygon mode");
        switch (v[0]) {
        case 0:
            polygon_ = PathBuilder();
            polygonMode_ = true;
            return true;
        case 1: polygon_.Close(); return true;
        case 2:
            polygon_.Close();
            polygonMode_ = false;
            return true;
        default: return Fail("bad polygon mode");
        }
    }

    bool EmitPolygon(bool fill)
    {
        if (polygon_.Empty()) return Fail("polygon fill or edge without a polygon");
        // Lines drawn before the polygon must come before it in strokes_, or they would be painted
        // in the wrong order.
        FlushLine();
        std::unique_ptr<SkPath> path = polygon_.Copy();
        if (fill) {
            // Rounded to the nearest: steps 0, 1, 2 and 3 give alpha 255, 191, 128 and 64.
            const int alpha = (kOpaqueAlpha * (kTransparencySteps - transparency_) + kTransparencySteps / 2) /
                              kTransparencySteps;
            path->SetBrush(SkPath::Brush{color_, static_cast<std::uint8_t>(alpha)});
        } else {
            path->SetPen(CurrentPen());
        }
        strokes_.push_back(std::move(path));
        return true;
    }

    // Only the text before the first comma is kept as the name. The pen fits int16 because PU, PD
    // and Arc set it from checked values only.
    bool CallSymbol(const std::string& args)
    {
        const std::string name = args.substr(0, args.find(','));
        if (name.empty()) return Fail("symbol call without a name");
        FlushLine();
        strokes_.push_back(std::make_unique<SkSC>(static_cast<std::int16_t>(pen_.x), static_cast<std::int16_t>(pen_.y), name));
        return true;
    }

    SkPath::Pen CurrentPen() const
    {
        SkPath::Pen pen;
        pen.color = color_;
        pen.width = static_cast<std::uint8_t>(ConvertPenWidth(width_));
        pen.cap = kRoundCap;
        pen.join = kRoundJoin;
        return pen;
    }

    // Turns pending lines into one stroke with the colour and width now set, so it must be called
    // before either changes. It does not touch polygon_.
    void FlushLine()
    {
        if (line_.Empty()) return;
        std::unique_ptr<SkPath> path = line_.Take();
        path->SetPen(CurrentPen());
        strokes_.push_back(std::move(path));
    }

    static bool InRange(Point p) noexcept
    {
        constexpr int lo = std::numeric_limits<std::int16_t>::min();
        constexpr int hi = std::numeric_limits<std::int16_t>::max();
        return p.x >= lo && p.x <= hi && p.y >= lo && p.y <= hi;
    }

    const SourceItem& item_;
    StrokeList& strokes_;
    std::string& error_;
    std::map<char, std::string> colors_;
    std::string color_;
    // The width that applies until the first SW.
    int width_ = 1;
    int transparency_ = 0;
    Point pen_;
    bool polygonMode_ = false;
    PathBuilder line_;
    PathBuilder polygon_;
};

}  // namespace

// Adding half a unit before the integer division rounds to the nearest for widths of zero or more:
// 1 gives 42 / 20 = 2, 2 gives 74 / 20 = 3, and 3 gives 106 / 20 = 5.
int ConvertPenWidth(int s52Width) noexcept
{
    return (s52Width * kS52PenHundredthsMm + kPenHundredthsMm / 2) / kPenHundredthsMm;
}

// Old strokes are dropped even when the conversion then fails; after a failure the list may hold
// the part converted before the faulty command.
bool ConvertVectors(const SourceItem& item, StrokeList& strokes, std::string& error)
{
    strokes.clear();
    return Converter(item, strokes, error).Run();
}

}  // namespace Tavrik::PslbBuilder
