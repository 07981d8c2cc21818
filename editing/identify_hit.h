// The objects that an identify search found (IdentifyHit) and the rows of the identify result
// list made from them (IdentifyRow). Both are plain values: copies are deep, geometry included.
//
// Geometry and bounds are in world centimetres (hundredths of a Web-Mercator metre); texts that
// the user reads are UTF-16, attribute values as the cell stores them (UTF-8).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/geometry_buffer.h"
#include "core/int_geometry.h"
#include "editing/geometry_copy.h"
#include "store/hidden_object_table.h"

// Geometry kinds of a hit and a row.
inline constexpr std::uint8_t kIdentifyKindPoint = 1;
inline constexpr std::uint8_t kIdentifyKindLine = 2;
inline constexpr std::uint8_t kIdentifyKindArea = 3;
inline constexpr std::uint8_t kIdentifyKindNone = 255;
// The class code of soundings, whose hidden form is a list of single positions.
inline constexpr std::int32_t kSoundingClassCode = 129;

// An object's geometry as hits and rows carry it. Every row of an object holds the object's
// geometry, and a single area can have hundreds of thousands of points: copies share one buffer,
// and a copy that is changed gets its own buffer first, so every copy behaves as a deep copy.
class IdentifyGeometry {
public:
    const Tavrik::GeometryI& Get() const noexcept { return shared_ ? *shared_ : Empty(); }
    // The buffer to change, no longer shared with any other copy.
    Tavrik::GeometryI& Edit();

private:
    static const Tavrik::GeometryI& Empty() noexcept;

    std::shared_ptr<Tavrik::GeometryI> shared_;
};

struct IdentifyHit {
    // Also forgets the selected hit (g_identifySelectedHit -1): a new hit belongs to a new search.
    IdentifyHit();

    std::uint8_t kind = kIdentifyKindNone;  // 1 point, 2 line, 3 area
    Tavrik::IntRect bounds;                  // zero when unknown
    std::u16string className;                // the class's Chinese name, empty when none
    std::map<std::u16string, std::string> attributes;  // Chinese attribute name -> value (UTF-8)
    std::int32_t index = -1;                 // position in the hit list
    std::string dataset;                     // cell or chart name (UTF-8)
    std::int32_t classCode = -1;
    IdentifyGeometry geometry;
    Tavrik::FeatureKey key;
    std::uint8_t flag = 0;  // carried along, read by nobody here
};

struct IdentifyRow {
    std::u16string text;  // object row: class name; attribute row: attribute name
    std::uint8_t kind = kIdentifyKindNone;
    std::uint8_t objectRow = 0;  // 1 heads an object, 0 an attribute
    std::u16string value;        // attribute rows only
    IdentifyGeometry geometry;
    std::uint8_t hidden = 0;  // recorded in global.ftb
    std::int32_t rowIndex = 0;
    std::int32_t hitIndex = 0;  // not below the hit count: a hidden object the search did not return
    std::int32_t classCode = -1;
    Tavrik::FeatureKey key;
};

// The hit index of the row selected last; -1 none. The selection highlight reads it.
extern std::int32_t g_identifySelectedHit;
