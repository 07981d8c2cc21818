// Our reading of every shared S-57 cell, base alone and with its updates, against GDAL's:
// per-class feature counts, record identifiers and versions, every attribute value (national
// ones included), feature-to-feature pointers, spatial linkages, node and edge records, and
// geometry after our projection (points, soundings and lines within 1 cm, areas by ring count,
// vertex count, area and bounds).
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "core/code_page.h"
#include "core/mercator_projection.h"
#include "portrayal/view/world_coordinates.h"
#include "s57/decimal_prefix.h"
#include "s57/s57_reader.h"
#include "s57/vector_topology.h"
#include "tests/s57/gdal_reference.h"
#include "tests/s57/s57_test_data.h"

namespace {

using namespace TavrikTest;
using Tavrik::IntPoint;
using Tavrik::S57FeatureRecord;
using Tavrik::S57Reader;

// The code page the import offers by default. GDAL recodes texts by the lexical level each cell
// declares; our reader falls back on that level wherever this code page cannot decode a text, so
// every attribute text must read the same.
constexpr int32_t kComparisonCodePage = 0;

// Geometry must agree to one fixed unit (1 cm); areas to this fraction of their size.
constexpr int64_t kFixedTolerance = 1;
// Relative to GDAL's area, not absolute: for an area of 5,000,000 square units the two sums may
// differ by 5.
constexpr double kAreaTolerance = 1e-6;

// Examples of each kind of difference kept for the failure message.
constexpr size_t kExamplesPerKind = 3;

// Fields GDAL adds to every feature; all others are attributes by acronym.
const std::set<std::string> kRecordFields = {"RCID", "PRIM", "GRUP", "OBJL", "RVER", "AGEN",
                                             "FIDN", "FIDS", "LNAM", "LNAM_REFS", "FFPT_RIND",
                                             "NAME_RCNM", "NAME_RCID", "ORNT", "USAG", "MASK"};
// Held as a constant because CompareFeature notes differences under this text and the test erases
// that same key from the counts before comparing them.
const std::string kOutsideSchema = "attribute outside the class schema";
// Run sends these layers to ComparePrimitive. They are spatial records without an object class, so
// they must not reach the class counts or the feature lookup by RCID.
const std::set<std::string> kPrimitiveLayers = {"IsolatedNode", "ConnectedNode", "Edge", "Face"};

// A base cell found in the shared data. The name serves both as the test's name suffix and as the
// key that ExpectedDifferences is searched by, so changing how it is formed detaches the expected
// lists from their cells.
struct Cell {
  std::string name;
  std::filesystem::path path;
  bool hasUpdates = false;
};

// Finds the base cells by walking the shared folder for regular files ending in .000. It is called
// once to instantiate the tests and again to prepare GDAL's readings, so both see the same paths
// as long as the folder does not change.
std::vector<Cell> SharedCells() {
  std::vector<Cell> cells;
  const auto root = SharedS57("");
  // Without the shared data the list is empty and no test is instantiated, which the macro at the
  // end of the file permits.
  if (!std::filesystem::exists(root)) return cells;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".000") continue;
    Cell cell;
    cell.path = entry.path();
    // The path relative to the root, without its extension, keeps cells of the same file name in
    // different folders apart. For example s58/AA400001/ENC_ROOT/AA400001.000 becomes
    // s58_AA400001_ENC_ROOT_AA400001.
    std::string relative = std::filesystem::relative(entry.path(), root).replace_extension().string();
    for (char& c : relative) {
      // GoogleTest accepts only letters, digits and underscores in parameterized test names.
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    cell.name = relative;
    auto first = entry.path();
    // replace_extension changes the path in place, hence the copy in first. One neighbouring .001
    // file is enough to ask for a second reading with updates.
    cell.hasUpdates = std::filesystem::exists(first.replace_extension(".001"));
    cells.push_back(cell);
  }
  // Directory iteration has no defined order; sorting by name gives the tests the same order on
  // each machine.
  std::sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.name < b.name; });
  return cells;
}

// The rows of one of GDAL's catalogue tables, split at commas outside quotes.
std::vector<std::vector<std::string>> CatalogueRows(const std::string& file) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(SharedS57("dictionary/" + file));
  std::string line;
  // The first line holds the column titles and is dropped.
  std::getline(in, line);
  while (std::getline(in, line)) {
    // A row starts with one empty value, so values.back() is valid at once and row[0] exists even
    // for a blank line.
    std::vector<std::string>& values = rows.emplace_back(1);
    bool quoted = false;
    for (const char c : line) {
      if (c == '"') {
        // Quotes only switch the state and are not kept: 7,"a,b",c gives the three values 7 and
        // a,b and c.
        quoted = !quoted;
      } else if (c == ',' && !quoted) {
        values.emplace_back();
      } else {
        values.back() += c;
      }
    }
  }
  return rows;
}

// Attribute codes by acronym from GDAL's own catalogue table.
const std::map<std::string, int32_t>& AttributeCodes() {
  // The table is parsed on the first call and kept for the rest of the run, since the lookup
  // happens for each attribute of each feature.
  static const std::map<std::string, int32_t> codes = [] {
    std::map<std::string, int32_t> m;
    for (const auto& row : CatalogueRows("s57attributes.csv")) {
      const int32_t code = Tavrik::DecimalPrefixValue(row[0]);
      // Rows without a positive code or without a third column are passed over; the acronym is
      // taken from that third column.
      if (code > 0 && row.size() > 2) m[row[2]] = code;
    }
    return m;
  }();
  return codes;
}

// Attribute codes that GDAL's schema gives each object class: GDAL drops the others.
const std::map<int32_t, std::set<int32_t>>& ClassAttributes() {
  static const std::map<int32_t, std::set<int32_t>> classes = [] {
    std::map<int32_t, std::set<int32_t>> m;
    for (const auto& row : CatalogueRows("s57objectclasses.csv")) {
      const int32_t code = Tavrik::DecimalPrefixValue(row[0]);
      // Six columns are required because the loop below reads up to row[5].
      if (code <= 0 || row.size() < 6) continue;
      // Columns 3 to 5 each hold a list of acronyms separated by semicolons. The three lists are
      // merged into one set, as the comparison only asks whether the class has the attribute at
      // all.
      for (size_t column = 3; column <= 5; ++column) {
        std::istringstream list(row[column]);
        for (std::string acronym; std::getline(list, acronym, ';');) {
          const auto it = AttributeCodes().find(acronym);
          // An acronym that the attribute table does not know has no code to store and is left
          // out.
          if (it != AttributeCodes().end()) m[code].insert(it->second);
        }
      }
    }
    return m;
  }();
  return classes;
}

// Takes GDAL's longitude and latitude through the same default projection that the Comparer gives
// to the topology, then to fixed units, so both sides can be compared as integers.
IntPoint Project(double lon, double lat) {
  double x = 0, y = 0;
  MercatorProjection::DefaultInstance().Forward(lon, lat, x, y);
  return {Tavrik::WorldToFixed(x), Tavrik::WorldToFixed(y)};
}

// The tolerance holds for each axis by itself: (100, 200) is near (101, 199) but not near (102,
// 200). Widening to 64 bits first keeps the subtraction from overflowing.
bool Near(const IntPoint& a, const IntPoint& b) {
  return std::llabs(int64_t{a.x} - b.x) <= kFixedTolerance && std::llabs(int64_t{a.y} - b.y) <= kFixedTolerance;
}

// Builds the 16 hexadecimal digits in which GDAL writes a feature's long name: agency, feature
// number, subdivision. AGEN 550, FIDN 1 and FIDS 2 give 0226000000010002. The buffer of 20 leaves
// room for the closing zero.
std::string Lnam(uint16_t agen, uint32_t fidn, uint16_t fids) {
  char text[20];
  std::snprintf(text, sizeof text, "%04X%08X%04X", agen, fidn, fids);
  return text;
}

// Appends points, leaving out a point equal to the last one kept (where parts join).
void AppendJoined(std::vector<IntPoint>& out, const std::vector<IntPoint>& part) {
  for (size_t i = 0; i < part.size(); ++i) {
    if (i == 0 && !out.empty() && out.back() == part[0]) continue;
    out.push_back(part[i]);
  }
}

// Shoelace formula over consecutive points. The ring must repeat its first point at the end, as no
// closing side is added here. For (0,0) (10,0) (10,10) (0,10) (0,0) the terms are 0, 100, 100 and
// 0, so twice is 200 and the area 100. The absolute value makes the direction of the ring
// irrelevant.
double RingArea(const std::vector<IntPoint>& ring) {
  double twice = 0;
  for (size_t i = 0; i + 1 < ring.size(); ++i) {
    twice += static_cast<double>(ring[i].x) * ring[i + 1].y - static_cast<double>(ring[i + 1].x) * ring[i].y;
  }
  return std::fabs(twice) / 2;
}

// One rectangle around the points of all rings together, so neither the order of the rings nor
// their starting points affect it.
Tavrik::IntRect Bounds(const std::vector<std::vector<IntPoint>>& rings) {
  std::vector<IntPoint> all;
  for (const auto& r : rings) all.insert(all.end(), r.begin(), r.end());
  return Tavrik::BoundingRect(all);
}

// Collects disagreements by kind instead of failing at the first one, so a single run shows the
// whole picture of a cell. The counts are what the test checks; the examples only feed the
// message.
class Differences {
 public:
  void Note(const std::string& kind, const std::string& example) {
    auto& entry = kinds_[kind];
    // The old count is tested before it grows, so the notes that find 0, 1 or 2 add their example
    // and from the fourth on only the number rises.
    if (entry.first++ < static_cast<int>(kExamplesPerKind)) entry.second += "\n    " + example;
  }
  int Count(const std::string& kind) const {
    const auto it = kinds_.find(kind);
    return it == kinds_.end() ? 0 : it->second.first;
  }
  bool Empty() const { return kinds_.empty(); }
  std::string Summary() const {
    std::string s;
    for (const auto& [kind, entry] : kinds_) s += "\n  " + kind + ": " + std::to_string(entry.first) + entry.second;
    return s;
  }
  // Returns the counts without examples, in the same form as ExpectedDifference::kinds, so that
  // the two maps can be compared directly.
  std::map<std::string, int> Counts() const {
    std::map<std::string, int> m;
    for (const auto& [kind, entry] : kinds_) m[kind] = entry.first;
    return m;
  }

 private:
  // Holds the count and the joined example text by kind. An entry comes into being only in Note,
  // so an empty map means that nothing differed.
  std::map<std::string, std::pair<int, std::string>> kinds_;
};

// Our value of an attribute as GDAL would print it: the last entry of the code (GDAL sets the
// field once per entry, so a repeated code keeps its last value), national texts in UTF-8.
std::optional<std::string> OurValue(const S57FeatureRecord& f, int32_t code) {
  // Stays without a value when the record lacks the code, which differs from an attribute that is
  // present with empty text. National attributes are searched second, so they win if a code stands
  // in both lists.
  std::optional<std::string> value;
  for (const auto& a : f.attributes) {
    if (a.ATTL == code) value = a.ATVL;
  }
  for (const auto& a : f.nationalAttributes) {
    if (a.ATTL == code) value = Tavrik::WideToUtf8(a.ATVL, Tavrik::kCodePageUtf8);
  }
  return value;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string s;
  for (const auto& item : items) s += (s.empty() ? "" : ",") + item;
  return s;
}

// The field type printed by GDAL decides how the texts are compared. Numbers are compared by
// value, so that 1.50 and 1.5 agree as Real; types not named here are compared as text.
bool SameValue(const GdalField& gdal, const std::string& ours) {
  if (gdal.type == "Integer") return Tavrik::DecimalPrefixValue(ours) == Tavrik::DecimalPrefixValue(gdal.value);
  if (gdal.type == "Real") return std::fabs(std::strtod(ours.c_str(), nullptr) - std::strtod(gdal.value.c_str(), nullptr)) < 1e-9;
  if (gdal.type == "StringList" || gdal.type == "IntegerList") {
    // GDAL's list splitting drops empty items.
    std::vector<std::string> items;
    std::istringstream in(ours);
    for (std::string item; std::getline(in, item, ',');) {
      if (!item.empty()) items.push_back(item);
    }
    // The text 1,,3 of ours becomes the items 1 and 3 and so equals GDAL's (2:1,3). The order of
    // the items still counts.
    return items == GdalListItems(gdal.value);
  }
  // The blank line that ends a printed feature cannot be told from a trailing line break.
  auto trimmed = [](std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  };
  return trimmed(gdal.value) == trimmed(ours);
}

// Compares one reading of a cell with GDAL's reading of the same cell. Construct it, call Run
// once, then take the results from diff and geometriesCompared.
class Comparer {
 public:
  Comparer(const S57Reader& reader, const GdalCell& gdal) : reader_(reader), gdal_(gdal) {
    // Build comes before Convert because the projection works on the geometry that Build has
    // gathered. The feature builders called later rely on both having run.
    topology_.Build(reader);
    topology_.Convert(MercatorProjection::DefaultInstance(), reader.dspm.COMF);
  }

  // Walks GDAL's features once and looks up ours by RCID. Class and primitive counts are only
  // gathered on the way and compared after the loop, when they are complete.
  void Run() {
    std::map<uint32_t, const S57FeatureRecord*> ours;
    std::map<int32_t, int> ourClasses, gdalClasses;
    for (const auto& f : reader_.features) {
      ours[f->RCID] = f.get();
      ++ourClasses[f->OBJL];
    }
    std::map<std::string, std::map<uint32_t, int32_t>> gdalPrimitives;
    for (const GdalFeature& g : gdal_.features) {
      if (g.layer == "DSID") {
        CompareDsid(g);
      } else if (kPrimitiveLayers.count(g.layer) != 0) {
        ComparePrimitive(g, gdalPrimitives[g.layer]);
      } else {
        // Counted before the lookup, so a feature missing on our side can show up twice: as a
        // missing feature and as a difference in its class count.
        ++gdalClasses[Int(g, "OBJL")];
        const auto it = ours.find(static_cast<uint32_t>(Int(g, "RCID")));
        if (it == ours.end()) {
          diff.Note("feature missing", g.layer + " RCID " + std::to_string(Int(g, "RCID")));
          continue;
        }
        CompareFeature(g, *it->second);
      }
    }
    // A feature that only we have is not met in the loop over GDAL's features; it comes to light
    // here as a higher count for its class.
    for (const auto& [objl, count] : ourClasses) {
      // Looking up a class that GDAL lacks inserts it with 0. That does not disturb the next loop,
      // which reports only classes absent from ourClasses.
      if (gdalClasses[objl] != count) {
        diff.Note("class count", "OBJL " + std::to_string(objl) + ": ours " + std::to_string(count) +
                                     ", GDAL " + std::to_string(gdalClasses[objl]));
      }
    }
    for (const auto& [objl, count] : gdalClasses) {
      if (ourClasses.count(objl) == 0) diff.Note("class count", "OBJL " + std::to_string(objl) + " only in GDAL");
    }
    // If GDAL printed no such layer, the lookup yields an empty map, and records of ours then
    // count as a difference.
    CompareVectorCount("IsolatedNode", reader_.isolatedNodes, gdalPrimitives["IsolatedNode"]);
    CompareVectorCount("ConnectedNode", reader_.connectedNodes, gdalPrimitives["ConnectedNode"]);
    CompareVectorCount("Edge", reader_.edges, gdalPrimitives["Edge"]);
  }

  Differences diff;
  int geometriesCompared = 0;

 private:
  // Returns -1 for a field that GDAL did not print, so that an absent field normally differs from
  // our value instead of passing as 0.
  static int32_t Int(const GdalFeature& g, const std::string& name) {
    const GdalField* f = g.Find(name);
    return f == nullptr ? -1 : Tavrik::DecimalPrefixValue(f->value);
  }

  // The number of the last update applied shows whether both readers brought the cell to the same
  // state. A GDAL reading without this field is not compared.
  void CompareDsid(const GdalFeature& g) {
    const GdalField* updn = g.Find("DSID_UPDN");
    if (updn != nullptr && updn->value != reader_.dsid.UPDN) {
      diff.Note("update number", "GDAL " + updn->value + ", ours " + reader_.dsid.UPDN);
    }
  }

  template <class Record>
  void CompareVectorCount(const std::string& layer, const std::vector<std::unique_ptr<Record>>& ours,
                          const std::map<uint32_t, int32_t>& gdalVersions) {
    // Record identifiers and versions are compared as whole maps, so a missing record, an extra
    // one or another version gives one note per layer, however many records differ.
    std::map<uint32_t, int32_t> ourVersions;
    for (const auto& r : ours) ourVersions[r->RCID] = r->RVER;
    if (ourVersions != gdalVersions) {
      diff.Note(layer + " records", "ours " + std::to_string(ourVersions.size()) + ", GDAL " +
                                        std::to_string(gdalVersions.size()) + " (or versions differ)");
    }
  }

  // Files the record's version for the count made after the loop. Only edges with a printed
  // geometry go on to a comparison of points; nodes are checked by identifier and version alone.
  void ComparePrimitive(const GdalFeature& g, std::map<uint32_t, int32_t>& versions) {
    const auto rcid = static_cast<uint32_t>(Int(g, "RCID"));
    versions[rcid] = Int(g, "RVER");
    if (g.layer != "Edge" || g.geometry.empty()) return;
    const auto it = topology_.edgeGeoms.find(rcid);
    WktShape shape;
    // An edge enters edgeGeoms only with both of its nodes. A geometry text that cannot be parsed
    // is noted under the same kind.
    if (it == topology_.edgeGeoms.end() || !ParseWkt(g.geometry, shape)) {
      diff.Note("edge without both nodes", "edge " + std::to_string(rcid));
      return;
    }
    std::vector<IntPoint> reference;
    for (const auto& path : shape.paths) {
      for (const WktPoint& p : path) reference.push_back(Project(p.x, p.y));
    }
    ++geometriesCompared;
    // GDAL's edge records leave out the two node points.
    const auto& points = it->second->points;
    // Dropping the first and last point needs at least two points, which the two end nodes
    // provide. An edge of 5 points is compared with 3 points from GDAL.
    const std::vector<IntPoint> inner(points.begin() + 1, points.end() - 1);
    if (!SamePoints(inner, reference)) {
      diff.Note("edge geometry", "edge " + std::to_string(rcid) + ": ours " +
                                     std::to_string(it->second->points.size()) + " points, GDAL " +
                                     std::to_string(reference.size()));
    }
  }

  // Compares in order, point by point, so the same line in the opposite direction differs. The
  // size check comes first because the loop indexes both lists.
  static bool SamePoints(const std::vector<IntPoint>& a, const std::vector<IntPoint>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (!Near(a[i], b[i])) return false;
    }
    return true;
  }

  // Checks the identity fields, then the attributes in both directions, then pointers and
  // geometry. A difference does not stop the later checks, so one feature can add to several
  // kinds.
  void CompareFeature(const GdalFeature& g, const S57FeatureRecord& f) {
    const std::string id = g.layer + " RCID " + std::to_string(f.RCID);
    // Int yields signed 32-bit values, so FIDN is brought to that type as well; unconverted,
    // 4294967290 would not equal the same bits read as -6.
    const std::pair<const char*, int64_t> identity[] = {
        {"RVER", f.RVER}, {"PRIM", f.PRIM}, {"GRUP", f.GRUP}, {"OBJL", f.OBJL},
        {"AGEN", f.AGEN}, {"FIDN", static_cast<int32_t>(f.FIDN)}, {"FIDS", f.FIDS}};
    for (const auto& [name, value] : identity) {
      if (Int(g, name) != value) diff.Note(std::string("record ") + name, id);
    }
    // Attributes GDAL has must be ours with the same value, and ours must all be GDAL's.
    std::set<int32_t> seen;
    for (const auto& [name, field] : g.fields) {
      if (kRecordFields.count(name) != 0) continue;
      const auto code = AttributeCodes().find(name);
      if (code == AttributeCodes().end()) {
        diff.Note("attribute unknown to the table", id + " " + name);
        continue;
      }
      // Marked before the value is compared, so an attribute already noted for a differing value
      // is not noted again below as only ours.
      seen.insert(code->second);
      const auto value = OurValue(f, code->second);
      if (!value) {
        diff.Note("attribute missing", id + " " + name + " = " + field.value);
      } else if (!SameValue(field, *value)) {
        diff.Note("attribute value", id + " " + name + ": GDAL " + field.value + ", ours " + *value);
      }
    }
    const auto schema = ClassAttributes().find(f.OBJL);
    // An attribute GDAL did not print is sorted by cause: outside the class's schema, which the
    // test tolerates, or truly only ours. A class absent from the table has no schema to excuse
    // it, so its extra attributes fall under the second kind. Empty values are not counted.
    auto checkExtra = [&](int32_t code, bool empty) {
      if (empty || seen.count(code) != 0) return;
      if (schema != ClassAttributes().end() && schema->second.count(code) == 0) {
        diff.Note(kOutsideSchema, id + " code " + std::to_string(code));
      } else {
        diff.Note("attribute only ours", id + " code " + std::to_string(code));
      }
    };
    for (const auto& a : f.attributes) checkExtra(a.ATTL, a.ATVL.empty());
    for (const auto& a : f.nationalAttributes) checkExtra(a.ATTL, a.ATVL.empty());
    ComparePointers(g, f, id);
    CompareGeometry(g, f, id);
  }

  // Compares the pointers as lists of text in file order, so the same pointers in another order
  // are a difference.
  void ComparePointers(const GdalFeature& g, const S57FeatureRecord& f, const std::string& id) {
    std::vector<std::string> lnams, rinds;
    for (const auto& p : f.featurePointers) {
      lnams.push_back(Lnam(p.AGEN, p.FIDN, p.FIDS));
      rinds.push_back(std::to_string(p.RIND));
    }
    const GdalField* gl = g.Find("LNAM_REFS");
    const GdalField* gr = g.Find("FFPT_RIND");
    // A field that GDAL leaves out counts as an empty list, which is right for a feature without
    // pointers.
    if ((gl ? GdalListItems(gl->value) : std::vector<std::string>{}) != lnams ||
        (gr ? GdalListItems(gr->value) : std::vector<std::string>{}) != rinds) {
      diff.Note("feature pointers", id + ": GDAL " + (gl ? gl->value : "none") + " " + (gr ? gr->value : "") +
                                        ", ours " + Joined(lnams) + " " + Joined(rinds));
    }
    std::vector<std::string> names[5];
    for (const auto& p : f.spatialPointers) {
      // Turns the pointers into five parallel columns, as GDAL prints them. Two pointers with ORNT
      // 1 and 2 give the column 1, 2, to be compared with (2:1,2). The order here must match the
      // names in fields below.
      const int values[5] = {p.RCNM, static_cast<int>(p.RCID), p.ORNT, p.USAG, p.MASK};
      for (int k = 0; k < 5; ++k) names[k].push_back(std::to_string(values[k]));
    }
    const char* fields[5] = {"NAME_RCNM", "NAME_RCID", "ORNT", "USAG", "MASK"};
    for (int k = 0; k < 5; ++k) {
      const GdalField* field = g.Find(fields[k]);
      if ((field ? GdalListItems(field->value) : std::vector<std::string>{}) != names[k]) {
        diff.Note(std::string("spatial pointers ") + fields[k],
                  id + ": GDAL " + (field ? field->value : "none") + ", ours " + Joined(names[k]));
      }
    }
  }

  // PRIM selects what is built and compared: soundings, point, line or area. Features with another
  // PRIM get no geometry check.
  void CompareGeometry(const GdalFeature& g, const S57FeatureRecord& f, const std::string& id) {
    WktShape shape;
    // A geometry printed as EMPTY parses well but has no paths, and so counts as no geometry.
    const bool gdalHas = !g.geometry.empty() && ParseWkt(g.geometry, shape) && !shape.paths.empty();
    std::vector<std::vector<IntPoint>> reference;
    std::vector<double> depths;
    for (const auto& path : shape.paths) {
      auto& part = reference.emplace_back();
      for (const WktPoint& p : path) {
        part.push_back(Project(p.x, p.y));
        depths.push_back(p.z);
      }
    }
    // Must stand before the plain point branch, because soundings also have PRIM 1 but carry many
    // points with depths.
    if (f.PRIM == 1 && f.OBJL == Tavrik::kSoundingClass) {
      const auto ours = topology_.BuildSoundingFeature(f);
      if (!Built(ours != nullptr, gdalHas, id)) return;
      std::vector<IntPoint> flat, mine;
      for (const auto& part : reference) flat.insert(flat.end(), part.begin(), part.end());
      // When the sizes differ this is already false, and the short circuit in the loop then keeps
      // depths[k] from being read beyond its end.
      bool depthsAgree = depths.size() == ours->soundings->soundings.size();
      for (const auto& s : ours->soundings->soundings) {
        mine.push_back({s.x, s.y});
        const size_t k = mine.size() - 1;
        // Our depths are integers multiplied by SOMF: a z of 123 with SOMF 10 is 12.3 and must
        // match GDAL's third coordinate.
        depthsAgree = depthsAgree && std::fabs(depths[k] - static_cast<double>(s.z) / reader_.dspm.SOMF) < 1e-6;
      }
      Check(SamePoints(mine, flat) && depthsAgree, "sounding geometry", id);
    } else if (f.PRIM == 1) {
      const auto ours = topology_.BuildPointFeature(f);
      if (!Built(ours != nullptr, gdalHas, id)) return;
      Check(reference.size() == 1 && reference[0].size() == 1 &&
                Near({ours->point->x, ours->point->y}, reference[0][0]),
            "point geometry", id);
    } else if (f.PRIM == 2) {
      const auto ours = topology_.BuildLineFeature(f);
      if (!Built(ours != nullptr, gdalHas, id)) return;
      std::vector<IntPoint> mine, theirs;
      for (size_t e = 0; e < ours->edges.size(); ++e) {
        // A copy, because the reversal below must not alter the edge held by the line feature.
        std::vector<IntPoint> points = ours->edges[e]->points;
        // Orientation 2 means that the feature runs along the edge backwards, so points A, B, C
        // are added as C, B, A. Only then does the end of one edge meet the start of the next and
        // AppendJoined can drop the doubled node.
        if (ours->ornt[e] == 2) std::reverse(points.begin(), points.end());
        AppendJoined(mine, points);
      }
      // GDAL's parts are joined by the same rule, so a line split into parts differently still
      // compares equal.
      for (const auto& part : reference) AppendJoined(theirs, part);
      Check(SamePoints(mine, theirs), "line geometry", id);
    } else if (f.PRIM == 3) {
      auto ours = topology_.BuildAreaFeature(f);
      if (!Built(ours != nullptr, gdalHas, id)) return;
      const Tavrik::GeometryI& geometry = ours->GetGeometry();
      std::vector<std::vector<IntPoint>> rings;
      int32_t start = 0;
      // A part count of 0 stands for a single ring made of all points, so the loop runs at least
      // once and takes its size from PointCount.
      const int32_t parts = std::max(1, geometry.PartCount());
      for (int32_t p = 0; p < parts; ++p) {
        const int32_t size = geometry.PartCount() == 0 ? geometry.PointCount() : geometry.PartSizes()[p];
        // The rings lie one after another in a single array. With part sizes 5 and 4 the second
        // ring takes points 5 to 8.
        rings.emplace_back(geometry.Points() + start, geometry.Points() + start + size);
        start += size;
      }
      size_t ourVertices = 0, gdalVertices = 0;
      double ourArea = 0, gdalArea = 0;
      // Ring areas are added without sign, so holes increase the sum. That is not the true area,
      // but both sides are summed alike. Rings are not matched point by point, so their order and
      // starting vertex may differ.
      for (const auto& r : rings) ourVertices += r.size(), ourArea += RingArea(r);
      for (const auto& r : reference) gdalVertices += r.size(), gdalArea += RingArea(r);
      const auto a = Bounds(rings), b = Bounds(reference);
      const bool boundsAgree = Near({a.minX, a.minY}, {b.minX, b.minY}) && Near({a.maxX, a.maxY}, {b.maxX, b.maxY});
      Check(rings.size() == reference.size(), "area ring count", id);
      Check(ourVertices == gdalVertices, "area vertex count", id);
      // Below one square unit the limit stays at 1e-6, so a zero area does not demand exact
      // equality.
      Check(std::fabs(ourArea - gdalArea) <= kAreaTolerance * std::max(1.0, gdalArea) && boundsAgree,
            "area size or bounds", id);
    }
  }

  // Whether both sides have a geometry to compare; a difference in that is noted.
  bool Built(bool ours, bool gdal, const std::string& id) {
    // When neither side has a geometry nothing is noted, but the caller must still stop, since
    // there is no object of ours to look into.
    if (ours != gdal) diff.Note(ours ? "geometry only ours" : "geometry only GDAL", id);
    if (ours && gdal) ++geometriesCompared;
    return ours && gdal;
  }

  void Check(bool agree, const std::string& kind, const std::string& id) {
    if (!agree) diff.Note(kind, id);
  }

  // Both readings are held by reference and must outlive the Comparer; Compare keeps them as
  // locals declared before it.
  const S57Reader& reader_;
  const GdalCell& gdal_;
  Tavrik::VectorTopology topology_;
};

// One test per shared cell. GDAL runs once for the whole suite and leaves its output in files;
// each test then parses the files of its own cell.
class GdalComparison : public testing::TestWithParam<Cell> {
 protected:
  static void SetUpTestSuite() {
    std::vector<std::pair<std::filesystem::path, bool>> runs;
    for (const Cell& cell : SharedCells()) {
      runs.emplace_back(cell.path, false);
      if (cell.hasUpdates) runs.emplace_back(cell.path, true);
    }
    gdalAvailable_ = PrepareGdalReadings(runs);
  }

  // Compares one reading; returns the differences, or nothing when GDAL cannot read the cell.
  std::optional<Differences> Compare(bool applyUpdates, bool& oursRead) {
    // An empty result can also mean that our reader refused the cell; oursRead lets the caller
    // tell the two apart.
    const Cell& cell = GetParam();
    const auto gdal = GdalReading(cell.path, applyUpdates);
    S57Reader reader(nullptr, kComparisonCodePage);
    oursRead = reader.ReadCell(cell.path.string(), applyUpdates);
    if (!gdal || !oursRead) return std::nullopt;
    Comparer comparer(reader, *gdal);
    comparer.Run();
    RecordProperty(applyUpdates ? "with_updates" : "base",
                   std::to_string(reader.features.size()) + " features, " + std::to_string(reader.edges.size()) +
                       " edges, " + std::to_string(comparer.geometriesCompared) + " geometries compared, " +
                       (comparer.diff.Empty() ? "same as GDAL" : "differences:" + comparer.diff.Summary()));
    return comparer.diff;
  }

  static inline bool gdalAvailable_ = false;
};

// Where our reading differs from GDAL's by design, per cell and reading: the kind of difference
// and how often it occurs. Every other reading must agree with GDAL entirely.
struct ExpectedDifference {
  // Must equal Cell::name exactly; an entry that matches no cell and reading has no effect.
  std::string cell;
  bool withUpdates;
  std::map<std::string, int> kinds;
  std::string why;
};

const std::vector<ExpectedDifference>& ExpectedDifferences() {
  // The faulty cells of the validation sets break S-57 on purpose; each line says which fault
  // makes the readings part and which rule of ours decides it.
  static const std::vector<ExpectedDifference> expected = {
      {"s58_AA400001_ENC_ROOT_AA400001", false,
       {{"area ring count", 1}, {"area size or bounds", 1}, {"area vertex count", 1}},
       "an area whose edges meet only against their orientation: we chain edges as oriented and "
       "never turn one round, GDAL's polygon builder does"},
      {"s58_AA400006_ENC_ROOT_AA400006", false, {{"edge without both nodes", 2}},
       "edges without a beginning or end node make no edge geometry for us; GDAL keeps their points"},
      {"s58_AA400009_ENC_ROOT_AA400009", false, {{"attribute missing", 1}, {"edge without both nodes", 2}},
       "edges without nodes as above; GDAL files attribute 17000 (catach) under CATACH, its "
       "names being compared without case, while we keep the code as read"},
      {"s58_AA400012_AA400012_ENC_ROOT_AA400012", false, {{"attribute only ours", 2}, {"geometry only ours", 5}},
       "GDAL gives the cartographic objects ($AREAS, $LINES, $CSYMB) no geometry and drops two NTXTDS "
       "values; we keep both as the file holds them"},
      {"s58_AA400015_ENC_ROOT_AA400015", false, {{"geometry only GDAL", 3}},
       "soundings on 2-D nodes: a sounding needs an SG3D node, so we leave them out"},
      {"s58_AA500001_ENC_ROOT_AA500001", false,
       {{"area size or bounds", 1}, {"area vertex count", 1}, {"edge without both nodes", 2}, {"line geometry", 1}},
       "edges without nodes and an edge whose end node comes first: the features using them differ"},
      {"s58_AA500003_ENC_ROOT_AA500003", true,
       {{"class count", 1}, {"feature missing", 1}, {"update number", 1}},
       "the base's DSNM is damaged (A500003.000), so its update names another cell and we do not "
       "apply it; GDAL does not compare dataset names"},
      {"s58_AA500005_ENC_ROOT_AA500005", false, {{"geometry only GDAL", 1}},
       "an area with no closed exterior ring is left out by us; GDAL builds a polygon anyway"},
      {"s58_AA500007_ENC_ROOT_AA500007", true,
       {{"area ring count", 1}, {"area size or bounds", 1}, {"area vertex count", 1}},
       "update instructions that point to missing records are skipped one by one; the area they "
       "were meant for is then chained differently"},
      {"s58_AA500015_ENC_ROOT_AA500015", true, {{"edge without both nodes", 1}, {"geometry only GDAL", 3}},
       "the update leaves an edge without its node; the three features using it have no geometry for us"},
      {"s58_AA500016_ENC_ROOT_AA500016", true,
       {{"area ring count", 1}, {"area size or bounds", 1}, {"area vertex count", 1}, {"feature pointers", 1}},
       "pointer updates with positions out of range are skipped by us; GDAL applies them partly"},
  };
  return expected;
}

TEST_P(GdalComparison, ReadsAsGdalDoes) {
  if (!gdalAvailable_) GTEST_SKIP() << "GDAL's ogrinfo is not installed";
  // The base is always read; the reading with updates follows only where an update file exists. An
  // expected entry applies to one of the two, as withUpdates says.
  for (const bool apply : {false, true}) {
    if (apply && !GetParam().hasUpdates) continue;
    bool oursRead = false;
    const auto differences = Compare(apply, oursRead);
    // Asked separately because an empty result from Compare does not show which side failed to
    // read the cell.
    const bool gdalRead = GdalReading(GetParam().path, apply).has_value();
    if (!gdalRead) {
      // AA500004 holds a field its DDR does not describe: both refuse it. AA500010's update skips
      // an update number, which makes GDAL refuse the whole cell; we stop before that update and
      // keep the base.
      RecordProperty(apply ? "with_updates" : "base",
                     std::string("GDAL cannot read it; ours ") + (oursRead ? "reads it" : "refuses it"));
      EXPECT_EQ(oursRead, GetParam().name == "s58_AA500010_ENC_ROOT_AA500010");
      continue;
    }
    // These cells are ones GDAL reads but our reader must refuse, so reading one successfully is
    // the failure.
    if (!RefusalByDesign(GetParam().name, apply).empty()) {
      EXPECT_FALSE(oursRead);
      continue;
    }
    // Ends the test here on failure, because differences holds no value then and is dereferenced
    // below.
    ASSERT_TRUE(oursRead) << "GDAL reads " << GetParam().path;
    std::map<std::string, int> expected;
    std::string why;
    for (const auto& e : ExpectedDifferences()) {
      if (e.cell == GetParam().name && e.withUpdates == apply) {
        expected = e.kinds;
        why = e.why;
      }
    }
    std::map<std::string, int> counts = differences->Counts();
    // GDAL keeps only the attributes its schema gives a class; we keep every attribute of the
    // record. Such attributes are listed above but are no disagreement on any value.
    counts.erase(kOutsideSchema);
    // The maps must be equal, so a difference that disappears fails the test just as a new one
    // does: 2 expected edges without nodes and 1 found is a failure. Update the list when a rule
    // of ours changes.
    EXPECT_EQ(counts, expected) << (apply ? "with updates" : "base") << differences->Summary()
                                << (why.empty() ? "" : "\n  expected because: " + why);
  }
}

INSTANTIATE_TEST_SUITE_P(SharedCells, GdalComparison, testing::ValuesIn(SharedCells()),
                         [](const testing::TestParamInfo<Cell>& info) { return info.param.name; });
// Without this, GoogleTest reports a failure when the shared data is absent and the suite has no
// instances.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GdalComparison);

}  // namespace
