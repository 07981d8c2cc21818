// Two definitions name one system when PROJ writes both alike in PROJ.4 form: the ESRI WKT of
// "CGCS2000_3_Degree_GK_CM_120E" and the list's "+proj=tmerc +lat_0=0 +lon_0=120 +k=1
// +x_0=500000 +y_0=0 +ellps=GRS80 +units=m +no_defs" both become the same text.
#include "auxdata/prj_system.h"

#include "auxdata/coordinate_system_list.h"
#include "auxdata/projection.h"
#include "core/path.h"

#include <fstream>

namespace Tavrik {

namespace {

std::string ReadBounded(const std::string& path) {
    std::ifstream in(NativePath(path), std::ios::binary);
    if (!in) return {};
    std::string text(kMaxPrjBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    const auto length = static_cast<std::size_t>(in.gcount());
    if (length > kMaxPrjBytes) return {};
    text.resize(length);
    return text;
}

}  // namespace

std::string ReadPrjText(const std::string& shapefilePath) {
    const std::string base = PathWithoutExtension(shapefilePath);
    std::string text = ReadBounded(base + ".prj");
    return text.empty() ? ReadBounded(base + ".PRJ") : text;
}

int ListedSystemOf(std::string_view wkt, const CoordinateSystemList& list) {
    // A zero byte would end the text PROJ reads early: such a file is no WKT.
    if (wkt.empty() || wkt.find('\0') != std::string_view::npos) return -1;
    Projection system(std::string{wkt});
    const std::string wanted = system.Proj4Text();
    if (wanted.empty()) return -1;
    for (std::size_t i = 0; i < list.names.size(); ++i) {
        const auto definition = list.definitions.find(list.names[i]);
        if (definition == list.definitions.end() || !system.Redefine(definition->second)) continue;
        if (system.Proj4Text() == wanted) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace Tavrik
