// The layers of an auxiliary chart as its manager lists them and the commands change them. Every
// layer's registry name is a base name and a geometry suffix ("_Point", "_Line", "_Area"); the
// list shows the base name with the geometry text "点", "线" or "面", and a row turns back into
// its layer by adding the suffix again.
//
// The commands work on an open store; the caller runs them with the render thread paused and the
// chart library's auxiliary sources closed, and marks the store changed in the workspace before
// it calls them.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class WorkspaceSession;
struct MercatorProjection;

namespace Tavrik {

class DataSource;
class PresentationLibrary;

// One row of the auxiliary-chart lists. In the manager: a layer, ids 1, 2, 3 … in list order;
// in the import list: a chart, ids 0, 1, 2 …. Names are UTF-8. Id −1 is never selected.
struct DatasetRecord {
    std::int32_t id = 0;
    std::string name;
    std::string geometry;  // "点", "线", "面"; empty in the import list
    std::int32_t minScale = 0;
    std::int32_t maxScale = 0;
    bool hidden = false;
};

inline constexpr char kPointText[] = "点";
inline constexpr char kLineText[] = "线";
inline constexpr char kAreaText[] = "面";

// The text without leading and trailing blanks, tabs and line ends.
std::string TrimmedName(const std::string& text);
// The registry name up to its last "_", trimmed; a name without "_" is its own base name.
std::string LayerBaseName(const std::string& registryName);
// The base name followed by the suffix of the geometry text; empty for any other text.
std::string LayerNameOf(const std::string& baseName, const std::string& geometry);
inline std::string LayerNameOf(const DatasetRecord& row) { return LayerNameOf(row.name, row.geometry); }

// The non-empty point, line and area layers, in that order of types and each in registry order,
// with out-of-date statistics refreshed first.
std::vector<DatasetRecord> ListDatasetLayers(DataSource& store);

// "<data folder><name>.ode".
std::string AuxiliaryStorePath(const WorkspaceSession& session, const std::string& name);
// "打开<name>失败！".
std::string OpenFailedText(const std::string& name);
// Marks "<name>.ode" changed; empty on success, else the message that asks the user to restore.
std::string MarkStoreChanged(WorkspaceSession& session, const std::string& name);

// Drops the layer; true also when the store has no layer of that name.
bool DeleteNamedLayer(DataSource& store, const std::string& layerName);

// Merges the layers into the first under `newName` in one transaction: the first is renamed,
// the rows of the others are appended to it and they are dropped. Layers after the first that
// are missing are passed over. False, with the store as it was, when the first is missing, the
// rename is refused or a copy fails.
bool MergeNamedLayers(DataSource& store, const std::vector<std::string>& layerNames, const std::string& newName);

// Writes `hide` into the selected rows' layers and their rows. Empty on success, else
// "设置辅助层<base name>可见性失败！" of the last row that failed (its row keeps its flag).
std::string SetRowsHidden(DataSource& store, std::vector<DatasetRecord>& rows, const std::set<std::int32_t>& selected,
                          bool hide);

// Writes the scale range into the selected rows' layers and their rows; false when a layer
// refused it.
bool SetRowsScaleRange(DataSource& store, std::vector<DatasetRecord>& rows, const std::set<std::int32_t>& selected,
                       std::int32_t minScale, std::int32_t maxScale);

// Makes the point layer a layer of soundings: every "Depth" becomes its absolute value (NULL
// becomes 0) in one transaction, and the style is one depth-point instruction on "Depth". False
// when the layer is missing or a step failed.
bool ConvertToDepthPoints(DataSource& store, const std::string& layerName, const PresentationLibrary* library);

// Moves every row of every geometry layer by `offsetX` metres of easting and `offsetY` metres
// northward on the ground (auxdata/layer_offset.h), each layer in one transaction, and writes the
// union of the layers' new extents as the store extent. False when a layer or the extent could
// not be written; layers written before stay moved.
bool OffsetStoreLayers(DataSource& store, double offsetX, double offsetY, const MercatorProjection& projection);

}  // namespace Tavrik
