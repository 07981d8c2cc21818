// The line styles and patterns of the shipped container, in container order: instructions and
// stored styles keep these positions.
#pragma once

#include <string>
#include <vector>

namespace Tavrik::testing {

// Expected line style names, where the index in the list is the expected container index. They run
// alphabetically, so a name inserted in its alphabetical place would shift every later one and
// break stored indices; QUESMRK1, for example, must stay at 41.
inline const std::vector<std::string> kShippedLinestyles = {
    "ACHARE51", "ACHRES51", "ADMARE01", "ARCSLN01", "CBLARE51", "CBLSUB06", "CHCRDEL1", "CHCRID01", "CTNARE51",
    "CTYARE51", "CURENT01", "DWLDEF01", "DWRTCL05", "DWRTCL06", "DWRTCL07", "DWRTCL08", "DWRUTE51", "ENTRES51",
    "ERBLNA01", "ESSARE01", "FERYRT01", "FERYRT02", "FSHFAC02", "FSHRES51", "LOWACC01", "LOWACC11", "LOWACC21",
    "LOWACC31", "LOWACC41", "MARSYS51", "NAVARE51", "NEWOBJ01", "NONHODAT", "PIPARE51", "PIPARE61", "PIPSOL05",
    "PIPSOL06", "PLNRTE03", "PRCARE51", "PRDARE11", "PRDARE14", "QUESMRK1", "RCRDEF11", "RCRTCL11", "RCRTCL12",
    "RCRTCL13", "RCRTCL14", "RECDEF02", "RECTRC09", "RECTRC10", "RECTRC11", "RECTRC12", "RESARE51", "SCLBDY51",
    "TIDINF51", "VLOLNE01"};
// Patterns are numbered separately from line styles: QUESMRK1 is in both lists, here at index 19.
// A name therefore identifies an element only together with its container.
inline const std::vector<std::string> kShippedPatterns = {
    "AIRARE02", "DIAMOND1", "DQUALA11", "DQUALA21", "DQUALB01", "DQUALC01", "DQUALD01", "DQUALU01", "DRGARE01",
    "FOULAR01", "FSHFAC03", "FSHFAC04", "FSHHAV02", "ICEARE04", "MARCUL02", "MARSHES1", "NODATA03", "OVERSC01",
    "PRTSUR01", "QUESMRK1", "RCKLDG01", "SNDWAV01", "TSSJCT02", "VEGATN03", "VEGATN04"};

}  // namespace Tavrik::testing
