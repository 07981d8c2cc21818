// The built-in table from EPSG codes to PROJ.4 definitions that the shapefile import names its
// target projections by. It is generated at build time from PROJ's database for the codes 2000
// to 5999 and 20000 to 32766, with the program's own texts for EPSG 3395 and 3857.
#pragma once

#include <string>

namespace Tavrik {

// The two Mercator projections of the charts.
inline constexpr int kEpsgWorldMercator = 3395;
inline constexpr int kEpsgWebMercator = 3857;

// The definition of the code, or an empty text when the table does not hold it.
std::string EpsgToProj4(int code);

}  // namespace Tavrik
