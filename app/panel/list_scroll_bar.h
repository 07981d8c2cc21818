// The side panel's one scroll bar (view 13) beside the list of the active module: made on first
// use, attached to the list shown, marking the rows given. The list is narrowed to leave room
// for the bar only when its content is taller than the bar.
#pragma once

#include <cstdint>
#include <set>

namespace Tavrik {

class uiHost;
class uiList;

void AttachListScrollBar(uiHost& host, uiList& list, const std::set<std::uint32_t>& markedRows);
// Marks the rows on the bar, when there is one.
void MarkScrollBarRows(uiHost& host, const std::set<std::uint32_t>& markedRows);

}  // namespace Tavrik
