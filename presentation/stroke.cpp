// Strokes: the record form of paths and symbol calls, the command walk and the bounding boxes.
#include "presentation/stroke.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/byte_buffer.h"
#include "presentation/presentation_library.h"
#include "presentation/record_reader.h"

namespace Tavrik {
namespace {

// Pen widths are in 0.2 mm, coordinates in 0.01 mm; a miter join may reach ten half-widths out.
constexpr float kPenUnitMm = 0.2F;
constexpr float kCoordUnitMm = 0.01F;
constexpr int kMiterJoin = 1;
constexpr int kMiterReach = 10;

// Clamping comes before the cast, so an out-of-range value sticks at the int16 limit instead of
// wrapping: 40000 gives 32767, not -25536.
std::int16_t Saturate(std::int64_t v) noexcept
{
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int16_t>::min(),
                                                               std::numeric_limits<std::int16_t>::max()));
}

// Widens a box to hold a point.
void AddPoint(SymbolBox& box, std::int16_t x, std::int16_t y) noexcept
{
    box.left = std::min(box.left, x);
    box.top = std::min(box.top, y);
    box.right = std::max(box.right, x);
    box.bottom = std::max(box.bottom, y);
}

// Two opposite corners are enough, because the edges of a box are independent minima and maxima.
void AddBox(SymbolBox& box, const SymbolBox& other) noexcept
{
    AddPoint(box, other.left, other.top);
    AddPoint(box, other.right, other.bottom);
}

// The margin is int64, so the sums are computed wide and only the results are clamped; a box near
// the int16 limit stops there.
SymbolBox Grow(const SymbolBox& box, std::int64_t margin) noexcept
{
    return {Saturate(box.left - margin), Saturate(box.top - margin), Saturate(box.right + margin),
            Saturate(box.bottom + margin)};
}

// Each edge is clamped on its own, so a box pushed past the range shrinks against the limit: left
// 32000 and right 32700 moved by 1000 both become 32767.
SymbolBox Shift(const SymbolBox& box, std::int64_t dx, std::int64_t dy) noexcept
{
    return {Saturate(box.left + dx), Saturate(box.top + dy), Saturate(box.right + dx), Saturate(box.bottom + dy)};
}

// The cast truncates towards zero, so adding or subtracting a half first rounds to the nearest
// integer, with ties going outwards: 2.5 gives 3 and -2.5 gives -3.
std::int16_t RoundAwayFromZero(double v) noexcept
{
    return Saturate(static_cast<std::int64_t>(v > 0 ? v + 0.5 : v - 0.5));
}

// The called point symbol, or null when it is missing or the chain of calls is too deep.
const Symbol* CalledSymbol(const PresentationLibrary* library, const std::string& name, int depth)
{
    // Depths 0 to 15 are followed and 16 is refused. Callers pass depth + 1 for each call they
    // follow, which is what ends the recursion for a symbol that calls itself.
    if (library == nullptr || depth >= kMaxSymbolCallDepth) return nullptr;
    return library->GetSymbols().Find(name);
}

}  // namespace

bool PathWalker::Next(PathCommand& command) noexcept
{
    // Only unknown bytes make this loop repeat; a known command returns, either decoded or as
    // truncated.
    while (commandPos_ < commands_.size()) {
        // This tests the byte position, so once an unknown byte has been skipped, no command of
        // the path counts as first.
        const bool first = commandPos_ == 0;
        const std::uint8_t op = commands_[commandPos_];
        if (op != kPathMove && op != kPathLine && op != kPathCubic && op != kPathQuad && op != kPathArc &&
            op != kPathEllipse && op != kPathClose) {
            // A skipped byte consumes no coordinates, so the commands after it still line up with
            // theirs.
            ++commandPos_;
            continue;
        }
        const std::size_t paramBytes = PathCommandParams(op);
        std::size_t coordCount = PathCommandCoords(op);
        // The loop condition guarantees commandPos_ < size, so the unsigned subtraction cannot
        // wrap.
        if (commands_.size() - commandPos_ - 1 < paramBytes) {
            truncated_ = true;
            // Moving to the end makes each later call return false too, instead of decoding from
            // the middle of a broken command.
            commandPos_ = commands_.size();
            return false;
        }
        // The caller reuses one PathCommand for the whole walk, so parameters left from the
        // previous command must be wiped.
        command = {};
        command.op = op;
        command.first = first;
        if (paramBytes >= 1) command.param0 = commands_[commandPos_ + 1];
        if (paramBytes >= 2) command.param1 = commands_[commandPos_ + 2];
        // The count is in points, so a count byte of 3 consumes 6 coordinates. It can be read only
        // after the parameter check above.
        if (op == kPathLine) coordCount = 2 * static_cast<std::size_t>(command.param0);
        if (coords_.size() - coordPos_ < coordCount) {
            truncated_ = true;
            commandPos_ = commands_.size();
            return false;
        }
        // The span points into the array given to the walker, so it is valid only while that array
        // is alive and unchanged.
        command.coords = coords_.subspan(coordPos_, coordCount);
        coordPos_ += coordCount;
        commandPos_ += 1 + paramBytes;
        return true;
    }
    return false;
}

bool SkPath::SetPath(std::vector<std::uint8_t> commands, std::vector<std::int16_t> coords)
{
    // WriteBinary stores both counts as uint16, so a longer array could not be written back. The
    // check precedes both moves, which keeps the old path intact on failure.
    if (commands.size() > kMaxPathElements || coords.size() > kMaxPathElements) return false;
    commands_ = std::move(commands);
    coords_ = std::move(coords);
    return true;
}

void SkPath::Clear()
{
    pen_.reset();
    brush_.reset();
    commands_.clear();
    coords_.clear();
}

// The field order must mirror WriteBinary: pen flag and pen, brush flag and brush, then each array
// after its count. Any non-zero flag byte means present.
bool SkPath::ReadBinary(const std::uint8_t* data, std::size_t size, std::size_t& position)
{
    Clear();
    RecordReader in(data, size, position);
    std::uint8_t hasPen = 0;
    if (!in.Number(hasPen)) return false;
    if (hasPen != 0) {
        // The pen is filled in a local, so one that is cut short never reaches pen_.
        Pen pen;
        if (!in.Number(pen.alpha) || !in.String(pen.color) || !in.Number(pen.width) || !in.Number(pen.cap) ||
            !in.Number(pen.join)) {
            return false;
        }
        pen_ = std::move(pen);
    }
    std::uint8_t hasBrush = 0;
    if (!in.Number(hasBrush)) return false;
    if (hasBrush != 0) {
        Brush brush;
        if (!in.Number(brush.alpha) || !in.String(brush.color)) return false;
        brush_ = std::move(brush);
    }
    std::uint16_t commandCount = 0;
    std::uint16_t coordCount = 0;
    // The && chain fixes the order: each count is read before the array that uses it, and the
    // first failure stops the rest.
    return in.Number(commandCount) && in.Array(commandCount, commands_) && in.Number(coordCount) &&
           in.Array(coordCount, coords_);
}

void SkPath::WriteBinary(std::vector<std::uint8_t>& bytes) const
{
    AppendLE<std::uint8_t>(bytes, pen_ ? 1 : 0);
    if (pen_) {
        AppendLE(bytes, pen_->alpha);
        AppendString16(pen_->color, bytes);
        AppendLE(bytes, pen_->width);
        AppendLE(bytes, pen_->cap);
        AppendLE(bytes, pen_->join);
    }
    AppendLE<std::uint8_t>(bytes, brush_ ? 1 : 0);
    if (brush_) {
        AppendLE(bytes, brush_->alpha);
        AppendString16(brush_->color, bytes);
    }
    // The cast loses nothing, since SetPath caps the arrays at 0xFFFF entries and ReadBinary takes
    // its counts from uint16 fields.
    AppendLE(bytes, static_cast<std::uint16_t>(commands_.size()));
    AppendArray(bytes, commands_.data(), commands_.size());
    AppendLE(bytes, static_cast<std::uint16_t>(coords_.size()));
    AppendArray(bytes, coords_.data(), coords_.size());
}

SymbolBox SkPath::PathBounds(const PresentationLibrary* /*library*/, int /*depth*/) const
{
    SymbolBox box;
    if (commands_.empty() || coords_.empty()) return box;
    // The current point is tracked only for arcs, whose commands hold the end point but not the
    // start.
    std::int16_t curX = 0;
    std::int16_t curY = 0;
    PathWalker walker(commands_, coords_);
    PathCommand c;
    while (walker.Next(c)) {
        switch (c.op) {
        case kPathMove:
            // A leading M replaces the initial zero box, so the origin is not counted: M 100,100
            // then L 200,50 gives (100, 50, 200, 100). A path that starts otherwise keeps (0, 0)
            // in its box.
            if (c.first) box = {c.coords[0], c.coords[1], c.coords[0], c.coords[1]};
            else AddPoint(box, c.coords[0], c.coords[1]);
            curX = c.coords[0];
            curY = c.coords[1];
            break;
        case kPathEllipse:
            if (c.first) box = {c.coords[0], c.coords[1], c.coords[0], c.coords[1]};
            else AddPoint(box, c.coords[0], c.coords[1]);
            // Adding the second corner as a point puts the edges in order even when the corners
            // are given right to left or bottom to top.
            AddPoint(box, c.coords[2], c.coords[3]);
            break;
        case kPathLine:
        case kPathCubic:
        case kPathQuad:
            // An L with a count byte of 0 has no coordinates, and size() - 2 below would wrap.
            if (c.coords.empty()) break;
            // Control points are included. A Bezier curve stays within the hull of its points, so
            // the box contains the curve but may be larger than it.
            for (std::size_t i = 0; i + 1 < c.coords.size(); i += 2) AddPoint(box, c.coords[i], c.coords[i + 1]);
            curX = c.coords[c.coords.size() - 2];
            curY = c.coords[c.coords.size() - 1];
            break;
        case kPathArc:
            // The arc must be measured before curX and curY move on to its end point.
            AddBox(box, ArcBounds(curX, curY, c.coords[0], c.coords[1], c.coords[2], c.param0 != 0, c.param1 != 0));
            curX = c.coords[0];
            curY = c.coords[1];
            break;
        default: break;
        }
    }
    return box;
}

SymbolBox SkPath::DrawnBounds(const PresentationLibrary* library, int depth) const
{
    const SymbolBox box = PathBounds(library, depth);
    if (!pen_) return box;
    // Single precision in this order, so that the margin matches the renderer's pixels exactly.
    float width = pen_->width == 0 ? 1.0F : static_cast<float>(pen_->width);
    if (pen_->join == kMiterJoin) width *= static_cast<float>(kMiterReach);
    const float halfWidth = width * 0.5F * kPenUnitMm / kCoordUnitMm;
    return Grow(box, static_cast<std::int64_t>(std::ceil(halfWidth)));
}

void SkSC::Clear()
{
    x_ = 0;
    y_ = 0;
    symbolName_.clear();
}

bool SkSC::ReadBinary(const std::uint8_t* data, std::size_t size, std::size_t& position)
{
    Clear();
    RecordReader in(data, size, position);
    return in.Number(x_) && in.Number(y_) && in.String(symbolName_);
}

void SkSC::WriteBinary(std::vector<std::uint8_t>& bytes) const
{
    AppendLE(bytes, x_);
    AppendLE(bytes, y_);
    AppendString16(symbolName_, bytes);
}

SymbolBox SkSC::PathBounds(const PresentationLibrary* library, int depth) const
{
    const Symbol* called = CalledSymbol(library, symbolName_, depth);
    // An unresolved call contributes the zero box, without any shift to the call's position.
    if (called == nullptr) return {};
    SymbolBox box;
    bool first = true;
    for (const auto& stroke : called->Strokes()) {
        if (!stroke) continue;
        const SymbolBox b = stroke->PathBounds(library, depth + 1);
        // The first stroke replaces the zero box, which would otherwise pull the called symbol's
        // origin into the union.
        if (first) box = b;
        else AddBox(box, b);
        first = false;
    }
    // The shift moves the pivot onto the call point: with x_ 500 and pivot 100, a left edge of 80
    // becomes 480.
    return Shift(box, x_ - called->PivotX(), y_ - called->PivotY());
}

SymbolBox SkSC::DrawnBounds(const PresentationLibrary* library, int depth) const
{
    const Symbol* called = CalledSymbol(library, symbolName_, depth);
    if (called == nullptr) return {};
    // StrokesBounds calls DrawnBounds on each stroke, so nested calls recurse through here with a
    // growing depth.
    return Shift(StrokesBounds(called->Strokes(), library, depth + 1), x_ - called->PivotX(), y_ - called->PivotY());
}

SymbolBox ArcBounds(std::int16_t fromX, std::int16_t fromY, std::int16_t toX, std::int16_t toY, std::int16_t r,
                    bool largeArc, bool sweep)
{
    SymbolBox box{std::min(fromX, toX), std::min(fromY, toY), std::max(fromX, toX), std::max(fromY, toY)};
    const double dx = static_cast<double>(toX) - fromX;
    const double dy = static_cast<double>(toY) - fromY;
    const double distance = std::hypot(dx, dy);
    if (r <= 0 || distance == 0.0 || distance > 2.0 * r) return box;

    // Angles are measured with y downwards, so growing angles run clockwise on the screen.
    constexpr double kTurn = 2.0 * std::numbers::pi;
    // Brings an angle into one turn from 0, so -pi/2 becomes 3pi/2.
    const auto wrap = [](double a) { return a - kTurn * std::floor(a / kTurn); };
    const double half = distance / 2.0;
    const double offset = std::sqrt(std::max(0.0, static_cast<double>(r) * r - half * half));
    const double midX = fromX + dx / 2.0;
    const double midY = fromY + dy / 2.0;
    const bool clockwise = !sweep;
    // Two circles of radius r pass through both ends, with centres on either side of the chord at
    // `offset` from its middle. Each is tried until its span fits the large-arc flag.
    for (const double side : {1.0, -1.0}) {
        const double cx = midX - side * dy / distance * offset;
        const double cy = midY + side * dx / distance * offset;
        const double a0 = std::atan2(fromY - cy, fromX - cx);
        const double a1 = std::atan2(toY - cy, toX - cx);
        // The arc as a clockwise span starting at `start`.
        const double start = clockwise ? a0 : a1;
        const double span = wrap(clockwise ? a1 - a0 : a0 - a1);
        // When the chord is a diameter, offset is 0 and both centres coincide, so the flag decides
        // nothing and the first side is taken.
        if ((span > std::numbers::pi) != largeArc && offset > 0.0) continue;
        for (int quarter = 0; quarter < 4; ++quarter) {
            const double extreme = quarter * kTurn / 4.0;
            // Tests whether an axis extreme lies on the arc. From (100, 0) to (-100, 0) with r
            // 100, clockwise, the span is pi from 0; the extreme at pi/2 adds (0, 100) and bottom
            // grows from 0 to 100.
            if (wrap(extreme - start) <= span) {
                AddPoint(box, RoundAwayFromZero(cx + r * std::cos(extreme)), RoundAwayFromZero(cy + r * std::sin(extreme)));
            }
        }
        break;
    }
    return box;
}

SymbolBox StrokesBounds(const StrokeList& strokes, const PresentationLibrary* library, int depth)
{
    SymbolBox box;
    bool first = true;
    for (const auto& stroke : strokes) {
        if (!stroke) continue;
        const SymbolBox b = stroke->DrawnBounds(library, depth);
        if (first) box = b;
        else AddBox(box, b);
        // Cleared only after a real stroke, so leading null entries do not count and a list of
        // nulls gives the zero box.
        first = false;
    }
    return box;
}

}  // namespace Tavrik
