// The display-scale range of charts and of auxiliary-chart layers: the range in which they are
// drawn, from the minimum scale (the largest denominator) down to the maximum scale (the
// smallest). 0 means no limit on that side.
//
// Both writers ask the workspace first and change nothing when it refuses, so every change is
// synchronised; both run with the render thread paused.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class WorkspaceSession;

namespace Tavrik {

class ChartLibrary;

// A range is valid unless the minimum scale's denominator is below the maximum's (compared
// unsigned, so a minimum of 0 with any maximum above 0 is refused).
bool IsScaleRangeValid(std::uint32_t minimum, std::uint32_t maximum) noexcept;

// Gives the named charts' catalogue entries the range and saves the catalogue; names without an
// entry are skipped. False when the session refused or the catalogue could not be saved (the
// library is then back to the file).
bool ApplyChartScaleRange(ChartLibrary& library, WorkspaceSession& session, const std::set<std::string>& names,
                          std::uint32_t minimum, std::uint32_t maximum);

// Gives the named layers of the auxiliary chart `<data folder><dataset>.ode` the range, each
// layer's two values in one transaction. One flag per layer name: whether that layer changed.
// Nothing changes when the session refuses to record the store as changed or it does not open.
std::vector<bool> ApplyLayerScaleRange(ChartLibrary& library, WorkspaceSession& session, const std::string& dataset,
                                       const std::vector<std::string>& layers, std::uint32_t minimum,
                                       std::uint32_t maximum);

}  // namespace Tavrik
