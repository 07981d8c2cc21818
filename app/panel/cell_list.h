// The chart module's list of the workspace's charts: one row per chart with its number, name,
// compilation scale and display scale range, and the user's checks.
//
// The model's rows are rebuilt from the catalogue and the workspace by Refresh; the checks are
// kept by chart name (ChartSelection), so a rebuild that moves, adds or drops rows never moves a
// check onto another chart. Row indexes of the checks are derived on demand.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/panel/panel_style.h"
#include "app/panel/row_pool_model.h"
#include "cloud/chart_list_rows.h"
#include "cloud/chart_selection.h"

class WorkspaceSession;

namespace Tavrik {

class ChartLibrary;
class CCellList;
class uiHost;

class CCellModel : public RowPoolModel {
public:
    explicit CCellModel(CCellList& list) : list_(list) {}

    // Rebuilds the rows and drops the checks of charts that are no longer listed.
    void Refresh(const ChartLibrary& library, const WorkspaceSession& session);
    bool IsSelected(std::int32_t index) const;
    // The rows of the checked charts, ascending.
    std::set<std::uint32_t> SelectedRows() const { return selection.Rows(rows); }

    std::int32_t RowCount() override { return static_cast<std::int32_t>(rows.size()); }
    void RowSize(std::uint32_t index, float* width, float* height) override;

    std::vector<ChartListRow> rows;
    ChartSelection selection;

private:
    void PaintRow(std::uint32_t index, uiView& cell, Canvas& canvas) override;
    void TapRow(std::uint32_t index) override;
    std::string RowKey(std::uint32_t index, const uiView& cell) override;

    CCellList& list_;
};

class CCellList : public uiList {
public:
    CCellList();
    ~CCellList() override;

    CCellModel& Model() noexcept { return model_; }

    std::function<void(std::int32_t)> onRowTap;
    Rgba textColor = kPanelWhite;
    Rgba backgroundColor = kListBackground;
    Rgba hoverColor = kHoverTeal;
    Rgba selectedColor = kSelectedBlue;
    Rgba lineColor = kListLine;

    // A row is this high.
    static constexpr float kRowHeightMm = 8.0f;

private:
    CCellModel model_;
};

// The checks of the chart list in the panel of `panelHost`; null while the list is not there.
const ChartSelection* CheckedCharts(uiHost& panelHost);

}  // namespace Tavrik
