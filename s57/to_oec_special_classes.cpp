// The geometry extension records of the special classes: facts about a feature's neighbours
// (the aid under a topmark, the other lights at a light's position, the depth areas around an
// obstruction or wreck, what lies beyond each edge of a depth area) worked out once during the
// conversion so that the conditional procedures need no spatial search while drawing.
//
// Neighbours are kept and visited in feature order, so where several could supply a value the
// same one does on every run.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>

#include "presentation/instruction.h"
#include "presentation/presentation_rule.h"
#include "s57/dictionary_lookup.h"
#include "s57/to_oec.h"
#include "store/s57_dictionary.h"

namespace Tavrik {
namespace {

// Conditional procedures whose features get a record.
constexpr uint8_t kProcedureDepare = 3;
constexpr uint8_t kProcedureLights = 7;
constexpr uint8_t kProcedureObstrn = 9;
constexpr uint8_t kProcedureTopmar = 24;
constexpr uint8_t kProcedureWrecks = 28;

// Object class code of LIGHTS.
constexpr int32_t kLightsClass = 75;
// Group of the depth areas that count as surroundings.
constexpr uint8_t kSkinOfTheEarth = 1;
// A topmark this close (metres, exclusive) to an aid stands on it.
constexpr double kTopmarkReach = 1.0;
// Stored coordinates are hundredths of a metre.
constexpr double kUnitsPerMetre = 100.0;
constexpr double kFullCircle = 360.0;

bool IsAnyOf(std::string_view acronym, std::initializer_list<std::string_view> set) {
  return std::find(set.begin(), set.end(), acronym) != set.end();
}

bool HasPrefix(std::string_view acronym, std::string_view prefix) {
  return acronym.size() >= prefix.size() && acronym.substr(0, prefix.size()) == prefix;
}

// The longest leading decimal number of a text, 0 when it does not begin with one.
double LeadingNumber(std::string_view text) {
  // std::from_chars does not accept a leading plus sign, so one is dropped here: "+4.5" gives 4.5.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // This check also turns away leading blanks and the words "inf" and "nan", which std::from_chars
  // would otherwise read as numbers.
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.' ||
                        text.front() == '-'))
    return 0.0;
  double value = 0.0;
  // Parsing stops at the first character that cannot continue the number, so "12.5m" gives 12.5. A
  // lone "-" fails, an out-of-range number fails, and "-inf" parses but is not finite; each of
  // these gives 0.
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  return result.ec == std::errc() && std::isfinite(value) ? value : 0.0;
}

bool SamePosition(const S57FeatureP& a, const S57FeatureP& b) noexcept {
  return a.point->x == b.point->x && a.point->y == b.point->y;
}

double DistanceInMetres(const S57FeatureP& a, const S57FeatureP& b) noexcept {
  // The cast comes before the subtraction so that the difference is formed in double and cannot
  // overflow. Points 30 units apart in x and 40 in y give 0.3 and 0.4, hence 0.5 metres.
  const double dx = (static_cast<double>(a.point->x) - b.point->x) / kUnitsPerMetre;
  const double dy = (static_cast<double>(a.point->y) - b.point->y) / kUnitsPerMetre;
  return std::sqrt(dx * dx + dy * dy);
}

// Brings a sector limit into one turn: 725 becomes 5, 360 becomes 0, and -30, whose sign fmod
// keeps, becomes 330. The missing value passes through unchanged, since reducing it would make it
// look like a real angle.
double NormalisedSector(double value) {
  if (IsGeomExtMissing(value)) return value;
  double angle = std::fmod(value, kFullCircle);
  if (angle >= kFullCircle) angle -= kFullCircle;
  if (angle < 0) angle += kFullCircle;
  return angle;
}

// The acronym of a feature's class, empty when the dictionary does not know it.
std::string_view ClassAcronym(const S57Dictionary* dictionary, const S57Feature& feature) {
  // An unknown class yields an empty acronym, which matches none of the class lists or prefixes
  // here, so such a feature is simply passed over.
  const S57ClassDef* definition = dictionary != nullptr ? dictionary->FindClass(feature.objl) : nullptr;
  return definition != nullptr ? std::string_view(definition->acronym) : std::string_view();
}

// The value of an attribute as a number, or the missing value when the attribute is absent or
// empty.
double NumberOr(const S57Dictionary* dictionary, const S57Feature& feature, std::string_view acronym) {
  // A code of 0 stands for an attribute the dictionary cannot name and counts as absent. Text that
  // is present but not numeric is different: it yields 0, not the missing value.
  const int32_t code = AttributeCodeOf(dictionary, acronym);
  const S57Attribute* attribute = code != 0 ? feature.FindAttribute(code) : nullptr;
  if (attribute == nullptr || attribute->ATVL.empty()) return kGeomExtMissing;
  return LeadingNumber(attribute->ATVL);
}

}  // namespace

void ToOEC::RegisterEdges(const S57FeatureL& feature) {
  for (const EdgeGeom* edge : feature.edges) {
    auto& users = sharedEdges[edge];
    // A feature that runs along the same edge twice is entered once. Otherwise it would count as
    // two users, and the edge would survive the pruning in IndexSpecialClasses without having a
    // real neighbour.
    if (std::find(users.begin(), users.end(), &feature) == users.end()) users.push_back(&feature);
  }
}

// Needs the final bounds of the areas, because the grid is built from them, and must run before
// any extension record is worked out. It appends to the sets, so running it twice on the same
// features would list depth areas and lights twice and repeat their values in the records.
void ToOEC::IndexSpecialClasses() {
  for (const auto& line : lineFeatures) {
    if (IsAnyOf(ClassAcronym(dictionary, *line), {"LNDARE", "RIVERS", "DEPCNT", "CANALS"})) RegisterEdges(*line);
  }
  for (const auto& area : areaFeatures) {
    if (!IsAnyOf(ClassAcronym(dictionary, *area), {"DEPARE", "DRGARE", "UNSARE"})) continue;
    // Only areas of this group become surroundings for obstructions and wrecks, but the edges of
    // the others are registered all the same, so EdgeRecord still sees them as neighbours.
    if (area->grup == kSkinOfTheEarth) depthAreas.push_back(area.get());
    RegisterEdges(*area);
  }
  for (const auto& area : areaFeatures) {
    if (IsAnyOf(ClassAcronym(dictionary, *area), {"CANALS", "LNDARE", "RIVERS", "LAKARE", "DOCARE"}))
      RegisterEdges(*area);
  }
  // This has to wait until all three loops are done: an edge used by one line so far may gain its
  // second user from an area. An edge left with a single user has nothing beyond it to report.
  std::erase_if(sharedEdges, [](const auto& entry) { return entry.second.size() < 2; });
  std::vector<IntRect> depthAreaBounds;
  // The grid answers with positions in depthAreas, so that vector must not be reordered or
  // shortened once the grid is built.
  for (const S57FeatureA* area : depthAreas) depthAreaBounds.push_back(area->bounds);
  depthAreaGrid.Build(depthAreaBounds);

  for (const auto& point : pointFeatures) {
    if (point->objl == kLightsClass) {
      lights.push_back(point.get());
      continue;
    }
    const std::string_view acronym = ClassAcronym(dictionary, *point);
    if (acronym == "LITFLT" || acronym == "LITVES" || HasPrefix(acronym, "BOY")) {
      floatingAids.push_back(point.get());
    } else if (HasPrefix(acronym, "BCN")) {
      beacons.push_back(point.get());
    }
  }
}

// The first conditional instruction that fits the feature's primitive decides, looking through
// ruleA before ruleB, so a feature gets at most one record. A procedure that does not fit, such as
// the topmark one on an area, is skipped and the search goes on.
void ToOEC::BuildGeomExt(S57Feature& feature, const PresentationRule* ruleA, const PresentationRule* ruleB) {
  const bool point = feature.kind == kFeaturePoint;
  const bool area = feature.kind == kFeatureArea;
  for (const PresentationRule* rule : {ruleA, ruleB}) {
    if (rule == nullptr) continue;
    for (const auto& instruction : rule->instructions) {
      if (instruction->type != kInstCS) continue;
      const uint8_t procedure = static_cast<const InstCS&>(*instruction).procedure;
      std::unique_ptr<GeomExtRecord> record;
      if (procedure == kProcedureTopmar && point) {
        record = TopmarkRecord(static_cast<const S57FeatureP&>(feature));
      } else if (procedure == kProcedureLights && point) {
        record = LightRecord(static_cast<const S57FeatureP&>(feature));
      } else if (procedure == kProcedureObstrn || (procedure == kProcedureWrecks && (point || area))) {
        // An entry holding null means the work was done and no record is due, which is why the
        // test is for the entry and not for the record. Moving the record out leaves null behind,
        // so a second call for the same feature would find nothing to take.
        const auto ahead = depthContextsAhead.find(&feature);
        record = ahead != depthContextsAhead.end() ? std::move(ahead->second) : DepthContextRecord(feature);
      } else if (procedure == kProcedureDepare && area) {
        record = EdgeRecord(static_cast<const S57FeatureA&>(feature));
      } else {
        continue;
      }
      if (record) geomExt[&feature] = std::move(record);
      // The search ends here even when no record came out; a later instruction is not tried in its
      // place.
      return;
    }
  }
}

// Reads depthAreas and their grid, so IndexSpecialClasses must have run first.
void ToOEC::WorkOutDepthContextsAhead() {
  const auto workOut = [this](const auto& features) {
    for (const auto& feature : features) {
      if (IsAnyOf(ClassAcronym(dictionary, *feature), {"OBSTRN", "UWTROC", "WRECKS"}))
        depthContextsAhead[feature.get()] = DepthContextRecord(*feature);
    }
  };
  workOut(pointFeatures);
  workOut(lineFeatures);
  workOut(areaFeatures);
}

std::unique_ptr<GeomExtRecord> ToOEC::TopmarkRecord(const S57FeatureP& feature) const {
  const int32_t topshp = AttributeCodeOf(dictionary, "TOPSHP");
  // Only the presence of the attribute matters; its value is not read.
  if (topshp == 0 || feature.FindAttribute(topshp) == nullptr) return nullptr;
  constexpr uint8_t kOnFloatingAid = 1;
  constexpr uint8_t kOnBeacon = 0;
  const auto any = [&feature](const std::vector<const S57FeatureP*>& aids, bool exact) {
    return std::any_of(aids.begin(), aids.end(), [&](const S57FeatureP* aid) {
      return exact ? SamePosition(feature, *aid) : DistanceInMetres(feature, *aid) < kTopmarkReach;
    });
  };
  // Exact matches are tried against both sets before near ones. With a buoy 0.4 metres away and a
  // beacon at the very position, the first pass finds the beacon and the answer is kOnBeacon.
  // Within one pass a floating aid wins over a beacon.
  for (const bool exact : {true, false}) {
    if (any(floatingAids, exact)) return std::make_unique<GeomExtByte>(kOnFloatingAid);
    if (any(beacons, exact)) return std::make_unique<GeomExtByte>(kOnBeacon);
  }
  return nullptr;
}

std::unique_ptr<GeomExtRecord> ToOEC::LightRecord(const S57FeatureP& feature) const {
  auto record = std::make_unique<GeomExtPoints>();
  for (const S57FeatureP* light : lights) {
    // The light itself is left out, so a light alone at its position gets no record. A neighbour
    // without sector limits still adds a pair, made of two missing values.
    if (light == &feature || !SamePosition(feature, *light)) continue;
    record->pairs.emplace_back(NormalisedSector(NumberOr(dictionary, *light, "SECTR1")),
                               NormalisedSector(NumberOr(dictionary, *light, "SECTR2")));
  }
  if (record->pairs.empty()) return nullptr;
  return record;
}

std::unique_ptr<GeomExtRecord> ToOEC::DepthContextRecord(S57Feature& feature) const {
  auto record = std::make_unique<GeomExtPairs>();
  IntRect reach{};
  if (feature.kind == kFeaturePoint) {
    const PointGeom* point = static_cast<const S57FeatureP&>(feature).point;
    if (point == nullptr) return nullptr;
    // A point becomes a box of no extent, so one grid query serves all three primitives.
    reach = {point->x, point->y, point->x, point->y};
  } else if (feature.kind == kFeatureLine || feature.kind == kFeatureArea) {
    reach = static_cast<const S57FeatureL&>(feature).bounds;
  } else {
    return nullptr;
  }
  // Only depth areas whose bounds meet the feature's can meet it; they are visited in feature
  // order all the same.
  std::vector<int32_t> candidates;
  depthAreaGrid.Candidates(reach, candidates);
  for (const int32_t position : candidates) {
    S57FeatureA* depthArea = depthAreas[static_cast<size_t>(position)];
    // The feature may itself be one of the depth areas and must not count as its own surroundings.
    if (depthArea == &feature) continue;
    bool meets = false;
    if (feature.kind == kFeaturePoint) {
      const PointGeom& point = *static_cast<const S57FeatureP&>(feature).point;
      meets = depthArea->ContainsPoint(point.x, point.y);
    } else if (feature.kind == kFeatureLine) {
      meets = depthArea->IntersectsLine(static_cast<const S57FeatureL&>(feature));
    } else if (feature.kind == kFeatureArea) {
      meets = depthArea->IntersectsArea(static_cast<S57FeatureA&>(feature));
    }
    if (!meets) continue;
    // An unsurveyed area only raises the flag; a DRVAL1 it may carry is not used. Other areas add
    // one value each, equal depths included, and an area without DRVAL1 adds nothing.
    if (ClassAcronym(dictionary, *depthArea) == "UNSARE") {
      record->flag = 1;
    } else if (const double drval1 = NumberOr(dictionary, *depthArea, "DRVAL1"); !IsGeomExtMissing(drval1)) {
      record->values.push_back(drval1);
    }
  }
  if (record->flag == 0 && record->values.empty()) return nullptr;
  return record;
}

// Each edge gets a nibble, in the feature's edge order, and values holds the numbers for the
// flagged edges one after another, contour before depth. If edge 0 borders a contour of 10 and a
// depth area of 20, edge 1 land and edge 2 a contour of 5, values is 10, 20, 5. A reader must
// therefore walk the nibbles from the start to find an edge's numbers.
std::unique_ptr<GeomExtRecord> ToOEC::EdgeRecord(const S57FeatureA& feature) const {
  auto record = std::make_unique<GeomExtFlags>(feature.EdgeCount());
  bool anyBit = false;
  for (int32_t j = 0; j < feature.EdgeCount(); ++j) {
    uint8_t bits = 0;
    double contour = kGeomExtMissing;
    double depth = kGeomExtMissing;
    const auto shared = sharedEdges.find(feature.edges[static_cast<size_t>(j)]);
    if (shared != sharedEdges.end()) {
      for (const S57Feature* neighbour : shared->second) {
        if (neighbour == &feature) continue;
        const std::string_view acronym = ClassAcronym(dictionary, *neighbour);
        if (neighbour->kind == kFeatureLine && acronym == "DEPCNT") {
          bits |= kEdgeDepthContour;
          // With several neighbours of a kind, the last one registered that has a value supplies
          // it; one without a value leaves the earlier number standing.
          if (const double value = NumberOr(dictionary, *neighbour, "VALDCO"); !IsGeomExtMissing(value)) contour = value;
        } else if (neighbour->kind == kFeatureArea && IsAnyOf(acronym, {"DEPARE", "DRGARE"})) {
          bits |= kEdgeDepthArea;
          if (const double value = NumberOr(dictionary, *neighbour, "DRVAL1"); !IsGeomExtMissing(value)) depth = value;
        } else if (IsAnyOf(acronym, {"LNDARE", "UNSARE"})) {
          bits |= kEdgeLand;
        } else if (IsAnyOf(acronym, {"RIVERS", "LAKARE", "CANALS", "DOCARE"})) {
          bits |= kEdgeWater;
        }
      }
    }
    record->SetNibble(j, bits);
    // The number is pushed even when it is still the missing value. Leaving it out would shift the
    // numbers of all later edges against their bits.
    if (bits & kEdgeDepthContour) record->values.push_back(contour);
    if (bits & kEdgeDepthArea) record->values.push_back(depth);
    anyBit = anyBit || bits != 0;
  }
  // Without a flagged edge the record would say nothing, so none is kept.
  if (!anyBit) return nullptr;
  return record;
}

}  // namespace Tavrik
