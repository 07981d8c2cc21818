// The coordinate system that a shapefile declares in its ".prj" (WKT as GIS programs write it,
// the ESRI form included), matched against the import's list of source systems so that the
// import dialog can choose it for the user.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Tavrik {

struct CoordinateSystemList;

// The longest ".prj" read: the WKT of a projected system is well under a kilobyte, so a larger
// file is no ".prj" and is not parsed.
inline constexpr std::size_t kMaxPrjBytes = 64 * 1024;

// The ".prj" beside a shapefile (either case of the extension); empty when there is none, it
// cannot be read or it is longer than kMaxPrjBytes.
std::string ReadPrjText(const std::string& shapefilePath);

// The index of the first listed system that PROJ writes in PROJ.4 form as it writes the WKT's
// system; -1 when the text is no coordinate system or no listed system is the same.
int ListedSystemOf(std::string_view wkt, const CoordinateSystemList& list);

}  // namespace Tavrik
