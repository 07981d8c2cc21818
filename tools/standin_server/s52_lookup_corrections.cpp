// The corrections of the look-up tables as read: what S-52 answers alike for a whole class, and
// the default symbol file's entries, display categories and viewing groups that S-52 4.0 gives
// otherwise.
#include "tools/standin_server/s52_lookup_table.h"

#include <algorithm>

namespace Tavrik::Standin {

namespace {

// Classes that S-52 answers alike for every feature of a table, where the file tells features apart
// by attribute combinations. Paper-chart topmarks take the topmark procedure: it chooses the
// symbol itself and needs the geometry records that only its call makes the converter build.
// Simplified topmarks take nothing, as the simplified symbols of buoys and beacons show no
// topmark (the file draws besoms on them).
struct ClassOverride {
    LookupTableKind table;
    const char* objectClass;
    const char* instruction;
};
constexpr ClassOverride kClassOverrides[] = {
    {LookupTableKind::PaperPoints, "TOPMAR", "CS(TOPMAR01)"},
    {LookupTableKind::SimplifiedPoints, "TOPMAR", ""},
};

// Entries of the default symbol file that S-52 4.0 gives otherwise, where the difference is one a
// mariner would misread: the file names picture-only symbols for daymarks and a can buoy (the
// service would then pass over them to a square board or the question mark, whatever the shape),
// calls the topmark procedure for a rhombus daymark (which draws a buoy's slanted board), draws a
// tower conspicuous whatever CONVIS says, narrows traffic separation boundaries, leaves points
// without a body that S-52 4.0 gives a symbol, misspells the symbols of the simplified DGPS
// station and new object, writes the paper chart's DGPS station as a radio station with the
// letters in type beside it (S-52 4.0 draws them as strokes of its symbol), and fills vegetation
// areas with a pattern it has only as a picture. It draws a recommended route's centreline
// without a direction (RCRTCL without attributes) with an older library's line style, whose
// arrows lie on the sides that say traffic keeps to port: S-52 4.0's line style puts the arrow
// pointing back along the line on the line's left. Its simplified landmarks lack most of S-52
// 4.0's entries without CONVIS and those of radio towers: a windmill, a windmotor, a dish aerial or a
// monument would be the plain landmark's circle, and a conspicuous radio tower would lose its
// radio arcs; they take S-52 4.0's simplified entries, as the paper chart's landmarks take its
// paper-chart ones. On the paper chart it draws a beacon whose kind the data leaves open as a
// described beacon (S-52 4.0's BCNGEN03 carries the question mark), a church tower that is not
// conspicuous as a conspicuous one and a dome that is a church as a dome, and a spar-shaped
// safe-water buoy with a picture-only symbol (the service passed over it to the buoy of unknown
// shape). It marks a deep-water route part whose direction the data does not give with the arrows
// of two opposite directions (S-52 4.0's TSLDEF51 says the direction is not given), draws log
// pond areas without their floating hazard, has no entry for current lines (they drew the
// question mark), colours the boundary of an IALA A area yellow, calls the restricted-area
// procedure for a symbolized anchorage (which would replace its anchor boundary and restrictions
// by a restricted area's caution boundary), writes neither the names of anchorages, fairways
// and the lines of land areas nor the nature of seabed areas, and writes distances along a
// waterway in magenta and the names of sea areas in grey, where S-52 4.0 writes both in black.
// Each correction takes the place of the file's entry with the same conditions, or stands beside
// the class's entries when the file has none. Names are written in the file's own form ('%s').
// An IHO library read from its DAI form needs none of them. The differences kept, which a
// mariner reads alike, are listed in docs/building.md.
struct EntryCorrection {
    LookupTableKind table;
    const char* objectClass;
    const char* conditions;  // blank-separated, as the file writes each one
    const char* instruction;
    const char* text;  // the text command after the symbol, or empty
    std::uint8_t displayPriority;
    std::uint8_t radarFlag;
    std::uint8_t displayCategory;
    std::int32_t viewingGroup;
};
constexpr const char* kNameText = ";TE('%s','OBJNAM',2,1,2,'15110',-1,-1,CHBLK,21)";
constexpr const char* kTowerText = ";TX(OBJNAM,3,2,2,'15110',1,-1,CHBLK,26)";
constexpr const char* kOrientText = ";TE('%03.0lf deg','ORIENT',3,1,2,'15110',1,-1,CHBLK,11)";
constexpr const char* kAnchorageName = ";TX(OBJNAM,2,1,2,'15110',-1,2,CHBLK,26)";
constexpr const char* kAnchoragePointName = ";TX(OBJNAM,3,1,2,'15110',-1,2,CHBLK,26)";
constexpr const char* kFairwayName = ";TX(OBJNAM,3,2,3,'15110',2,0,CHBLK,26)";
constexpr const char* kLandName = ";TX(OBJNAM,1,1,2,'15110',0,1,CHBLK,26)";
constexpr const char* kSeabedText = "TX(NATSUR,1,2,2,'15110',0,0,CHBLK,25)";
constexpr const char* kDistanceText = ";TX(INFORM,2,1,2,'15110',2,0,CHBLK,21)";
constexpr const char* kSeaAreaName = "TX(OBJNAM,1,2,3,'15110',0,0,CHBLK,26)";
constexpr EntryCorrection kEntryCorrections[] = {
    {LookupTableKind::PaperPoints, "DAYMAR", "TOPSHP19", "SY(DAYSQR21)", kNameText, 7, 'O', 2, 27025},
    {LookupTableKind::PaperPoints, "DAYMAR", "TOPSHP20", "SY(DAYSQR21)", kNameText, 7, 'O', 2, 27025},
    {LookupTableKind::PaperPoints, "DAYMAR", "TOPSHP21", "SY(DAYSQR21)", kNameText, 7, 'O', 2, 27025},
    {LookupTableKind::PaperPoints, "DAYMAR", "TOPSHP24", "SY(DAYTRI21)", kNameText, 7, 'O', 2, 27025},
    {LookupTableKind::PaperPoints, "DAYMAR", "TOPSHP25", "SY(DAYTRI25)", kNameText, 7, 'O', 2, 27025},
    {LookupTableKind::PaperPoints, "DAYMAR", "TOPSHP12", "SY(DAYSQR21)", kNameText, 7, 'O', 2, 27025},
    {LookupTableKind::PaperPoints, "BOYSPP", "BOYSHP2", "SY(BOYCAN01)", kNameText, 8, 'O', 2, 27010},
    {LookupTableKind::PaperPoints, "LNDMRK", "CATLMK17 FUNCTN31", "SY(TOWERS05)", kTowerText, 4, 'O', 3, 32220},
    {LookupTableKind::PaperPoints, "LNDMRK", "CATLMK17 FUNCTN31 CONVIS1", "SY(TOWERS15)", kTowerText, 6, 'O', 2, 22220},
    {LookupTableKind::PaperPoints, "LNDMRK", "CATLMK17 FUNCTN31,33", "SY(TOWERS05)", kTowerText, 4, 'O', 3, 32220},
    {LookupTableKind::PaperPoints, "LNDMRK", "CATLMK17 FUNCTN31,33 CONVIS1", "SY(TOWERS15)", kTowerText, 6, 'O', 2, 22220},
    {LookupTableKind::SimplifiedPoints, "LNDMRK", "CATLMK1", "SY(CAIRNS01)", "", 4, 'O', 3, 32220},
    {LookupTableKind::SimplifiedPoints, "LNDMRK", "CATLMK4", "SY(DSHAER01)", "", 4, 'O', 3, 32220},
    {LookupTableKind::SimplifiedPoints, "LNDMRK", "CATLMK5", "SY(FLGSTF01)", "", 4, 'O', 3, 32220},
    {LookupTableKind::SimplifiedPoints, "LNDMRK", "CATLMK8", "SY(POSGEN03)", "", 4, 'O', 3, 32220},
    {LookupTableKind::SimplifiedPoints, "LNDMRK", "CATLMK9", "SY(MONUMT02)", "", 4, 'O', 3, 32220},
    {LookupTableKind::SimplifiedPoints, "LNDMRK", "CATLMK10", "SY(MONUMT02)", "", 4, 'O', 3, 32220},
    {LookupTableKind::SimplifiedPoints, "LNDMRK", "CATLMK12", "SY(MONUMT02)", "", 4, 'O', 3, 32220},
    {LookupTableKind::SimplifiedPoints, "LNDMRK", "CATLMK13", "SY(MONUMT02)", "", 4, 'O', 3, 32220},
    {LookupTableKind::SimplifiedPoints, "LNDMRK", "CATLMK17 FUNCTN31", "SY(TOWERS05)", kTowerText, 4, 'O', 3, 32220},
    {LookupTableKind::SimplifiedPoints, "LNDMRK", "CATLMK17 FUNCTN31 CONVIS1", "SY(TOWERS15)", kTowerText, 6, 'O', 2, 22220},
    {LookupTableKind::SimplifiedPoints, "LNDMRK", "CATLMK18", "SY(WNDMIL02)", "", 4, 'O', 3, 32220},
    {LookupTableKind::SimplifiedPoints, "LNDMRK", "CATLMK19", "SY(WIMCOM01)", "", 4, 'O', 3, 32220},
    {LookupTableKind::SimplifiedPoints, "LNDMRK", "CATLMK20", "SY(POSGEN01)", "", 4, 'O', 3, 32220},
    {LookupTableKind::Lines, "TSSBND", "", "LS(DASH,4,TRFCD)", "", 7, 'O', 2, 25010},
    {LookupTableKind::Lines, "RCRTCL", "", "LC(RCRDEF11)", kOrientText, 6, 'O', 2, 25020},
    {LookupTableKind::SimplifiedPoints, "LOGPON", "", "SY(FLTHAZ02)", "", 4, 'O', 3, 34050},
    {LookupTableKind::PaperPoints, "LOGPON", "", "SY(FLTHAZ02)", "", 4, 'O', 3, 34050},
    {LookupTableKind::SimplifiedPoints, "CHKPNT", "", "SY(CHKPNT01)", "", 4, 'S', 3, 32410},
    {LookupTableKind::PaperPoints, "CHKPNT", "", "SY(CHKPNT01)", "", 4, 'S', 3, 32410},
    {LookupTableKind::SimplifiedPoints, "CURENT", "", "SY(CURDEF01)", "", 5, 'O', 3, 33060},
    {LookupTableKind::PaperPoints, "CURENT", "", "SY(CURDEF01)", "", 5, 'O', 3, 33060},
    {LookupTableKind::SimplifiedPoints, "PRDARE", "", "SY(PRDINS02)", "", 4, 'O', 3, 32270},
    {LookupTableKind::PaperPoints, "PRDARE", "", "SY(PRDINS02)", "", 4, 'O', 3, 32270},
    {LookupTableKind::SimplifiedPoints, "SMCFAC", "", "SY(SMCFAC02)", "", 4, 'S', 3, 38210},
    {LookupTableKind::PaperPoints, "SMCFAC", "", "SY(SMCFAC02)", "", 4, 'S', 3, 38210},
    {LookupTableKind::SimplifiedPoints, "VEGATN", "", "SY(TREPNT04)", "", 3, 'S', 3, 32030},
    {LookupTableKind::PaperPoints, "VEGATN", "", "SY(TREPNT04)", "", 3, 'S', 3, 32030},
    {LookupTableKind::SimplifiedPoints, "RDOSTA", "CATROS10", "SY(DRFSTA01)", "", 4, 'O', 3, 38010},
    {LookupTableKind::PaperPoints, "RDOSTA", "CATROS10", "SY(DRFSTA01)", "", 4, 'O', 3, 38010},
    {LookupTableKind::SimplifiedPoints, "NEWOBJ", "", "SY(NEWOBJ01)", "", 6, 'S', 2, 21020},
    {LookupTableKind::SymbolizedAreas, "VEGATN", "", "AP(VEGATN03);LS(DASH,1,LANDF)", "", 3, 'S', 3, 32030},
    {LookupTableKind::PlainAreas, "VEGATN", "", "AP(VEGATN03);LS(DASH,1,LANDF)", "", 3, 'S', 3, 32030},
    {LookupTableKind::PaperPoints, "BCNLAT", "", "SY(BCNGEN03)", kNameText, 8, 'O', 2, 27020},
    {LookupTableKind::PaperPoints, "BCNSPP", "", "SY(BCNGEN03)", kNameText, 8, 'O', 2, 27020},
    {LookupTableKind::PaperPoints, "BOYSAW", "BOYSHP5", "SY(BOYSPR01)", kNameText, 8, 'O', 2, 27010},
    {LookupTableKind::PaperPoints, "LNDMRK", "CATLMK15 FUNCTN20", "SY(BUIREL01)", "", 4, 'O', 3, 32220},
    {LookupTableKind::PaperPoints, "LNDMRK", "CATLMK17 FUNCTN20", "SY(BUIREL01)", "", 4, 'O', 3, 32220},
    {LookupTableKind::SimplifiedPoints, "ACHARE", "", "SY(ACHARE02)", kAnchoragePointName, 6, 'O', 2, 26220},
    {LookupTableKind::PaperPoints, "ACHARE", "", "SY(ACHARE02)", kAnchoragePointName, 6, 'O', 2, 26220},
    {LookupTableKind::Lines, "CURENT", "", "LC(CURENT01)", "", 6, 'O', 3, 33060},
    {LookupTableKind::Lines, "LNDARE", "", "CS(QUAPOS01)", kLandName, 8, 'O', 1, 12010},
    {LookupTableKind::SymbolizedAreas, "DWRTPT", "", "SY(TSLDEF51);SY(DWRTPT51);LC(DWRUTE51);CS(RESTRN01)", "", 4, 'S', 2, 25010},
    {LookupTableKind::PlainAreas, "DWRTPT", "", "SY(TSLDEF51);SY(DWRTPT51);LS(DASH,3,TRFCD);CS(RESTRN01)", "", 4, 'S', 2, 25010},
    {LookupTableKind::SymbolizedAreas, "LOGPON", "", "SY(FLTHAZ02);LS(DASH,1,CHBLK)", "", 5, 'S', 1, 12410},
    {LookupTableKind::PlainAreas, "LOGPON", "", "SY(FLTHAZ02);LS(DASH,1,CHBLK)", "", 5, 'S', 1, 12410},
    {LookupTableKind::PlainAreas, "M_NSYS", "MARSYS1 ORIENT", "SY(DIRBOYA1,ORIENT);LS(DASH,1,CHGRD)", "", 4, 'S', 2, 27040},
    {LookupTableKind::SymbolizedAreas, "SBDARE", "", kSeabedText, "", 3, 'O', 3, 34010},
    {LookupTableKind::PlainAreas, "SBDARE", "", kSeabedText, "", 3, 'O', 3, 34010},
    {LookupTableKind::SymbolizedAreas, "ACHARE", "", "SY(ACHARE51);LC(ACHARE51);CS(RESTRN01)", kAnchorageName, 3, 'S', 2, 26220},
    {LookupTableKind::SymbolizedAreas, "ACHARE", "CATACH8", "SY(ACHARE02);LC(ACHARE51);CS(RESTRN01)", kAnchorageName, 3, 'S', 2, 26220},
    {LookupTableKind::PlainAreas, "ACHARE", "", "SY(ACHARE51);LS(DASH,2,CHMGF);CS(RESTRN01)", kAnchorageName, 3, 'S', 2, 26220},
    {LookupTableKind::PlainAreas, "ACHARE", "CATACH8", "SY(ACHARE02);LS(DASH,2,CHMGF);CS(RESTRN01)", kAnchorageName, 3, 'S', 2, 26220},
    {LookupTableKind::SymbolizedAreas, "FAIRWY", "", "LC(NAVARE51);CS(RESTRN01)", kFairwayName, 4, 'S', 2, 26050},
    {LookupTableKind::SymbolizedAreas, "FAIRWY", "ORIENT TRAFIC1", "SY(FAIRWY51,ORIENT);LC(NAVARE51);CS(RESTRN01)", kFairwayName, 4, 'S', 2, 26050},
    {LookupTableKind::SymbolizedAreas, "FAIRWY", "ORIENT TRAFIC2", "SY(FAIRWY51,ORIENT);LC(NAVARE51);CS(RESTRN01)", kFairwayName, 4, 'S', 2, 26050},
    {LookupTableKind::SymbolizedAreas, "FAIRWY", "ORIENT TRAFIC3", "SY(FAIRWY51,ORIENT);LC(NAVARE51);CS(RESTRN01)", kFairwayName, 4, 'S', 2, 26050},
    {LookupTableKind::SymbolizedAreas, "FAIRWY", "ORIENT TRAFIC4", "SY(FAIRWY52,ORIENT);LC(NAVARE51);CS(RESTRN01)", kFairwayName, 4, 'S', 2, 26050},
    {LookupTableKind::PlainAreas, "FAIRWY", "", "LS(DASH,1,CHGRD);CS(RESTRN01)", kFairwayName, 4, 'S', 2, 26050},
    {LookupTableKind::PlainAreas, "FAIRWY", "ORIENT TRAFIC1", "SY(FAIRWY51,ORIENT);LS(DASH,1,CHGRD);CS(RESTRN01)", kFairwayName, 4, 'S', 2, 26050},
    {LookupTableKind::PlainAreas, "FAIRWY", "ORIENT TRAFIC2", "SY(FAIRWY51,ORIENT);LS(DASH,1,CHGRD);CS(RESTRN01)", kFairwayName, 4, 'S', 2, 26050},
    {LookupTableKind::PlainAreas, "FAIRWY", "ORIENT TRAFIC3", "SY(FAIRWY51,ORIENT);LS(DASH,1,CHGRD);CS(RESTRN01)", kFairwayName, 4, 'S', 2, 26050},
    {LookupTableKind::PlainAreas, "FAIRWY", "ORIENT TRAFIC4", "SY(FAIRWY52,ORIENT);LS(DASH,1,CHGRD);CS(RESTRN01)", kFairwayName, 4, 'S', 2, 26050},
    {LookupTableKind::SimplifiedPoints, "DISMAR", "", "SY(DISMAR03)", kDistanceText, 7, 'O', 2, 27030},
    {LookupTableKind::SimplifiedPoints, "DISMAR", "CATDIS1", "SY(DISMAR04)", kDistanceText, 7, 'O', 2, 27030},
    {LookupTableKind::PaperPoints, "DISMAR", "", "SY(DISMAR03)", kDistanceText, 7, 'O', 2, 27030},
    {LookupTableKind::PaperPoints, "DISMAR", "CATDIS1", "SY(DISMAR04)", kDistanceText, 7, 'O', 2, 27030},
    {LookupTableKind::SymbolizedAreas, "SEAARE", "", kSeaAreaName, "", 3, 'S', 2, 21060},
    {LookupTableKind::PaperPoints, "SEAARE", "", kSeaAreaName, "", 3, 'S', 2, 21060},
};

// The tables a category correction applies to, as a set.
constexpr unsigned TableBit(LookupTableKind table) { return 1u << static_cast<unsigned>(table); }
constexpr unsigned kSimplified = TableBit(LookupTableKind::SimplifiedPoints);
constexpr unsigned kPaper = TableBit(LookupTableKind::PaperPoints);
constexpr unsigned kPoints = kSimplified | kPaper;
constexpr unsigned kLines = TableBit(LookupTableKind::Lines);
constexpr unsigned kBoundaries = TableBit(LookupTableKind::SymbolizedAreas) | TableBit(LookupTableKind::PlainAreas);
constexpr unsigned kAllTables = kPoints | kLines | kBoundaries;

// Display categories and viewing groups of the default symbol file that S-52 4.0 gives otherwise.
// The display settings leave a feature out of a display by its category: the file puts river
// areas and lakes, fishing facilities, grid-irons and distance marks in Other, so that the standard
// display drew a creek as land and left out fish traps and fishing stakes, and piles, hulks,
// pylons, platforms, shoreline constructions, mooring facilities, dredged and unsurveyed areas in
// Standard, so that the display base left them out; it draws others (deep-water route
// centrelines, landmarks that are not conspicuous) in more displays than S-52 4.0 does. It also
// numbers the groups of buoys, beacons, traffic routes and their like apart from S-52's and leaves
// the data-quality areas without a group, where S-52 4.0 gives them group 31010, which the program
// switches off at start (they draw nothing either way). Each correction gives the entries of its
// classes in its tables, all of them or those that ask for its condition, S-52 4.0's category and
// group; a later correction wins over an earlier one. The entry corrections above, which take the
// place of some of these entries afterwards, carry S-52 4.0's category and group of their own.
struct CategoryCorrection {
    unsigned tables;
    const char* classes;    // blank-separated
    const char* condition;  // as the file writes it; empty for every entry of the classes
    std::uint8_t displayCategory;
    std::int32_t viewingGroup;
};
constexpr CategoryCorrection kCategoryCorrections[] = {
    {kBoundaries, "UNSARE", "", 1, 11050},
    {kPoints, "OFSPLF PYLONS", "", 1, 12210},
    {kPoints | kBoundaries, "HULKES MORFAC SLCONS", "", 1, 12410},
    {kPoints, "PILPNT", "", 1, 12410},
    {kPoints, "MORFAC", "CATMOR3", 3, 32440},
    {kPoints, "MORFAC", "CATMOR7", 2, 27010},
    {kLines | kBoundaries, "RIVERS", "", 1, 12420},
    {kBoundaries, "DRGARE", "", 1, 13030},
    {kBoundaries, "LAKARE", "", 2, 22010},
    {kLines, "DWRTCL TSELNE TSSBND", "", 2, 25010},
    {kBoundaries, "DWRTPT ISTZNE PRCARE TSEZNE TSSCRS TSSLPT TSSRON TWRTPT", "", 2, 25010},
    {kPoints, "PRCARE", "", 2, 25010},
    {kLines, "RCRTCL", "", 2, 25020},
    {kPoints | kBoundaries, "RCTLPT", "", 2, 25020},
    {kBoundaries, "FERYRT", "", 2, 25030},
    {kPoints | kLines, "RDOCAL", "", 2, 25060},
    {kBoundaries, "CTNARE", "", 2, 26150},
    {kAllTables, "FSHFAC", "", 2, 26210},
    {kPoints, "BOYCAR BOYINB BOYISD BOYLAT BOYSAW BOYSPP LITFLT", "", 2, 27010},
    {kPoints, "LITVES", "", 2, 27011},
    {kPoints, "BCNCAR BCNISD BCNLAT BCNSAW BCNSPP", "", 2, 27020},
    {kPaper, "DAYMAR", "", 2, 27025},
    {kPaper, "TOPMAR", "", 2, 27050},
    {kSimplified, "TOPMAR", "", 3, 0},
    {kBoundaries, "GRIDRN", "", 2, 27060},
    {kBoundaries, "M_ACCY M_HOPA M_SDAT M_SREL M_VDAT", "", 3, 31010},
    {kBoundaries, "M_NPUB", "", 3, 31020},
    {kAllTables, "LNDMRK", "", 3, 32220},
    {kAllTables, "LNDMRK", "CONVIS1", 2, 22220},
    {kPoints, "PRDARE", "", 3, 32270},
    {kPoints, "PRDARE", "CONVIS1", 2, 22220},
    {kLines, "DEPARE", "", 3, 0},
    {kBoundaries, "CBLARE PIPARE", "", 3, 34030},
    {kPoints, "PIPARE", "", 3, 34030},
};

// Entries of the default symbol file that S-52 4.0 does not have and that name a symbol the
// library draws as another: the file means its picture of a white tower by TOWERS05, which is
// S-52's radio tower. Without them, white lighthouses and other towers take S-52's entries by
// their function and conspicuousness (a conspicuous lighthouse is the black tower TOWERS03 with
// its name).
struct WithdrawnEntry {
    LookupTableKind table;
    const char* objectClass;
    const char* conditions;  // blank-separated, as the file writes each one
};
constexpr WithdrawnEntry kWithdrawnEntries[] = {
    {LookupTableKind::PaperPoints, "LNDMRK", "CATLMK17 FUNCTN33 COLOUR1"},
    {LookupTableKind::PaperPoints, "LNDMRK", "CATLMK17 COLOUR1"},
};

// A condition as the corrections write it: the file writes an attribute asked with any value with
// a trailing blank ("ORIENT "), the corrections without it.
std::string Trimmed(const std::string& condition) { return condition.substr(0, condition.find_last_not_of(' ') + 1); }

// Whether two condition lists ask the same.
bool SameConditions(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const std::string& x, const std::string& y) { return Trimmed(x) == Trimmed(y); });
}

// The words of a blank-separated list.
std::vector<std::string> WordList(const char* text) {
    std::vector<std::string> words;
    std::string word;
    for (const char* c = text;; ++c) {
        if (*c == ' ' || *c == '\0') {
            if (!word.empty()) words.push_back(word);
            word.clear();
            if (*c == '\0') break;
        } else {
            word += *c;
        }
    }
    return words;
}

}  // namespace

void LookupTables::ApplyClassOverrides() {
    for (const ClassOverride& override : kClassOverrides) {
        auto it = tables_[static_cast<std::size_t>(override.table)].find(override.objectClass);
        if (it == tables_[static_cast<std::size_t>(override.table)].end()) continue;
        for (LookupEntry& entry : it->second) entry.instruction = override.instruction;
    }
}

void LookupTables::ApplyCategoryCorrections() {
    for (const CategoryCorrection& correction : kCategoryCorrections) {
        for (std::size_t table = 0; table < kLookupTableCount; ++table) {
            if ((correction.tables & TableBit(static_cast<LookupTableKind>(table))) == 0) continue;
            for (const std::string& objectClass : WordList(correction.classes)) {
                const auto found = tables_[table].find(objectClass);
                if (found == tables_[table].end()) continue;
                for (LookupEntry& entry : found->second) {
                    const bool asked = *correction.condition == '\0' ||
                                       std::any_of(entry.conditions.begin(), entry.conditions.end(),
                                                   [&correction](const std::string& condition) {
                                                       return Trimmed(condition) == correction.condition;
                                                   });
                    if (!asked) continue;
                    entry.displayCategory = correction.displayCategory;
                    entry.viewingGroup = correction.viewingGroup;
                }
            }
        }
    }
}

void LookupTables::ApplyEntryCorrections() {
    for (const WithdrawnEntry& withdrawn : kWithdrawnEntries) {
        std::vector<LookupEntry>& entries = tables_[static_cast<std::size_t>(withdrawn.table)][withdrawn.objectClass];
        const std::vector<std::string> conditions = WordList(withdrawn.conditions);
        entryCount_ -= static_cast<std::size_t>(std::erase_if(
            entries, [&conditions](const LookupEntry& entry) { return SameConditions(entry.conditions, conditions); }));
    }
    for (const EntryCorrection& correction : kEntryCorrections) {
        LookupEntry corrected;
        corrected.fileId = -1;
        corrected.objectClass = correction.objectClass;
        corrected.conditions = WordList(correction.conditions);
        corrected.instruction = std::string(correction.instruction) + correction.text;
        corrected.displayPriority = correction.displayPriority;
        corrected.radarFlag = correction.radarFlag;
        corrected.displayCategory = correction.displayCategory;
        corrected.viewingGroup = correction.viewingGroup;
        std::vector<LookupEntry>& entries = tables_[static_cast<std::size_t>(correction.table)][corrected.objectClass];
        const auto same = std::find_if(entries.begin(), entries.end(), [&corrected](const LookupEntry& entry) {
            return SameConditions(entry.conditions, corrected.conditions);
        });
        corrected.id = nextId_++;
        if (same != entries.end()) {
            *same = corrected;
        } else {
            entries.push_back(corrected);
            ++entryCount_;
        }
    }
}

}  // namespace Tavrik::Standin
