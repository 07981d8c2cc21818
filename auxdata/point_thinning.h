// Point thinning: a square grid over an auxiliary chart keeps in every cell the shallowest
// sounding, so a dense layer of soundings can be shown thinned at small scales.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Tavrik {

// One sounding read for thinning: coordinates in Web-Mercator metres.
struct DepthPoint {
    std::int32_t id = 0;
    double x = 0.0;
    double y = 0.0;
    double depth = 0.0;
};

// Cell key ("column_row") to the sounding kept for that cell.
using ThinningCells = std::unordered_map<std::string, DepthPoint>;

// The key of the cell that holds (x, y) in a grid of `cellSize` metres whose origin is
// (minX, minY): column and row are the ceilings of the distances in cells, so a point on a grid
// line belongs to the cell below or left of it.
std::string ThinningCellKey(double x, double y, double minX, double minY, double cellSize);

// Buckets `points` (in the order read) into the grid whose origin is the extent's lower-left
// corner (minX, minY, maxX, maxY in metres) and keeps the shallowest of each cell; of equally
// shallow soundings the first read stays.
void ThinningGrid(const std::vector<DepthPoint>& points, ThinningCells& cells, const double extent[4],
                  double cellSize);

// The name of the thinned layer made from the layer with base name `baseName`: its first piece
// before "_" (trimmed), ".", the first number from 1 up that `taken` refuses, and "_Point". A base
// name without a piece stands as "Points".
template <typename Taken>
std::string NewThinnedLayerName(const std::string& baseName, Taken taken);

std::string FirstNamePiece(const std::string& baseName);

template <typename Taken>
std::string NewThinnedLayerName(const std::string& baseName, Taken taken)
{
    const std::string piece = FirstNamePiece(baseName);
    for (std::int64_t n = 1;; ++n) {
        std::string name = piece + "." + std::to_string(n) + "_Point";
        if (!taken(name)) return name;
    }
}

}  // namespace Tavrik
