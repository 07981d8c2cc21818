/*
 * Thins soundings in one pass by hashing each point to a text key for its grid cell, and finds the
 * leading piece of a layer name from which the thinned layer is named.
 */
#include "auxdata/point_thinning.h"

#include <cmath>

namespace Tavrik {

namespace {

// The characters trimmed from the pieces of a name.
constexpr char kBlanks[] = " \t\n\v\f\r";
// The piece of a base name made only of "_" and blanks.
constexpr char kUnnamedPiece[] = "Points";

}  // namespace

std::string ThinningCellKey(double x, double y, double minX, double minY, double cellSize)
{
    // `cellSize` must be greater than 0. With minX 0 and cells of 100 metres, x = 0 falls in
    // column 0, x = 100 in column 1 and x = 100.5 in column 2.
    const auto column = static_cast<std::int64_t>(std::ceil((x - minX) / cellSize));
    const auto row = static_cast<std::int64_t>(std::ceil((y - minY) / cellSize));
    std::string key = std::to_string(column);
    key += '_';
    key += std::to_string(row);
    return key;
}

void ThinningGrid(const std::vector<DepthPoint>& points, ThinningCells& cells, const double extent[4],
                  double cellSize)
{
    cells.reserve(points.size());
    for (const DepthPoint& point : points) {
        // try_emplace stores the point only for a new key and otherwise returns the sounding
        // already kept. The strict comparison below leaves the first of equal depths in place.
        auto [kept, inserted] = cells.try_emplace(ThinningCellKey(point.x, point.y, extent[0], extent[1], cellSize), point);
        if (!inserted && kept->second.depth > point.depth) kept->second = point;
    }
}

std::string FirstNamePiece(const std::string& baseName)
{
    std::size_t start = 0;
    while (start <= baseName.size()) {
        // Without a further "_" the piece runs to the end of the name, and `start` then passes the
        // size and ends the loop. Blank pieces are skipped, so "_ Depth _x" gives "Depth".
        const std::size_t end = std::min(baseName.find('_', start), baseName.size());
        const std::string piece = baseName.substr(start, end - start);
        const std::size_t first = piece.find_first_not_of(kBlanks);
        if (first != std::string::npos) return piece.substr(first, piece.find_last_not_of(kBlanks) - first + 1);
        start = end + 1;
    }
    return kUnnamedPiece;
}

}  // namespace Tavrik
