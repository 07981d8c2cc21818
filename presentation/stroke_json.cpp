// The JSON form of strokes. A path stroke object holds "pen" ("alpha,colour,width" or
// "alpha,colour,width,cap,join"), "brush" ("alpha,colour") and "path", the commands as text:
// commands separated by ";", each its letter followed by its values separated by ",", for example
// "M0,0;L100,0,100,100,0,100;Z". A symbol-call object holds "at" ("x,y") and "symbolName".
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "core/text.h"
#include "presentation/json_guard.h"
#include "presentation/json_numbers.h"
#include "presentation/stroke.h"

namespace Tavrik {
namespace {

// Points in one stored L command: its count is a byte.
constexpr std::size_t kMaxLinePoints = 255;

constexpr std::size_t kShortPenPieces = 3;
constexpr std::size_t kLongPenPieces = 5;
constexpr std::size_t kBrushPieces = 2;
// These must equal the defaults of SkPath::Pen. WriteJson leaves out cap and join when both match,
// and ReadJsonFields then relies on the values a new Pen starts with.
constexpr std::uint8_t kDefaultCap = 1;
constexpr std::uint8_t kDefaultJoin = 0;

std::vector<std::string> Split(const std::string& text, const char* separator)
{
    std::vector<std::string> pieces;
    SplitString(text, separator, pieces);
    return pieces;
}

// Appends one path-text piece (its letter already taken off) to the command and coordinate
// arrays; false on an unknown letter or a wrong value count.
bool ParsePathPiece(const std::string& piece, std::vector<std::uint8_t>& commands, std::vector<std::int16_t>& coords)
{
    // The letter is still the first character here; the values start at the second.
    const char op = piece[0];
    if (op == kPathClose) {
        if (piece.size() != 1) return false;
        commands.push_back(kPathClose);
        return true;
    }
    const std::vector<std::string> values = Split(piece.substr(1), ",");
    if (op == kPathLine) {
        // Values are taken in pairs; a value without a partner is dropped.
        const std::size_t points = values.size() / 2;
        // A longer run is split over several L commands: 300 points become L 255 and L 45. The
        // coordinates follow as one run, which PathWalker deals out by the counts. Fewer than two
        // values add no command and still succeed.
        for (std::size_t done = 0; done < points; done += kMaxLinePoints) {
            commands.push_back(kPathLine);
            commands.push_back(static_cast<std::uint8_t>(std::min(kMaxLinePoints, points - done)));
        }
        for (std::size_t i = 0; i < points * 2; ++i) coords.push_back(ParseNumberText<std::int16_t>(values[i]));
        return true;
    }
    // The text gives an arc's two flags after its coordinates; they are stored as bytes.
    const std::size_t coordCount = PathCommandCoords(static_cast<std::uint8_t>(op));
    // Arcs carry two flags, so an A piece needs 3 + 2 values: "A100,0,50,0,1" stores the bytes A,
    // 0, 1 and the coordinates 100, 0, 50.
    const std::size_t params = op == kPathArc ? PathCommandParams(kPathArc) : 0;
    // L and Z have been handled above, so a coordinate count of 0 here means an unknown letter.
    if (coordCount == 0 || values.size() != coordCount + params) return false;
    commands.push_back(static_cast<std::uint8_t>(op));
    for (std::size_t i = 0; i < params; ++i) commands.push_back(ParseNumberText<std::uint8_t>(values[coordCount + i]));
    for (std::size_t i = 0; i < coordCount; ++i) coords.push_back(ParseNumberText<std::int16_t>(values[i]));
    return true;
}

// Writes a flat comma-separated list with no trailing comma. The count need not be even: an arc
// passes three values.
void AppendPairs(std::string& text, std::span<const std::int16_t> coords)
{
    for (std::size_t i = 0; i < coords.size(); ++i) {
        if (i != 0) text += ',';
        text += std::to_string(coords[i]);
    }
}

// The inverse of ParsePathPiece over a whole path. Because it uses PathWalker, unknown bytes are
// left out and the text ends before a command that is cut short.
std::string PathText(std::span<const std::uint8_t> commands, std::span<const std::int16_t> coords)
{
    std::string text;
    PathWalker walker(commands, coords);
    PathCommand c;
    while (walker.Next(c)) {
        switch (c.op) {
        case kPathArc:
            text += ";A";
            AppendPairs(text, c.coords);
            // The flags go after the radius, where ParsePathPiece expects them, although the
            // stored form keeps them right behind the letter.
            text += ',' + std::to_string(c.param0) + ',' + std::to_string(c.param1);
            break;
        case kPathMove:
        case kPathEllipse:
            // The separator goes between pieces, so a path that opens with M or E must not start
            // with one.
            if (!c.first) text += ';';
            text += static_cast<char>(c.op);
            AppendPairs(text, c.coords);
            break;
        case kPathLine:
        case kPathCubic:
        case kPathQuad:
            text += ';';
            text += static_cast<char>(c.op);
            AppendPairs(text, c.coords);
            break;
        case kPathClose: text += ";Z"; break;
        default: break;
        }
    }
    return text;
}

}  // namespace

bool SkPath::ReadJson(const nlohmann::json& object)
{
    Clear();
    // ReadJsonFields stores the pen and brush before it parses the path, so a bad path would leave
    // them behind; the second callback is there to clear them.
    return ReadJsonGuarded([&] { return ReadJsonFields(object); }, [this] { Clear(); });
}

bool SkPath::ReadJsonFields(const nlohmann::json& object)
{
    if (!object.is_object()) return false;
    const bool hasPen = object.contains("pen");
    const bool hasBrush = object.contains("brush");
    // A path needs at least one of the two, since with neither it would draw nothing.
    if (!hasPen && !hasBrush) return false;
    // The && and || order matters: each key is known to exist before the const operator[] looks it
    // up, and known to be a string before get<std::string>() below, which throws on other types.
    if ((hasPen && !object["pen"].is_string()) || (hasBrush && !object["brush"].is_string()) ||
        !object.contains("path") || !object["path"].is_string()) {
        return false;
    }
    if (hasPen) {
        const auto pieces = Split(object["pen"].get<std::string>(), ",");
        if (pieces.size() != kShortPenPieces && pieces.size() != kLongPenPieces) return false;
        Pen pen;
        pen.alpha = ParseNumberText<std::uint8_t>(pieces[0]);
        pen.color = pieces[1];
        pen.width = ParseNumberText<std::uint8_t>(pieces[2]);
        if (pieces.size() == kLongPenPieces) {
            pen.cap = ParseNumberText<std::uint8_t>(pieces[3]);
            pen.join = ParseNumberText<std::uint8_t>(pieces[4]);
        }
        pen_ = std::move(pen);
    }
    if (hasBrush) {
        const auto pieces = Split(object["brush"].get<std::string>(), ",");
        if (pieces.size() != kBrushPieces) return false;
        // The text gives alpha first, while Brush declares its colour first, so the pieces are
        // swapped here.
        brush_ = Brush{pieces[1], ParseNumberText<std::uint8_t>(pieces[0])};
    }
    std::vector<std::uint8_t> commands;
    std::vector<std::int16_t> coords;
    // The whole text is parsed into local arrays, and commands_ and coords_ are replaced only once
    // each piece has been accepted.
    for (const std::string& piece : Split(object["path"].get<std::string>(), ";")) {
        if (!ParsePathPiece(piece, commands, coords)) return false;
    }
    // The size limit applies to the stored bytes, so the extra letters and counts from split L
    // runs count towards it.
    return SetPath(std::move(commands), std::move(coords));
}

void SkPath::WriteJson(nlohmann::json& object) const
{
    if (!PrepareJsonObject(object)) return;
    if (pen_) {
        // std::to_string is needed because the fields are uint8, which a string would append as
        // raw characters. A default pen with colour X gives "255,X,1".
        std::string pen = std::to_string(pen_->alpha) + ',' + pen_->color + ',' + std::to_string(pen_->width);
        // One non-default value writes both, since the reader accepts three or five pieces but not
        // four.
        if (pen_->cap != kDefaultCap || pen_->join != kDefaultJoin) {
            pen += ',' + std::to_string(pen_->cap) + ',' + std::to_string(pen_->join);
        }
        object["pen"] = pen;
    }
    if (brush_) object["brush"] = std::to_string(brush_->alpha) + ',' + brush_->color;
    if (!commands_.empty() && !coords_.empty()) object["path"] = PathText(commands_, coords_);
}

bool SkSC::ReadJson(const nlohmann::json& object)
{
    Clear();
    const auto read = [&] {
        // The checks run left to right, so the point is parsed only when both keys are present as
        // strings. The parse targets x_ and y_ directly, and the clearing callback below covers a
        // failure.
        if (!object.is_object() || !object.contains("at") || !object["at"].is_string() ||
            !object.contains("symbolName") || !object["symbolName"].is_string() ||
            !ParsePointText(object["at"].get<std::string>(), x_, y_)) {
            return false;
        }
        symbolName_ = object["symbolName"].get<std::string>();
        return true;
    };
    return ReadJsonGuarded(read, [this] { Clear(); });
}

void SkSC::WriteJson(nlohmann::json& object) const
{
    if (!PrepareJsonObject(object)) return;
    object["at"] = PointText(x_, y_);
    object["symbolName"] = symbolName_;
}

}  // namespace Tavrik
