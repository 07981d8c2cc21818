// The layers of an auxiliary chart as its manager lists them and the commands change them. The
// layers the program makes are named by a base name and a geometry suffix ("_Point", "_Line",
// "_Area"); the list shows the base name with the geometry text "点", "线" or "面". A shapefile's
// layer is named after its chart alone and is shown whole. Each row keeps the registry name of
// its layer, by which every command finds it; a layer the program renames or merges gets the
// suffix of its geometry.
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
    std::string name{};      // shown: the layer's base name, or the chart's name
    std::string geometry{};  // "点", "线", "面"; empty in the import list
    std::int32_t minScale = 0;
    std::int32_t maxScale = 0;
    bool hidden = false;
    std::string layerName{};  // the layer's registry name; empty in the import list
};

inline constexpr char kPointText[] = "点";
inline constexpr char kLineText[] = "线";
inline constexpr char kAreaText[] = "面";

// The text without leading and trailing blanks, tabs and line ends.
std::string TrimmedName(const std::string& text);
// The name a layer is listed under: its registry name without the suffix of its own geometry
// type (compared without regard to ASCII case), trimmed. A name that does not end in that suffix
// (a shapefile's layer, named after its chart) is listed whole.
std::string LayerBaseName(const std::string& registryName, std::uint8_t layerType);
// The base name followed by the suffix of the geometry text; empty for any other text.
std::string LayerNameOf(const std::string& baseName, const std::string& geometry);
// "找不到辅助图层<name>！": a row whose layer the store no longer has.
std::string MissingLayerText(const std::string& shownName);

// The non-empty point, line and area layers, in that order of types and each in registry order,
// with out-of-date statistics refreshed first.
std::vector<DatasetRecord> ListDatasetLayers(DataSource& store);

// "<data folder><name>.ode".
std::string AuxiliaryStorePath(const WorkspaceSession& session, const std::string& name);
// "打开<name>失败！".
std::string OpenFailedText(const std::string& name);
// Marks "<name>.ode" changed; empty on success, else the message that asks the user to restore.
std::string MarkStoreChanged(WorkspaceSession& session, const std::string& name);

// Drops the row's layer. Empty on success, else the message that says why it stayed.
std::string DeleteRowLayer(DataSource& store, const DatasetRecord& row);

// Renames the row's layer to `newBaseName` as given, with the suffix of the row's geometry: an
// empty base name leaves the suffix alone ("_Line"), which the list then shows whole. False when
// the layer is missing or the store refuses the name (the present one, another layer's).
bool RenameRowLayer(DataSource& store, const DatasetRecord& row, const std::string& newBaseName);

// Merges the layers into the first, renamed `newLayerName`, in one transaction: the rows of the
// others are appended to it and they are dropped. Layers after the first that are missing are
// passed over. False, with the store as it was, when the first is missing, the rename is refused
// or a copy fails.
bool MergeNamedLayers(DataSource& store, const std::vector<std::string>& layerNames, const std::string& newLayerName);

// Writes `hide` into the selected rows' layers and their rows. Empty on success, else the
// message of the last row that failed, "设置辅助层<base name>可见性失败！" or the missing layer's
// (its row keeps its flag).
std::string SetRowsHidden(DataSource& store, std::vector<DatasetRecord>& rows, const std::set<std::int32_t>& selected,
                          bool hide);

// Writes the scale range into the selected rows' layers and their rows. Empty on success, else
// the message of the last row that failed, "设置辅助层<base name>显示比例失败！" or the missing
// layer's (its row keeps its range).
std::string SetRowsScaleRange(DataSource& store, std::vector<DatasetRecord>& rows,
                              const std::set<std::int32_t>& selected, std::int32_t minScale, std::int32_t maxScale);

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
