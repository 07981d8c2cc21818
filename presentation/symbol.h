// Named vector drawings of the presentation library: point symbols, complex line styles and
// area patterns. Each is a list of strokes placed around a pivot (the point of its coordinates
// that goes to the position being drawn). A symbol owns its strokes.
//
// Record form inside a container item (little-endian, strings as uint16 length + bytes):
//   name, int16 pivot x, int16 pivot y, uint16 stroke count, then per stroke a kind byte
//   (1 path, 2 symbol call) and its body; a pattern adds uint8 fill type, uint8 space type and
//   int16 horzMin, horzMax, vertMin, vertMax.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "presentation/stroke.h"

namespace Tavrik {

class Symbol {
public:
    Symbol() = default;
    virtual ~Symbol() = default;
    Symbol(const Symbol&) = delete;
    Symbol& operator=(const Symbol&) = delete;

    const std::string& Name() const noexcept { return name_; }
    std::int16_t PivotX() const noexcept { return pivotX_; }
    std::int16_t PivotY() const noexcept { return pivotY_; }
    const StrokeList& Strokes() const noexcept { return strokes_; }

    void SetName(std::string name) { name_ = std::move(name); }
    void SetPivot(std::int16_t x, std::int16_t y) noexcept
    {
        pivotX_ = x;
        pivotY_ = y;
    }
    // Appends a stroke; the symbol owns it from then on. False (the stroke is dropped) for a
    // null stroke or when the symbol already holds as many strokes as a record can count.
    bool AddStroke(std::unique_ptr<Stroke> stroke);

    virtual void Clear();
    // Parses one record from data[position, size) and advances `position`. False, with the
    // symbol cleared, when a field runs past `size`, a stroke kind is not 1 or 2, or the record
    // has more strokes than its count field can hold.
    virtual bool ReadBinary(const std::uint8_t* data, std::size_t size, std::size_t& position);
    virtual void WriteBinary(std::vector<std::uint8_t>& bytes) const;
    // The JSON object form: "name", "pivot" ("x,y") and "strokes".
    virtual bool ReadJson(const nlohmann::json& object);
    virtual void WriteJson(nlohmann::json& object) const;

private:
    bool ReadJsonFields(const nlohmann::json& object);

    std::string name_;
    std::int16_t pivotX_ = 0;
    std::int16_t pivotY_ = 0;
    StrokeList strokes_;
};

// A complex line style: strokes repeated along a line, the pivot on the line.
class Linestyle final : public Symbol {};

// How a pattern tiles an area: fill type 0 staggered, 1 linear; space type 0 constant, 1 scaled;
// minimum and maximum distances between tiles in 0.01 mm.
struct PatternFill {
    std::uint8_t fillType = 0;
    std::uint8_t spaceType = 0;
    std::int16_t horzMin = 0;
    std::int16_t horzMax = 0;
    std::int16_t vertMin = 0;
    std::int16_t vertMax = 0;

    bool operator==(const PatternFill&) const = default;
};

// An area pattern: a tile drawing and the way it repeats.
class Pattern final : public Symbol {
public:
    const PatternFill& Fill() const noexcept { return fill_; }
    void SetFill(const PatternFill& fill) noexcept { fill_ = fill; }

    void Clear() override;
    bool ReadBinary(const std::uint8_t* data, std::size_t size, std::size_t& position) override;
    void WriteBinary(std::vector<std::uint8_t>& bytes) const override;
    // The symbol keys plus the JSON integers "fillType", "spaceType", "horzMin", "horzMax",
    // "vertMin" and "vertMax".
    bool ReadJson(const nlohmann::json& object) override;
    void WriteJson(nlohmann::json& object) const override;

private:
    PatternFill fill_;
};

}  // namespace Tavrik
