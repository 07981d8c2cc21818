// The pictures of the stand-in tile service: land, sea and coastline of Natural Earth's land
// polygons (world-atlas TopoJSON), drawn into 256-pixel spherical-Mercator tiles in a road-map
// style or a darker satellite-like one, optionally in GCJ-02 coordinates (every coastline point
// moved by the offset, as the real services publish their maps of China).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/world_atlas/topology.h"

namespace Tavrik::Standin {

enum class TileStyle { RoadMap, Satellite };

class WorldTiles {
public:
    // Reads the "land" object of a world-atlas TopoJSON file; false when it cannot be read.
    bool Load(const std::string& path);
    bool Loaded() const noexcept { return !plain_.empty(); }

    using Point = WorldAtlas::Point;
    // The land rings as read, in degrees (longitude, latitude): what a chart drawn from the same
    // data shows.
    const std::vector<std::vector<Point>>& RingsInDegrees() const noexcept { return degrees_; }

    // The PNG bytes of a tile; empty for a tile outside the zoom's grid.
    std::vector<std::uint8_t> DrawTile(TileStyle style, bool gcj, int zoom, std::uint32_t x, std::uint32_t y) const;

    // One polygon in spherical Mercator metres: its rings and their bounding box.
    struct Polygon {
        std::vector<std::vector<Point>> rings;
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
    };

private:
    std::vector<Polygon> plain_;
    std::vector<Polygon> shifted_;
    std::vector<std::vector<Point>> degrees_;
};

}  // namespace Tavrik::Standin
