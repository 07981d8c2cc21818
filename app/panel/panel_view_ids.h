// The ids of the side panel's views in the chart window's host, by which the panel's own views and
// the modules find one another.
#pragma once

namespace Tavrik {

inline constexpr unsigned kCommandBarId = 1;
inline constexpr unsigned kModuleTabsId = 2;
inline constexpr unsigned kCellListId = 3;
inline constexpr unsigned kScaleAndPosId = 4;
inline constexpr unsigned kToolListId = 5;
inline constexpr unsigned kNoDataId = 6;
inline constexpr unsigned kCorrectionListId = 10;
inline constexpr unsigned kRouteListId = 11;
inline constexpr unsigned kNoticeListId = 12;
inline constexpr unsigned kListScrollBarId = 13;

}  // namespace Tavrik
