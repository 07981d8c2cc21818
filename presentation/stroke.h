// Strokes: the pieces of which every point symbol, complex line style and area pattern is drawn.
//
// A stroke is either a path (`SkPath`: figures built from path commands, outlined with an
// optional pen and filled with an optional brush) or a symbol call (`SkSC`: another point symbol
// drawn with its pivot at a given point). Coordinates are int16 in 0.01 mm at symbol scale 1,
// x to the right and y downwards; pen widths are in 0.2 mm; colours are colour-token names,
// resolved when drawn.
//
// Path commands are bytes in `SkPath::Commands`, each consuming coordinates from
// `SkPath::Coordinates` in turn:
//   M            x, y                  start a new figure
//   L n          n pairs               straight segments (n is the byte after L, 1..255)
//   C            3 pairs               cubic Bezier: control 1, control 2, end
//   Q            2 pairs               quadratic Bezier: control, end
//   A a s        x, y, r               circular arc to (x, y); a = large-arc flag, s = sweep flag
//                                      (0 clockwise on the screen, 1 counter-clockwise)
//   E            x1, y1, x2, y2        a closed ellipse inside the box of the two corners
//   Z            none                  close the current figure
// Any other byte is skipped. Paths come from files, so every walk over them uses `PathWalker`,
// which stops at the first command whose parameter bytes or coordinates are not all there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace Tavrik {

class PresentationLibrary;

// A box of symbol coordinates, all four edges inclusive; (0, 0, 0, 0) is the empty result.
struct SymbolBox {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;
    std::int16_t bottom = 0;

    bool operator==(const SymbolBox&) const = default;
};

// Symbol calls are followed when measuring and drawing. A chain of calls deeper than this is
// taken for a cycle (a symbol that calls itself, directly or through others) and the call that
// exceeds it counts as a call of a missing symbol. Real S-52 content nests calls one level deep
// (a line style calling point symbols); 16 leaves ample room for hand-made content.
inline constexpr int kMaxSymbolCallDepth = 16;

// A path's command and coordinate arrays are counted in uint16 in the stored form.
inline constexpr std::size_t kMaxPathElements = 0xFFFF;

enum PathOp : std::uint8_t {
    kPathMove = 'M',
    kPathLine = 'L',
    kPathCubic = 'C',
    kPathQuad = 'Q',
    kPathArc = 'A',
    kPathEllipse = 'E',
    kPathClose = 'Z',
};

// Coordinates that a command with a fixed count consumes (M 2, C 6, Q 4, A 3, E 4, Z 0); L
// consumes two per point of its count byte and gives 0 here, like any byte that is no command.
constexpr std::size_t PathCommandCoords(std::uint8_t op) noexcept
{
    switch (op) {
    case kPathMove: return 2;
    case kPathCubic: return 6;
    case kPathQuad: return 4;
    case kPathArc: return 3;
    case kPathEllipse: return 4;
    default: return 0;
    }
}

// Parameter bytes after a command letter: L its point count, A its two flags.
constexpr std::size_t PathCommandParams(std::uint8_t op) noexcept
{
    return op == kPathLine ? 1 : op == kPathArc ? 2 : 0;
}

// One decoded path command: its letter, the parameter bytes (L: the point count; A: the two
// flags) and the coordinates it consumes.
struct PathCommand {
    std::uint8_t op = 0;
    std::uint8_t param0 = 0;
    std::uint8_t param1 = 0;
    std::span<const std::int16_t> coords;
    // True for the first command byte of the path (bounds treat a first M or E specially).
    bool first = false;
};

// Walks the commands of a path. Unknown bytes are skipped; the walk ends at the end of the
// commands or at the first command that wants more parameter bytes or coordinates than remain,
// so no reader of a path ever goes past its arrays.
class PathWalker {
public:
    PathWalker(std::span<const std::uint8_t> commands, std::span<const std::int16_t> coords) noexcept
        : commands_(commands), coords_(coords) {}

    // The next command, or false at the end of the walk.
    bool Next(PathCommand& command) noexcept;
    // True when the walk stopped at a command whose data were cut short.
    bool Truncated() const noexcept { return truncated_; }

private:
    std::span<const std::uint8_t> commands_;
    std::span<const std::int16_t> coords_;
    std::size_t commandPos_ = 0;
    std::size_t coordPos_ = 0;
    bool truncated_ = false;
};

class Stroke {
public:
    enum : std::uint8_t { kPath = 1, kSymbolCall = 2 };

    virtual ~Stroke() = default;
    Stroke(const Stroke&) = delete;
    Stroke& operator=(const Stroke&) = delete;

    std::uint8_t Kind() const noexcept { return kind_; }

    virtual void Clear() = 0;
    // Reads the body that follows the kind byte from data[position, size) and advances
    // `position`; false when a field would run past `size`.
    virtual bool ReadBinary(const std::uint8_t* data, std::size_t size, std::size_t& position) = 0;
    // Appends the body (without the kind byte).
    virtual void WriteBinary(std::vector<std::uint8_t>& bytes) const = 0;
    // Reads a stroke object of the JSON form; false (and cleared) on anything malformed.
    virtual bool ReadJson(const nlohmann::json& object) = 0;
    // Sets the stroke's keys on `object` (a null value becomes an object).
    virtual void WriteJson(nlohmann::json& object) const = 0;
    // The box of the geometry alone; calls are resolved among the library's point symbols.
    // `depth` is the number of calls already followed to get here (0 from outside).
    virtual SymbolBox PathBounds(const PresentationLibrary* library, int depth = 0) const = 0;
    // The box as drawn: the path box grown by half the pen width.
    virtual SymbolBox DrawnBounds(const PresentationLibrary* library, int depth = 0) const = 0;

protected:
    explicit Stroke(std::uint8_t kind) noexcept : kind_(kind) {}

private:
    std::uint8_t kind_;
};

class SkPath final : public Stroke {
public:
    struct Pen {
        std::string color;
        std::uint8_t alpha = 255;
        std::uint8_t width = 1;  // 0.2 mm units at symbol scale 1
        std::uint8_t cap = 1;    // 1 flat, 2 square, other round
        std::uint8_t join = 0;   // 1 miter, 2 bevel, other round

        bool operator==(const Pen&) const = default;
    };
    struct Brush {
        std::string color;
        std::uint8_t alpha = 255;

        bool operator==(const Brush&) const = default;
    };

    SkPath() noexcept : Stroke(kPath) {}

    const std::optional<Pen>& GetPen() const noexcept { return pen_; }
    const std::optional<Brush>& GetBrush() const noexcept { return brush_; }
    void SetPen(std::optional<Pen> pen) { pen_ = std::move(pen); }
    void SetBrush(std::optional<Brush> brush) { brush_ = std::move(brush); }

    std::span<const std::uint8_t> Commands() const noexcept { return commands_; }
    std::span<const std::int16_t> Coordinates() const noexcept { return coords_; }
    // Replaces the commands and coordinates; false, changing nothing, when either array has more
    // than kMaxPathElements entries.
    bool SetPath(std::vector<std::uint8_t> commands, std::vector<std::int16_t> coords);

    void Clear() override;
    bool ReadBinary(const std::uint8_t* data, std::size_t size, std::size_t& position) override;
    void WriteBinary(std::vector<std::uint8_t>& bytes) const override;
    bool ReadJson(const nlohmann::json& object) override;
    void WriteJson(nlohmann::json& object) const override;
    SymbolBox PathBounds(const PresentationLibrary* library, int depth = 0) const override;
    SymbolBox DrawnBounds(const PresentationLibrary* library, int depth = 0) const override;

private:
    bool ReadJsonFields(const nlohmann::json& object);

    std::optional<Pen> pen_;
    std::optional<Brush> brush_;
    std::vector<std::uint8_t> commands_;
    std::vector<std::int16_t> coords_;
};

class SkSC final : public Stroke {
public:
    SkSC() noexcept : Stroke(kSymbolCall) {}
    SkSC(std::int16_t x, std::int16_t y, std::string symbolName)
        : Stroke(kSymbolCall), x_(x), y_(y), symbolName_(std::move(symbolName)) {}

    // Where the called symbol's pivot goes, in the caller's coordinates.
    std::int16_t X() const noexcept { return x_; }
    std::int16_t Y() const noexcept { return y_; }
    // Looked up among the library's point symbols, whatever kind of symbol makes the call.
    const std::string& SymbolName() const noexcept { return symbolName_; }

    void Clear() override;
    bool ReadBinary(const std::uint8_t* data, std::size_t size, std::size_t& position) override;
    void WriteBinary(std::vector<std::uint8_t>& bytes) const override;
    bool ReadJson(const nlohmann::json& object) override;
    void WriteJson(nlohmann::json& object) const override;
    SymbolBox PathBounds(const PresentationLibrary* library, int depth = 0) const override;
    SymbolBox DrawnBounds(const PresentationLibrary* library, int depth = 0) const override;

private:
    std::int16_t x_ = 0;
    std::int16_t y_ = 0;
    std::string symbolName_;
};

using StrokeList = std::vector<std::unique_ptr<Stroke>>;

// The box of a circular arc of radius r from `from` to `to` drawn with the two flags: the box of
// the end points, grown by each axis-extreme point of the circle that the arc passes over. An arc
// whose ends coincide or lie farther apart than 2r, or whose radius is not positive, gives the
// box of its end points.
SymbolBox ArcBounds(std::int16_t fromX, std::int16_t fromY, std::int16_t toX, std::int16_t toY, std::int16_t r,
                    bool largeArc, bool sweep);

// The box of a stroke list as drawn: the union of every stroke's DrawnBounds; (0, 0, 0, 0) for
// an empty list. The symbol renderer sizes its images with it.
SymbolBox StrokesBounds(const StrokeList& strokes, const PresentationLibrary* library, int depth = 0);

}  // namespace Tavrik
