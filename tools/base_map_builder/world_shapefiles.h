// Natural Earth's features as shapefiles in longitude and latitude, the form the program's
// shapefile import reads: the base-map builder stores the world through that import rather than
// through a second writer of feature stores.
#pragma once

#include <string>
#include <vector>

#include "tools/world_atlas/topology.h"

namespace Tavrik::BaseMap {

// One polygon record per polygon of the features (its rings as parts) with its feature's name in
// the text field "NAME" of a UTF-8 table: a record per island rather than per country or
// continent keeps each row's box small for the store's spatial index. False when a file cannot
// be written.
bool WriteAreaShapefile(const std::string& path, const std::vector<WorldAtlas::Feature>& features);
// One line record per ring of the features: their outlines.
bool WriteOutlineShapefile(const std::string& path, const std::vector<WorldAtlas::Feature>& features);

}  // namespace Tavrik::BaseMap
