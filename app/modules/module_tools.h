// What the side-panel modules do alike: show their tools in the tool list, wrapped into the
// width of the module tabs, with the module's click handler; tell the user over the chart
// window; redraw the chart; pick the one record a move command works on.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Tavrik {

class OverlaySelection;
class uiHost;

void ShowModuleTools(uiHost& host, const std::vector<std::u16string>& captions,
                     std::function<void(std::int32_t)> onTool);

// Shows `text` in a message box over the chart window.
void TellOverChart(const std::string& text);
// Has the chart window draw its chart again.
void InvalidateChartView();
// The id that moving up or down works on: the one selected record. Empty (after telling the
// user) when nothing or more than one record is selected.
std::optional<std::int32_t> OneRecordToMove(const OverlaySelection& selection);

}  // namespace Tavrik
