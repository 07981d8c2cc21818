// Copying the layers of one auxiliary chart into another. A layer whose name the target lacks is
// added with the source's fields and geometry (no style, shown, no scale range). A layer whose
// name the target has either receives the source's rows (merge) or is added under a stamped
// name (rename). The target's stored extent grows to hold what came in.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace Tavrik {

class DataSource;

// The names of the source's layers, in registry order, that the target has byte for byte.
std::vector<std::string> ClashingLayers(DataSource& target, DataSource& source);

// "Depth_Point" stamped at `when` (local time): "Depth_240309143005_Point". A name without a
// piece on both sides of its last "_" keeps its whole trimmed text before the stamp.
std::string StampName(const std::string& name, std::time_t when);

// Asked once per source when a layer cannot be added: true goes on (without asking again), false
// leaves the rest of the source.
using ContinueAfterFailure = std::function<bool(const std::string& layerName)>;

// Copies every layer of `source` into `target`; `rename` picks the rename mode for clashing
// names. Then the target's stored extent, when it keeps one, becomes the union with its layers.
void ImportLayers(DataSource& target, DataSource& source, const std::vector<std::string>& clashes, bool rename,
                  const ContinueAfterFailure& askContinue);

}  // namespace Tavrik
