// The DAI exchange form. Every line is a field: a four-letter tag, a five-digit length, the
// data, ended by a unit terminator (0x1F) and the line end. A module starts with a "0001" field,
// names its kind in the next field, and ends with "****". Comment lines start with ";".
//
// Fields used:
//   SYMD  name(8) kind(1) pivot column(5) pivot row(5) ...        SCRF colours  SVCT vectors
//   LIND  name(8) pivot column(5) pivot row(5) ...                 LCRF colours  LVCT vectors
//   PATD  name(8) kind(1) fill(3: STG, LIN) spacing(3: CON, SCL) minimum distance(5)
//         maximum distance(5) pivot column(5) pivot row(5) ...     PCRF colours  PVCT vectors
#include "tools/pslb_builder/dai_file.h"

#include <charconv>
#include <fstream>

namespace Tavrik::PslbBuilder {
namespace {

constexpr std::size_t kTagLength = 4;
constexpr std::size_t kFieldPrefix = 9;  // tag and five-digit length
constexpr std::size_t kNameLength = 8;
constexpr std::size_t kNumberLength = 5;
constexpr std::size_t kPatternTypeLength = 3;
constexpr char kUnitTerminator = '\x1F';

// Positions of the fields' numbers after the name.
constexpr std::size_t kSymdPivot = kNameLength + 1;
constexpr std::size_t kLindPivot = kNameLength;
constexpr std::size_t kPatdFill = kNameLength + 1;
constexpr std::size_t kPatdSpacing = kPatdFill + kPatternTypeLength;
constexpr std::size_t kPatdMinimum = kPatdSpacing + kPatternTypeLength;
constexpr std::size_t kPatdMaximum = kPatdMinimum + kNumberLength;
constexpr std::size_t kPatdPivot = kPatdMaximum + kNumberLength;

bool Number(const std::string& data, std::size_t at, int& value)
{
    if (data.size() < at + kNumberLength) return false;
    const char* first = data.data() + at;
    const char* last = first + kNumberLength;
    while (first < last && *first == ' ') ++first;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && ptr == last;
}

bool Pivot(const std::string& data, std::size_t at, SourceItem& item)
{
    return Number(data, at, item.pivotX) && Number(data, at + kNumberLength, item.pivotY);
}

class DaiModules {
public:
    DaiModules(std::vector<SourceItem>& items, std::string& error) : items_(items), error_(error) {}

    bool Field(const std::string& tag, const std::string& data)
    {
        if (tag == "0001") {
            open_ = false;
            return true;
        }
        if (tag == "****") return Finish();
        if (tag == "SYMD" || tag == "LIND" || tag == "PATD") return Begin(tag, data);
        if (!open_) return true;
        if (tag == "SCRF" || tag == "LCRF" || tag == "PCRF") current_.colorRefs = data;
        else if (tag == "SVCT" || tag == "LVCT" || tag == "PVCT") current_.vectors += data;
        return true;
    }

    bool Finish()
    {
        if (open_ && !current_.vectors.empty()) items_.push_back(current_);
        open_ = false;
        return true;
    }

private:
    bool Begin(const std::string& tag, const std::string& data)
    {
        current_ = SourceItem();
        open_ = true;
        current_.name = data.substr(0, kNameLength);
        bool ok = data.size() >= kNameLength;
        if (tag == "SYMD") {
            current_.kind = ItemKind::kSymbol;
            ok = ok && Pivot(data, kSymdPivot, current_);
        } else if (tag == "LIND") {
            current_.kind = ItemKind::kLinestyle;
            ok = ok && Pivot(data, kLindPivot, current_);
        } else {
            current_.kind = ItemKind::kPattern;
            int lo = 0;
            int hi = 0;
            ok = ok && Number(data, kPatdMinimum, lo) && Number(data, kPatdMaximum, hi) &&
                 Pivot(data, kPatdPivot, current_);
            current_.fill.fillType = data.compare(kPatdFill, kPatternTypeLength, "LIN") == 0 ? 1 : 0;
            current_.fill.spaceType = data.compare(kPatdSpacing, kPatternTypeLength, "SCL") == 0 ? 1 : 0;
            current_.fill.horzMin = current_.fill.vertMin = static_cast<std::int16_t>(lo);
            current_.fill.horzMax = current_.fill.vertMax = static_cast<std::int16_t>(hi);
        }
        if (!ok) error_ = "malformed " + tag + " field '" + data + "'";
        return ok;
    }

    std::vector<SourceItem>& items_;
    std::string& error_;
    SourceItem current_;
    bool open_ = false;
};

}  // namespace

bool ReadDaiFile(const std::string& path, std::vector<SourceItem>& items, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    DaiModules modules(items, error);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == kUnitTerminator)) line.pop_back();
        if (line.empty() || line[0] == ';' || line.size() < kTagLength) continue;
        const std::string tag = line.substr(0, kTagLength);
        const std::string data = line.size() > kFieldPrefix ? line.substr(kFieldPrefix) : std::string();
        if (!modules.Field(tag, data)) {
            error = path + ": " + error;
            return false;
        }
    }
    return modules.Finish();
}

}  // namespace Tavrik::PslbBuilder
