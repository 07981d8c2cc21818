// Running ogrinfo on S-57 cells and parsing what it prints.
#include "tests/s57/gdal_reference.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

#include "tests/s57/s57_test_data.h"

namespace TavrikTest {
namespace {

// Makes one word for the shell. Inside single quotes only the single quote itself needs care: it
// closes the string, adds an escaped quote and opens it again, so it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The folder of outputs lives as long as the test program.
TempFolder& OutputFolder() {
  static TempFolder folder;
  return folder;
}

// The name comes from a hash of the path text, so PrepareGdalReadings and GdalReading must be
// given the same spelling of the path to meet at the same file.
std::filesystem::path OutputPath(const std::filesystem::path& cell, bool applyUpdates) {
  const size_t key = std::hash<std::string>()(cell.string());
  return OutputFolder().Path() / (std::to_string(key) + (applyUpdates ? "_apply.txt" : "_ignore.txt"));
}

void SkipBlanks(const std::string& s, size_t& i) {
  while (i < s.size() && s[i] == ' ') ++i;
}

// Parses "( ... )" at i: nested lists or one coordinate list.
bool ParseList(const std::string& s, size_t& i, std::vector<std::vector<WktPoint>>& paths) {
  // Calls itself for nested lists and flattens them: ((0 0,1 0),(2 2,3 3)) adds two paths,
  // whatever the depth. On success i stands behind the closing bracket; on failure paths may be
  // partly filled.
  SkipBlanks(s, i);
  if (i >= s.size() || s[i] != '(') return false;
  ++i;
  SkipBlanks(s, i);
  if (i < s.size() && s[i] == '(') {
    while (true) {
      if (!ParseList(s, i, paths)) return false;
      SkipBlanks(s, i);
      if (i < s.size() && s[i] == ',') {
        ++i;
        continue;
      }
      break;
    }
  } else {
    std::vector<WktPoint> path;
    while (i < s.size() && s[i] != ')') {
      // x y [z], ended by ',' or ')'.
      const char* start = s.c_str() + i;
      char* end = nullptr;
      WktPoint p;
      p.x = std::strtod(start, &end);
      p.y = std::strtod(end, &end);
      const char* afterY = end;
      // Depth is optional. If no third number follows, strtod leaves end at afterY, and z is 0.
      p.z = std::strtod(afterY, &end);
      if (end == afterY) p.z = 0;
      i = static_cast<size_t>(end - s.c_str());
      SkipBlanks(s, i);
      // Also stops when no number was read, as i would otherwise stay in place and the loop would
      // not end.
      if (i >= s.size() || (s[i] != ',' && s[i] != ')') || end == start) return false;
      path.push_back(p);
      if (s[i] == ',') ++i;
    }
    paths.push_back(std::move(path));
  }
  SkipBlanks(s, i);
  if (i >= s.size() || s[i] != ')') return false;
  ++i;
  return true;
}

}  // namespace

bool ParseWkt(const std::string& wkt, WktShape& shape) {
  shape = {};
  shape.kind = wkt.substr(0, wkt.find(' '));
  // An empty geometry is a success without paths; callers must look at shape.paths themselves.
  if (wkt.size() >= 5 && wkt.compare(wkt.size() - 5, 5, "EMPTY") == 0) return true;
  const size_t open = wkt.find('(');
  if (open == std::string::npos) return false;
  size_t i = open;
  return ParseList(wkt, i, shape.paths);
}

std::vector<std::string> GdalListItems(const std::string& value) {
  std::vector<std::string> items;
  const size_t colon = value.find(':');
  if (value.size() < 2 || value.front() != '(' || value.back() != ')' || colon == std::string::npos) {
    return items;
  }
  // For (3:1,2,3) the colon is at 2 and the length 9, so the body is the 5 characters 1,2,3. The
  // count before the colon is not used.
  const std::string body = value.substr(colon + 1, value.size() - colon - 2);
  if (body.empty()) return items;
  std::istringstream in(body);
  for (std::string item; std::getline(in, item, ',');) items.push_back(item);
  // getline yields nothing after a final comma, so the last empty item is added by hand: (2:a,)
  // gives a and an empty text.
  if (body.back() == ',') items.emplace_back();
  return items;
}

bool PrepareGdalReadings(const std::vector<std::pair<std::filesystem::path, bool>>& cells) {
  if (std::system("command -v ogrinfo >/dev/null 2>&1") != 0) return false;
  const auto script = OutputFolder().Path() / "run.sh";
  {
    // The enclosing block closes the stream, so the script is fully written before the shell runs
    // it.
    std::ofstream out(script);
    for (const auto& [cell, apply] : cells) {
      const auto output = OutputPath(cell, apply);
      if (std::filesystem::exists(output)) continue;
      // The ogrinfo runs go on side by side, and wait holds the script until they end. Output is
      // renamed from .part only after ogrinfo succeeds, so an existing output file is a complete
      // one.
      out << "(ogrinfo -ro -q -al -oo UPDATES=" << (apply ? "APPLY" : "IGNORE")
          << " -oo RETURN_PRIMITIVES=ON -oo LNAM_REFS=ON -oo RETURN_LINKAGES=ON -oo RECODE_BY_DSSI=ON "
          << Quoted(cell.string()) << " > " << Quoted(output.string() + ".part") << " 2>/dev/null && mv "
          << Quoted(output.string() + ".part") << " " << Quoted(output.string()) << ") &\n";
    }
    out << "wait\n";
  }
  // A plain wait returns 0 even if a run failed. True therefore means that the script ran; whether
  // a cell was read shows in GdalReading.
  return std::system(("sh " + Quoted(script.string())).c_str()) == 0;
}

std::optional<GdalCell> GdalReading(const std::filesystem::path& cell, bool applyUpdates) {
  std::ifstream in(OutputPath(cell, applyUpdates));
  if (!in) return std::nullopt;
  GdalCell reading;
  // Points into reading.features, which may move when it grows, so it is set anew with each
  // feature, and lastField is cleared along with it.
  GdalFeature* current = nullptr;
  GdalField* lastField = nullptr;
  std::string pendingBreaks;  // blank lines end a feature unless more of a text value follows
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) {
      pendingBreaks += '\n';
      continue;
    }
    // Held-back blank lines count only if the next line continues a value: a, a blank line and b
    // give a, two line breaks and b. Before any other line they are dropped.
    const std::string breaks = std::exchange(pendingBreaks, std::string());
    if (line.rfind("OGRFeature(", 0) == 0) {
      GdalFeature& feature = reading.features.emplace_back();
      // The prefix is 11 characters long; OGRFeature(DEPARE):12 gives DEPARE.
      feature.layer = line.substr(11, line.find(')') - 11);
      current = &feature;
      lastField = nullptr;
      continue;
    }
    if (current == nullptr || line.rfind("Layer name:", 0) == 0) continue;
    if (line.size() < 3 || line.compare(0, 2, "  ") != 0) {
      // A text value that holds line breaks goes on over the following lines.
      if (lastField != nullptr) lastField->value += breaks + "\n" + line;
      continue;
    }
    const size_t typeOpen = line.find(" (", 2);
    const size_t equals = line.find(") = ", 2);
    // A field line is one word, a type in brackets and a value: DRVAL1 (Real) = 5.5. A geometry
    // such as POINT (1 2) lacks the equals sign and goes to the other branch.
    if (typeOpen != std::string::npos && equals != std::string::npos && typeOpen < equals &&
        line.find(' ', 2) == typeOpen) {
      GdalField field{line.substr(typeOpen + 2, equals - typeOpen - 2), line.substr(equals + 4)};
      lastField = &(current->fields[line.substr(2, typeOpen - 2)] = std::move(field));
    } else {
      current->geometry = line.substr(2);
      lastField = nullptr;
    }
  }
  return reading;
}

}  // namespace TavrikTest
