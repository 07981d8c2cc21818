// The side panel's views in the chart window's host: the command bar, the module tabs, the tool
// bar, the placeholder of an empty list and the chart list, placed by the panel's millimetres.
// The overlay lists and the read-out are added by their owners.
#pragma once

#include <memory>

namespace Tavrik {

class uiHost;
class uiList;

// Adds the views to the host's root group in paint order; the command bar's first button reads
// "结束编辑" when `editMode`, else "开始编辑". Lays nothing out.
void BuildSidePanel(uiHost& host, bool editMode);

// Adds an overlay list (corrections, routes, notices) under `id` where the chart list stands,
// hidden until its module shows it. It stays in the panel while other modules are active: its
// layer draws the overlay all the time.
void AddOverlayList(uiHost& host, unsigned id, std::unique_ptr<uiList> list);

// Fits the command bar and the tabs to their texts again and wraps the tools into the tabs' width:
// after the display's pixel size changed.
void RefitPanel(uiHost& host);

}  // namespace Tavrik
