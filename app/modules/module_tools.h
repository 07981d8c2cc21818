// What the side-panel modules do alike: show their tools in the tool list, wrapped into the
// width of the module tabs, with the module's click handler; tell the user over the chart
// window; redraw the chart; pick the one record a move command works on.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/int_geometry.h"

namespace Tavrik {

class OverlaySelection;
class uiHost;

void ShowModuleTools(uiHost& host, const std::vector<std::u16string>& captions,
                     std::function<void(std::int32_t)> onTool);

// Shows `text` in a message box over the chart window.
void TellOverChart(const std::string& text);
// Asks `question` over the chart window; true on yes.
bool AskOverChart(const std::string& question);
// Has the chart window draw its chart again.
void InvalidateChartView();
// Puts record `id` under edit, neither appending nor moving, with its stored vertices (hundredths
// of a metre) in metres and no vertex selected.
void LoadEditState(std::int32_t id, std::uint8_t kind, const std::vector<IntPoint>& vertices);

// The id that moving up or down works on: the one selected record. Empty (after telling the
// user) when nothing or more than one record is selected.
std::optional<std::int32_t> OneRecordToMove(const OverlaySelection& selection);

}  // namespace Tavrik
