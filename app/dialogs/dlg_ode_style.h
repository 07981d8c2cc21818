// The auxiliary-chart manager ("辅助图管理"): the layers of one auxiliary chart in a dataset list
// and the commands on the selected layers (style, delete, merge, depth points, rename, import of
// other auxiliary charts, display-scale range, hide or show, point thinning, overall offset).
//
// Every command that changes the store runs as a layer job: inside UpdateAndRedrawAll, with the
// chart library's auxiliary sources closed, and with "<name>.ode" marked changed in the workspace
// before anything is written; a command whose change alters the chart's extent registers the
// chart again in the catalogue. A modeless tool window, kept by the chart module and shown again
// for the chart chosen in its list.
#pragma once

#include <functional>
#include <string>

#include "app/dialogs/dataset_list.h"
#include "platform/widgets/dialog_base.h"

namespace Tavrik {

class CDlgScaleRange;
class DataSource;

class CDlgOdeStyle : public DialogBase {
public:
    enum ControlId : int {
        kStyle = 1,
        kClose = 2,
        kDelete = 3,
        kMerge = 4,
        kDepthPoints = 5,
        kRename = 6,
        kThinPoints = 7,
        kOffset = 8,
        kImport = 1065,
        kXEdit = 1068,
        kYEdit = 1069,
        kDisplayScale = 1086,
        kListHost = 1109,
        kHide = 1114,
    };

    explicit CDlgOdeStyle(const std::string& name, QWidget* parent = nullptr);

    // Shows the chart of that name (UTF-8, without ".ode"); an empty name empties the list. A name
    // whose store is missing is reported and leaves the rows.
    void LoadDataset(const std::string& name);
    // Refills the rows from the store; false, after telling the user, when it cannot be opened.
    bool LoadLayers();
    // The geometry text all selected rows share; empty for none or for mixed geometries.
    std::string SelectedGeometry() const;

    void OnStyle();
    void OnDelete();
    void OnMerge();
    void OnDepthPoints();
    void OnRename();
    void OnImport();
    void OnDisplayScale();
    void OnHide();
    void OnThinPoints();
    void OnOffset();

    CDatasetModel& Model() { return view_->List()->Model(); }
    CDatasetView* View() noexcept { return view_; }
    const std::string& DatasetName() const noexcept { return datasetName_; }
    CDlgScaleRange* ScaleRangeDialog() noexcept { return scaleRange_; }

    bool shown = false;
    double offsetX = 0.0;
    double offsetY = 0.0;

protected:
    void DoDataExchange(DataExchange& exchange) override;
    bool OnInitDialog() override;
    void OnCancel() override;
    void OnShowWindow(bool show) override;

private:
    using StoreChange = std::function<std::string(DataSource& store)>;
    // When the store is marked changed: before the change (which may then change part of what
    // it was asked), or with a change that is all or nothing, which is undone when it fails or
    // when the mark is refused, and then leaves the file unmarked and the chart as registered.
    enum class Marking { kBeforeChange, kWithWholeChange };

    void OnLayerClicked(std::int32_t index);
    // The layer job: closes the sources, opens the store (reporting when it cannot), marks it
    // changed, runs `change` and, with `reregister`, registers the chart again. The result text:
    // empty, the change's failure, or the registration's.
    std::string RunLayerJob(const StoreChange& change, bool reregister, Marking marking = Marking::kBeforeChange);
    // Shows a non-empty result text.
    void Report(const std::string& result, bool asError = false);
    void Reload();

    std::string datasetName_;
    CDatasetView* view_ = nullptr;
    CDlgScaleRange* scaleRange_ = nullptr;
};

}  // namespace Tavrik
