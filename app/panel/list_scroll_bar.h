// The side panel's one scroll bar (view 13) beside the list of the active module: made on first
// use, attached to the list shown, marking the rows given. Only while the list's content is
// taller than the bar is the bar shown and hit, and the list narrowed to leave room for it.
#pragma once

#include <cstdint>
#include <set>

namespace Tavrik {

class uiHost;
class uiList;

void AttachListScrollBar(uiHost& host, uiList& list, const std::set<std::uint32_t>& markedRows);
// Shows or leaves out the bar, and sizes its list, when the bar's length and the rows' length
// now call for the other; nothing (no layout) when they agree. The panel's layout, a window's
// size and the rows change them in many ways, so the chart window checks on every tick.
void FitScrollBarToList(uiHost& host);
// Marks the rows on the bar, when there is one.
void MarkScrollBarRows(uiHost& host, const std::set<std::uint32_t>& markedRows);

}  // namespace Tavrik
