// The side panel's views in the chart window's host: the command bar, the module tabs, the tool
// bar, the placeholder of an empty list and the chart list, placed by the panel's millimetres.
// The overlay lists and the read-out are added by their owners.
#pragma once

namespace Tavrik {

class uiHost;

// Adds the views to the host's root group in paint order; the command bar's first button reads
// "结束编辑" when `editMode`, else "开始编辑". Lays nothing out.
void BuildSidePanel(uiHost& host, bool editMode);

// Fits the command bar and the tabs to their texts again and wraps the tools into the tabs' width:
// after the display's pixel size changed.
void RefitPanel(uiHost& host);

}  // namespace Tavrik
