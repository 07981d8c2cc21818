// Point symbols, line styles and patterns: their record and JSON forms.
#include "presentation/symbol.h"

#include <limits>

#include "core/byte_buffer.h"
#include "presentation/json_guard.h"
#include "presentation/json_numbers.h"
#include "presentation/record_reader.h"

namespace Tavrik {
namespace {

// A record counts its strokes in a uint16.
constexpr std::size_t kMaxStrokes = std::numeric_limits<std::uint16_t>::max();

// Gives an empty stroke of the concrete type for a kind byte, or null for an unknown kind. Both
// readers treat null as a failed read, so a new kind has to be added here before it can be loaded.
std::unique_ptr<Stroke> MakeStroke(std::uint8_t kind)
{
    if (kind == Stroke::kPath) return std::make_unique<SkPath>();
    if (kind == Stroke::kSymbolCall) return std::make_unique<SkSC>();
    return nullptr;
}

// A JSON integer (signed or unsigned; not a fraction, not a boolean) cut to the width of T.
template <typename T>
bool ReadIntegerKey(const nlohmann::json& object, const char* key, T& out)
{
    // The key is looked up first because the const operator[] of nlohmann::json has undefined
    // behaviour for a missing key. contains() is also false when the value is not an object.
    if (!object.contains(key)) return false;
    const nlohmann::json& v = object[key];
    if (!v.is_number_integer()) return false;
    // The value is narrowed without a range check: 300 read into a uint8 becomes 44, and 70000
    // read into an int16 becomes 4464. Reading unsigned values as uint64 keeps the low bits of
    // numbers above the int64 range.
    out = v.is_number_unsigned() ? static_cast<T>(v.get<std::uint64_t>()) : static_cast<T>(v.get<std::int64_t>());
    return true;
}

}  // namespace

bool Symbol::AddStroke(std::unique_ptr<Stroke> stroke)
{
    if (!stroke || strokes_.size() >= kMaxStrokes) return false;
    strokes_.push_back(std::move(stroke));
    return true;
}

void Symbol::Clear()
{
    name_.clear();
    pivotX_ = 0;
    pivotY_ = 0;
    strokes_.clear();
}

bool Symbol::ReadBinary(const std::uint8_t* data, std::size_t size, std::size_t& position)
{
    // This call is virtual, so when a Pattern is being read its fill is reset along with the name,
    // pivot and strokes.
    Clear();
    RecordReader in(data, size, position);
    std::uint16_t count = 0;
    if (!in.String(name_) || !in.Number(pivotX_) || !in.Number(pivotY_) || !in.Number(count)) {
        Clear();
        return false;
    }
    // The uint16 counter cannot wrap, because it stops at `count`, which is at most 65535.
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint8_t kind = 0;
        std::unique_ptr<Stroke> stroke;
        if (in.Number(kind)) stroke = MakeStroke(kind);
        // The stroke is still null when the kind byte lies past the end or names no known kind.
        // Otherwise the body is parsed from the shared `position`, just behind the kind byte, and
        // the next kind byte is expected right after it.
        if (!stroke || !stroke->ReadBinary(data, size, position)) {
            Clear();
            return false;
        }
        // No limit check is needed here, unlike in AddStroke: the loop count comes from a uint16
        // and the list was emptied first.
        strokes_.push_back(std::move(stroke));
    }
    return true;
}

void Symbol::WriteBinary(std::vector<std::uint8_t>& bytes) const
{
    AppendString16(name_, bytes);
    AppendLE(bytes, pivotX_);
    AppendLE(bytes, pivotY_);
    // The cast loses nothing, since AddStroke refuses a stroke beyond 65535 and ReadBinary cannot
    // read more than that.
    AppendLE(bytes, static_cast<std::uint16_t>(strokes_.size()));
    for (const auto& stroke : strokes_) {
        AppendLE(bytes, stroke->Kind());
        stroke->WriteBinary(bytes);
    }
}

bool Symbol::ReadJson(const nlohmann::json& object)
{
    Clear();
    // The cleanup names Symbol::Clear explicitly, so it resets the base part only. For a Pattern,
    // the fill was already reset by the virtual call above and is not touched while the base
    // fields are read.
    return ReadJsonGuarded([&] { return ReadJsonFields(object); }, [this] { Symbol::Clear(); });
}

// Fills the members as it goes and returns at the first bad field, so a false result can leave a
// name, pivot or some strokes behind. It relies on ReadJson for the cleanup.
bool Symbol::ReadJsonFields(const nlohmann::json& object)
{
    if (!object.is_object() || !object.contains("name") || !object["name"].is_string()) return false;
    name_ = object["name"].get<std::string>();
    if (!object.contains("pivot") || !object["pivot"].is_string() ||
        !ParsePointText(object["pivot"].get<std::string>(), pivotX_, pivotY_) || !object.contains("strokes") ||
        !object["strokes"].is_array()) {
        return false;
    }
    for (const nlohmann::json& element : object["strokes"]) {
        std::unique_ptr<Stroke> stroke;
        // JSON strokes carry no kind number: the presence of "path" selects a path, and an object
        // without it is taken as a symbol call. An element that is not an object leaves the stroke
        // null and fails the read.
        if (element.is_object()) stroke = MakeStroke(element.contains("path") ? Stroke::kPath : Stroke::kSymbolCall);
        // Going through AddStroke matters here, because a JSON array has no size limit of its own:
        // a 65536th stroke makes the read fail instead of giving a symbol whose count does not fit
        // the record.
        if (!stroke || !stroke->ReadJson(element) || !AddStroke(std::move(stroke))) return false;
    }
    return true;
}

void Symbol::WriteJson(nlohmann::json& object) const
{
    if (!PrepareJsonObject(object)) return;
    object["name"] = name_;
    object["pivot"] = PointText(pivotX_, pivotY_);
    nlohmann::json strokes = nlohmann::json::array();
    for (const auto& stroke : strokes_) {
        nlohmann::json element;
        stroke->WriteJson(element);
        strokes.push_back(std::move(element));
    }
    object["strokes"] = std::move(strokes);
}

void Pattern::Clear()
{
    Symbol::Clear();
    fill_ = {};
}

bool Pattern::ReadBinary(const std::uint8_t* data, std::size_t size, std::size_t& position)
{
    fill_ = {};
    if (!Symbol::ReadBinary(data, size, position)) return false;
    // The fill fields follow the last stroke, so this reader starts at the `position` the base
    // read left behind.
    RecordReader in(data, size, position);
    // Values are gathered in a local and stored only once all six are read, so `fill_` never holds
    // a partly read fill.
    PatternFill fill;
    if (!in.Number(fill.fillType) || !in.Number(fill.spaceType) || !in.Number(fill.horzMin) ||
        !in.Number(fill.horzMax) || !in.Number(fill.vertMin) || !in.Number(fill.vertMax)) {
        // The base part was read successfully by now, so the whole pattern is cleared, not just
        // the fill.
        Clear();
        return false;
    }
    fill_ = fill;
    return true;
}

void Pattern::WriteBinary(std::vector<std::uint8_t>& bytes) const
{
    // The base record has to come first, because ReadBinary looks for the fill only after the
    // strokes.
    Symbol::WriteBinary(bytes);
    AppendLE(bytes, fill_.fillType);
    AppendLE(bytes, fill_.spaceType);
    AppendLE(bytes, fill_.horzMin);
    AppendLE(bytes, fill_.horzMax);
    AppendLE(bytes, fill_.vertMin);
    AppendLE(bytes, fill_.vertMax);
}

bool Pattern::ReadJson(const nlohmann::json& object)
{
    fill_ = {};
    if (!Symbol::ReadJson(object)) return false;
    PatternFill fill;
    const bool read = ReadJsonGuarded(
        [&] {
            return ReadIntegerKey(object, "fillType", fill.fillType) &&
                   ReadIntegerKey(object, "spaceType", fill.spaceType) &&
                   ReadIntegerKey(object, "horzMin", fill.horzMin) && ReadIntegerKey(object, "horzMax", fill.horzMax) &&
                   ReadIntegerKey(object, "vertMin", fill.vertMin) && ReadIntegerKey(object, "vertMax", fill.vertMax);
        },
        [this] { Clear(); });
    // `fill` may be partly filled when a key is missing or not an integer; it is then discarded.
    if (read) fill_ = fill;
    return read;
}

void Pattern::WriteJson(nlohmann::json& object) const
{
    if (!PrepareJsonObject(object)) return;
    object["fillType"] = fill_.fillType;
    object["spaceType"] = fill_.spaceType;
    object["horzMin"] = fill_.horzMin;
    object["horzMax"] = fill_.horzMax;
    object["vertMin"] = fill_.vertMin;
    object["vertMax"] = fill_.vertMax;
    // The base call prepares the same object a second time, so PrepareJsonObject must accept an
    // object that already holds keys and keep them.
    Symbol::WriteJson(object);
}

}  // namespace Tavrik
