// Shapefiles written with shapelib; every record carries its parts' starts and the vertices of
// all its parts in one run, as the format has them.
#include "tools/base_map_builder/world_shapefiles.h"

#include <vector>

#include "auxdata/shapelib_handles.h"

namespace Tavrik::BaseMap {
namespace {

// Long enough for every country name of Natural Earth ("Bosnia and Herz." ... in UTF-8).
constexpr int kNameWidth = 80;

// The rings as the parts of one record of `type`.
bool WriteRecord(SHPInfo* file, int type, const std::vector<const WorldAtlas::Ring*>& rings)
{
    std::vector<int> starts;
    std::vector<double> xs, ys;
    for (const WorldAtlas::Ring* ring : rings) {
        starts.push_back(static_cast<int>(xs.size()));
        for (const WorldAtlas::Point& p : *ring) {
            xs.push_back(p.x);
            ys.push_back(p.y);
        }
    }
    const Shape shape(
        SHPCreateObject(type, -1, static_cast<int>(starts.size()), starts.data(), nullptr, static_cast<int>(xs.size()),
                        xs.data(), ys.data(), nullptr, nullptr));
    return shape && SHPWriteObject(file, -1, shape.get()) >= 0;
}

}  // namespace

bool WriteAreaShapefile(const std::string& path, const std::vector<WorldAtlas::Feature>& features)
{
    const ShapeFile shapes(SHPCreate(path.c_str(), SHPT_POLYGON));
    const AttributeTable table(DBFCreateEx(path.c_str(), "UTF-8"));
    if (!shapes || !table || DBFAddField(table.get(), "NAME", FTString, kNameWidth, 0) < 0) return false;
    int record = 0;
    for (const WorldAtlas::Feature& feature : features) {
        for (const WorldAtlas::Polygon& polygon : feature.polygons) {
            std::vector<const WorldAtlas::Ring*> rings;
            for (const WorldAtlas::Ring& ring : polygon.rings) rings.push_back(&ring);
            if (rings.empty()) continue;
            if (!WriteRecord(shapes.get(), SHPT_POLYGON, rings) ||
                !DBFWriteStringAttribute(table.get(), record, 0, feature.name.c_str()))
                return false;
            ++record;
        }
    }
    return true;
}

bool WriteOutlineShapefile(const std::string& path, const std::vector<WorldAtlas::Feature>& features)
{
    const ShapeFile shapes(SHPCreate(path.c_str(), SHPT_ARC));
    if (!shapes) return false;
    for (const WorldAtlas::Feature& feature : features) {
        for (const WorldAtlas::Polygon& polygon : feature.polygons) {
            for (const WorldAtlas::Ring& ring : polygon.rings) {
                if (!WriteRecord(shapes.get(), SHPT_ARC, {&ring})) return false;
            }
        }
    }
    return true;
}

}  // namespace Tavrik::BaseMap
