// Attributes of the feature model: copying them from a feature record and the small readers of
// SCAMIN, list values, dates, information texts and sounding quality.
#include "s57/s57_feature.h"

#include <algorithm>

#include "core/code_page.h"
#include "core/text.h"
#include "s57/decimal_prefix.h"
#include "s57/dictionary_lookup.h"

namespace Tavrik {
namespace {

// Feature pointer relationship indicators that the model keeps.
constexpr uint8_t kRindSlave = 2;
constexpr uint8_t kRindPeer = 3;

// Length of the date forms CCYYMMDD, --MMDD and --MM.
constexpr size_t kFullDateLength = 8;
constexpr size_t kMonthDayLength = 6;
constexpr size_t kMonthLength = 4;

// A sounding set's QUAPOS of 2 to 9 marks a position of low accuracy.
constexpr uint8_t kFirstInaccurateQuapos = 2;
constexpr uint8_t kLastInaccurateQuapos = 9;

// Keeps the value up to its first byte where no complete UTF-8 sequence begins.
void CutAtInvalidUtf8(std::string& value) {
  // pos always stands at the start of a sequence, so a cut there never leaves part of a character
  // behind.
  size_t pos = 0;
  while (pos < value.size()) {
    // The window ends with the string, so a sequence cut short at the end is measured only on the
    // bytes it has. The cap of 6 also keeps the cast to int in range for a value of any length.
    const int length = Utf8CharLength(reinterpret_cast<const unsigned char*>(value.data()) + pos,
                                      static_cast<int>(std::min<size_t>(value.size() - pos, 6)));
    // Leaving on zero or less also keeps the loop from standing still or stepping backwards.
    if (length <= 0) break;
    pos += static_cast<size_t>(length);
  }
  value.resize(pos);
}

// An optional sign followed by at least one digit and nothing else.
bool IsSignedInteger(std::string_view text) noexcept {
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  // The emptiness test is needed because all_of holds for an empty range: without it "" or a lone
  // "-" would pass. Only one sign is removed, so "+-5" fails on its second character.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// The lists are cleared before they are filled, so a feature can be filled again without keeping
// old entries. The kind and the geometry members are left as they are.
void CopyAttributes(const S57FeatureRecord& record, S57Feature& feature) {
  feature.prim = record.PRIM;
  feature.grup = record.GRUP;
  feature.objl = record.OBJL;
  feature.lnam = MakeLnam(record.FIDN, record.FIDS, record.AGEN);
  feature.attributes.clear();
  feature.attributes.reserve(record.attributes.size() + record.nationalAttributes.size());
  for (const S57Attribute& attribute : record.attributes) {
    S57Attribute& copy = feature.attributes.emplace_back(attribute);
    CutAtInvalidUtf8(copy.ATVL);
  }
  // National attributes go after the others. FindAttribute returns the first match, so when both
  // lists carry the same code the ATTF value is the one the readers see.
  for (const S57NationalAttribute& attribute : record.nationalAttributes) {
    S57Attribute& copy = feature.attributes.emplace_back();
    copy.ATTL = attribute.ATTL;
    copy.ATVL = WideToUtf8(attribute.ATVL, kCodePageUtf8);
    CutAtInvalidUtf8(copy.ATVL);
  }
  feature.slaveRefs.clear();
  feature.peerRefs.clear();
  for (const S57FeaturePointer& pointer : record.featurePointers) {
    // Packed the same way as the feature's own lnam, so a reference can be matched by comparing
    // integers: FIDN 5, FIDS 2, AGEN 1 gives 0x0001000200000005.
    const uint64_t lnam = MakeLnam(pointer.FIDN, pointer.FIDS, pointer.AGEN);
    if (pointer.RIND == kRindSlave) feature.slaveRefs.push_back(lnam);
    if (pointer.RIND == kRindPeer) feature.peerRefs.push_back(lnam);
  }
}

// The result points into the attributes vector, so it is valid only until that vector is changed,
// for example by another CopyAttributes.
const S57Attribute* S57Feature::FindAttribute(int32_t code) const noexcept {
  for (const S57Attribute& attribute : attributes) {
    if (attribute.ATTL == code) return &attribute;
  }
  return nullptr;
}

int32_t S57Feature::GetScamin(const S57Dictionary* dictionary) const {
  const S57Attribute* scamin = FindAttribute(AttributeCodeOf(dictionary, "SCAMIN"));
  if (scamin == nullptr || !IsSignedInteger(scamin->ATVL)) return 0;
  // A negative value passes the sign check above and is raised to 0 here.
  return std::max(0, DecimalPrefixValue(scamin->ATVL));
}

bool S57Feature::GetListFlags(int32_t code, uint8_t (&flags)[kListFlagCount]) const {
  std::fill(std::begin(flags), std::end(flags), uint8_t{0});
  const S57Attribute* list = FindAttribute(code);
  if (list == nullptr) return false;
  std::vector<std::string> items;
  // A comma takes precedence over a slash: "3/4,5" is split into "3/4" and "5", while "3/4" alone
  // is split at the slash.
  if (list->ATVL.find(',') != std::string::npos) {
    SplitString(list->ATVL, ",", items);
  } else if (list->ATVL.find('/') != std::string::npos) {
    SplitString(list->ATVL, "/", items);
  } else {
    // Trimmed on a copy, since the attribute itself must stay unchanged. A blank value adds no
    // item and so sets no flag, yet the method still returns true.
    std::string item = list->ATVL;
    TrimLeft(item, kWhitespace);
    TrimRight(item, kWhitespace);
    if (!item.empty()) items.push_back(std::move(item));
  }
  for (const std::string& item : items) {
    const int32_t value = DecimalPrefixValue(item);
    // The range check guards the array write: 31 sets the last flag and 32 is ignored. A repeated
    // value just sets its flag again.
    if (value >= 0 && value < kListFlagCount) flags[value] = 1;
  }
  return true;
}

// This makes nine dictionary lookups. The HasDate and HasInformation overloads that take a
// dictionary build a new object on each call, so loops over many features should build one and
// pass it in.
FeatureMarkCodes::FeatureMarkCodes(const S57Dictionary* dictionary)
    : dates{AttributeCodeOf(dictionary, "DATSTA"), AttributeCodeOf(dictionary, "DATEND"),
            AttributeCodeOf(dictionary, "PERSTA"), AttributeCodeOf(dictionary, "PEREND")},
      information{AttributeCodeOf(dictionary, "INFORM"), AttributeCodeOf(dictionary, "TXTDSC"),
                  AttributeCodeOf(dictionary, "PICREP"), AttributeCodeOf(dictionary, "NINFOM"),
                  AttributeCodeOf(dictionary, "NTXTDS")} {}

bool S57Feature::HasDate(const FeatureMarkCodes& codes) const {
  for (const int32_t code : codes.dates) {
    const S57Attribute* date = FindAttribute(code);
    int32_t year, month, day;
    // Only the success of the parse matters and its three parts are dropped. An attribute that
    // fails to parse does not end the search.
    if (date != nullptr && ParseS57Date(date->ATVL, year, month, day)) return true;
  }
  return false;
}

bool S57Feature::HasInformation(const FeatureMarkCodes& codes) const {
  for (const int32_t code : codes.information) {
    const S57Attribute* text = FindAttribute(code);
    if (text != nullptr && !text->ATVL.empty()) return true;
  }
  return false;
}

// Each entry of values must lie in 0 to 31, because it indexes flags unchecked.
bool S57Feature::HasListValue(const S57Dictionary* dictionary, std::string_view acronym,
                              std::initializer_list<int> values) const {
  uint8_t flags[kListFlagCount];
  if (!GetListFlags(AttributeCodeOf(dictionary, acronym), flags)) return false;
  return std::any_of(values.begin(), values.end(), [&](int v) { return flags[v] != 0; });
}

void S57FeatureS::GetSoundingFlags(const S57Dictionary* dictionary, uint8_t& swept,
                                   uint8_t& lowAccuracy) const {
  swept = HasListValue(dictionary, "TECSOU", {6}) ? 1 : 0;
  // A feature without a sounding set counts as quapos 0, which is outside the inaccurate range, so
  // its attributes decide.
  const uint8_t quapos = soundings != nullptr ? soundings->quapos : 0;
  // A quapos of 4 settles the answer without reading attributes, while 1 or 10 falls through to
  // QUASOU and STATUS.
  if (quapos >= kFirstInaccurateQuapos && quapos <= kLastInaccurateQuapos) {
    lowAccuracy = 1;
  } else {
    lowAccuracy = HasListValue(dictionary, "QUASOU", {3, 4, 5, 8, 9}) ||
                          HasListValue(dictionary, "STATUS", {18})
                      ? 1
                      : 0;
  }
}

bool ParseS57Date(std::string_view text, int32_t& year, int32_t& month, int32_t& day) {
  // Zeroed first, so the outputs are defined on failure too and the short forms need to set only
  // the parts they carry.
  year = month = day = 0;
  if (text.size() == kFullDateLength) {
    year = DecimalPrefixValue(text.substr(0, 4));
    month = DecimalPrefixValue(text.substr(4, 2));
    day = DecimalPrefixValue(text.substr(6, 2));
    return true;
  }
  const bool monthForm = text.size() == kMonthDayLength || text.size() == kMonthLength;
  // The dashes tell the short forms from other texts of 4 or 6 characters: "--0412" gives year 0,
  // month 4, day 12, and "--04" leaves the day 0, but "0412" is rejected.
  if (!monthForm || text.substr(0, 2) != "--") return false;
  month = DecimalPrefixValue(text.substr(2, 2));
  if (text.size() == kMonthDayLength) day = DecimalPrefixValue(text.substr(4, 2));
  return true;
}

}  // namespace Tavrik
