// global.smc: "SMC", a 0 byte, the int32 version, the int32 count, then per entry the int32
// class code, the int32 value and the primitive byte, in key order.
#include "store/object_scale_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/byte_buffer.h"
#include "core/mercator_projection.h"
#include "core/rounding.h"
#include "store/data_file.h"
#include "store/oec_file.h"

namespace Tavrik {
namespace {

// The magic, the 0 byte and the version; the count is taken separately.
constexpr std::size_t kHeadBytes = 8;
constexpr std::size_t kEntryBytes = 9;
constexpr char kMagic[3] = {'S', 'M', 'C'};
// Near the equator the scale factor is exactly 1.
constexpr double kEquatorY = 1e-6;
constexpr double kEquatorLatitude = 1e-10;
constexpr double kRadiansPerDegree = 0.017453292519943295;

}  // namespace

bool ObjectScaleTable::Load(const std::string& path) { return LoadBytes(ReadDataFile(path)); }

// Clears the table before any check, so a refused file leaves it empty. When a key occurs twice,
// the later entry wins.
bool ObjectScaleTable::LoadBytes(const std::vector<std::uint8_t>& bytes)
{
    values.clear();
    ByteCursor cursor(bytes.data(), bytes.size());
    const std::uint8_t* head = nullptr;
    std::int32_t count = 0;
    if (!cursor.Take(kHeadBytes, head) || std::memcmp(head, kMagic, sizeof kMagic) != 0 || !cursor.TakeInt32(count))
        return false;
    // A count the remaining bytes cannot hold is a damaged (or cut) file.
    if (count < 0 || static_cast<std::size_t>(count) > cursor.Remaining() / kEntryBytes) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = nullptr;
        // The result needs no check, since the count was held against the remaining bytes: 20
        // bytes left allow at most 20 / 9 = 2 entries.
        cursor.Take(kEntryBytes, entry);
        values[{LoadLE<std::int32_t>(entry), entry[8]}] = LoadLE<std::int32_t>(entry + 4);
    }
    return true;
}

std::vector<std::uint8_t> ObjectScaleTable::Bytes() const
{
    std::vector<std::uint8_t> bytes(kMagic, kMagic + sizeof kMagic);
    bytes.push_back(0);
    AppendLE(bytes, kVersion);
    // AppendLE writes as many bytes as its argument's type has, so without the cast the count
    // could take 8 bytes instead of 4.
    AppendLE(bytes, static_cast<std::int32_t>(values.size()));
    for (const auto& [key, value] : values) {
        AppendLE(bytes, key.first);
        AppendLE(bytes, value);
        bytes.push_back(key.second);
    }
    return bytes;
}

bool ObjectScaleTable::Save(const std::string& path) const { return ReplaceDataFile(path, Bytes()); }

// Works out one factor for the whole cell from the centre of its extent. Descriptors whose class
// and primitive are not in the table keep their own scale.
void ObjectScaleTable::ApplyToCell(OECFile& cell, const MercatorProjection& projection) const
{
    if (values.empty()) return;
    const auto& extent = cell.Header().extent;
    const double cx = (extent[0] + extent[2]) / 2;
    const double cy = (extent[1] + extent[3]) / 2;
    double factor = 1.0;
    double longitude = 0;
    double latitude = 0;
    if (std::fabs(cy) > kEquatorY) projection.Inverse(cx, cy, longitude, latitude);
    if (std::fabs(cy) > kEquatorY && std::fabs(latitude) > kEquatorLatitude) {
        const double limit = MercatorProjection::kLatitudeLimit;
        const double phi = std::clamp(latitude, -limit, limit) * kRadiansPerDegree;
        const double sine = std::sin(phi);
        // The scale factor of the ellipsoidal Mercator projection. At latitude 60 with e2 = 0 it
        // is 0.5, so a value of 100000 becomes 50000.
        factor = std::cos(phi) / std::sqrt(1 - projection.e2 * sine * sine);
    }
    for (OecDescriptor& descriptor : cell.Descriptors()) {
        const auto found = values.find({descriptor.classCode, descriptor.prim});
        if (found == values.end()) continue;
        const std::int32_t value = found->second;
        // Computed from the table's value, not from the descriptor's present one, so applying the
        // table twice does not scale twice. Zero and negative values are markers and pass
        // unscaled.
        descriptor.scamin = value > 0 ? RoundHalfAway(value * factor) : value;
    }
}

}  // namespace Tavrik
