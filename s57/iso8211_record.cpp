// Reading data records and splitting their fields into subfield values.
#include "s57/iso8211_record.h"

#include "s57/iso8211_ddr.h"

namespace Tavrik {
namespace {

// Takes one subfield value at `pos` of the field's data (`end` excludes the terminator).
ISO8211Value TakeValue(const ISO8211SubfieldDefn& subfield, int32_t lexicalLevel,
                       const uint8_t* bytes, int32_t end, int32_t& pos) {
  // Null data marks a missing value. An empty one, whose terminator stands right at `pos`, still
  // gets a data pointer with length 0, so callers can tell the two apart.
  if (pos >= end) return {};
  ISO8211Value value{bytes + pos, 0};
  if (!subfield.variable) {
    // A fixed value is cut where the data ends: width 5 with `pos` 10 and `end` 12 gives length 2
    // and moves `pos` to 12, so the subfields after it come back missing.
    value.length = std::min(subfield.width, end - pos);
    pos += value.length;
    return value;
  }
  if (lexicalLevel == 2) {
    // UTF-16 text ends at a two-byte unit terminator.
    for (int32_t i = pos; i + 1 < end; ++i) {
      if (bytes[i] == kUnitTerminator && bytes[i + 1] == 0) {
        value.length = i - pos;
        pos = i + 2;
        return value;
      }
    }
  } else {
    for (int32_t i = pos; i < end; ++i) {
      if (bytes[i] == kUnitTerminator) {
        value.length = i - pos;
        pos = i + 1;
        return value;
      }
    }
  }
  // Without a terminator the value takes the rest of the data. For the bytes A, B, terminator, C,
  // D the first call gives length 2 and leaves `pos` at 3; the second ends up here with length 2
  // and `pos` 5.
  value.length = end - pos;
  pos = end;
  return value;
}

// Whether a field's bytes end with its field terminator: one byte, or the terminator and a zero
// byte in a field of UTF-16 text, which some producers also end with the single byte. A field
// that does not was cut or overwritten: its length or position in the directory is wrong.
bool EndsWithFieldTerminator(const ISO8211FieldDefn& defn, const uint8_t* bytes, int32_t length) {
  if (length <= 0) return false;
  if (bytes[length - 1] == kFieldTerminator) return true;
  return defn.lexicalLevel == 2 && length >= 2 && bytes[length - 1] == 0 && bytes[length - 2] == kFieldTerminator;
}

}  // namespace

// Resets the field except for `position`, which the record sets itself, then either notes that
// values can be computed from fixed widths or walks the bytes and appends one value per subfield.
// Empty input or a description without subfields leaves zero repetitions, so each lookup reports a
// missing value.
void ISO8211Field::Split(const ISO8211FieldDefn* definition, const uint8_t* bytes,
                         int32_t byteCount, std::vector<ISO8211Value>& valueList) {
  defn = definition;
  data = bytes;
  length = byteCount;
  repetitions = 0;
  fixedWidths_ = false;
  valueEnd_ = 0;
  // An index rather than a pointer, because later fields of the record append to the same list and
  // may move its buffer.
  firstValue_ = valueList.size();
  valueCount_ = 0;
  values_ = nullptr;
  if (definition == nullptr || bytes == nullptr || byteCount <= 0 ||
      definition->subfields.empty()) {
    return;
  }
  const int32_t level = definition->lexicalLevel;
  // The clamp matters for a one-byte field at level 2, where the subtraction gives -1.
  const int32_t end = std::max(0, byteCount - (level == 2 ? 2 : 1));
  const auto& subfields = definition->subfields;
  int32_t pos = 0;
  auto takeRepetition = [&] {
    for (const ISO8211SubfieldDefn& subfield : subfields) {
      valueList.push_back(TakeValue(subfield, level, bytes, end, pos));
    }
    ++repetitions;
  };
  // Nothing is appended here: ValueAt computes each slice from the repetition size and the
  // subfield's offset. With 8-byte repetitions, 24 bytes of values in a repeating field make 3.
  if (definition->repetitionSize > 0) {
    fixedWidths_ = true;
    valueEnd_ = end;
    repetitions = definition->repeating ? end / definition->repetitionSize : 1;
  } else if (!definition->repeating) {
    // Runs once even when no value bytes are left; the subfields then get null entries, which
    // keeps the index arithmetic of ValueAt valid.
    takeRepetition();
  } else {
    // Every repetition takes at least one byte: a variable value ends at a terminator or at the
    // end, and fixed values are at least one byte wide.
    while (pos < end) takeRepetition();
  }
  valueCount_ = valueList.size() - firstValue_;
}

// The pointer holds only until the list grows or is replaced, so the owner must bind again after
// either.
void ISO8211Field::BindValues(const std::vector<ISO8211Value>& valueList) noexcept {
  values_ = valueCount_ == 0 ? nullptr : valueList.data() + firstValue_;
}

bool ISO8211Field::SubfieldInt(std::string_view subfieldName, int32_t repetition,
                               int32_t& out) const {
  return defn != nullptr && SubfieldInt(defn->SubfieldIndex(subfieldName), repetition, out);
}

bool ISO8211Field::SubfieldText(std::string_view subfieldName, std::string& out,
                                int32_t repetition, int32_t codePage) const {
  return defn != nullptr && SubfieldText(defn->SubfieldIndex(subfieldName), out, repetition, codePage);
}

// ValueAt checks the definition, index and repetition, so `defn` and its subfield may be used only
// after it returned data. On failure `out` keeps its old content.
bool ISO8211Field::SubfieldText(int32_t index, std::string& out, int32_t repetition, int32_t codePage) const {
  const ISO8211Value value = ValueAt(index, repetition);
  if (value.data == nullptr) return false;
  out = defn->subfields[static_cast<size_t>(index)].ValueAsText(value.data, value.length, codePage);
  return true;
}

bool ISO8211Field::SubfieldWideText(int32_t subfieldIndex, std::u16string& out,
                                    int32_t repetition, int32_t codePage) const {
  const ISO8211Value value = ValueAt(subfieldIndex, repetition);
  if (value.data == nullptr) return false;
  out = defn->subfields[static_cast<size_t>(subfieldIndex)].ValueAsWideText(value.data, value.length, codePage);
  return true;
}

const uint8_t* ISO8211Field::SubfieldBytes(std::string_view subfieldName, int32_t repetition,
                                           int32_t& valueLength) const {
  valueLength = 0;
  return defn == nullptr ? nullptr : SubfieldBytes(defn->SubfieldIndex(subfieldName), repetition, valueLength);
}

const uint8_t* ISO8211Field::SubfieldBytes(int32_t subfieldIndex, int32_t repetition, int32_t& valueLength) const {
  valueLength = 0;
  const ISO8211Value value = ValueAt(subfieldIndex, repetition);
  valueLength = value.data == nullptr ? 0 : value.length;
  return value.data;
}

// The member initializers have already run, so the assignment works on an empty record.
ISO8211Record::ISO8211Record(const ISO8211Record& other) { *this = other; }

ISO8211Record& ISO8211Record::operator=(const ISO8211Record& other) {
  if (this == &other) return *this;
  ddr = other.ddr;
  leader = other.leader;
  reuse = other.reuse;
  fieldAreaOffset = other.fieldAreaOffset;
  fieldDataLength = other.fieldDataLength;
  fields = other.fields;
  values_ = other.values_;
  // The copied fields still point into the other record's list; they would dangle once that list
  // is cleared or destroyed.
  BindValues();
  return *this;
}

void ISO8211Record::BindValues() noexcept {
  for (ISO8211Field& field : fields) field.BindValues(values_);
}

// Keeps the capacity of both lists: the next record of a file usually needs as much.
void ISO8211Record::Clear() noexcept {
  // `ddr` is not reset, so it stays set after a failed read.
  leader = ISO8211DRLeader();
  reuse = false;
  fieldAreaOffset = 0;
  fieldDataLength = 0;
  fields.clear();
  values_.clear();
}

// Checks the leader and directory against the bytes left, splits the fields in directory order,
// and moves `offset` only after the last check has passed.
bool ISO8211Record::ReadNext(const ISO8211DDR& file, int32_t& offset) {
  Clear();
  ddr = &file;
  if (!leader.Parse(file.data, offset, file.size)) return false;
  const int64_t remaining = static_cast<int64_t>(file.size) - offset;
  if (leader.baseAddress > remaining) {
    Clear();
    return false;
  }
  reuse = leader.leaderId == 'R';
  // A record length of 0 is accepted; the length is then worked out from the directory's field
  // lengths.
  if (leader.recordLength > 0 &&
      (leader.recordLength < kISO8211LeaderSize || leader.recordLength > remaining)) {
    Clear();
    return false;
  }
  const uint8_t* record = file.data + offset;
  const int32_t entryCount = CountDirectoryEntries(record, leader);
  const int32_t entrySize = leader.DirectoryEntrySize();
  // The directory ends with a field terminator just before the field area: without it the
  // directory's extent, and so its entries, are not the ones the writer made.
  const int64_t directoryEnd = kISO8211LeaderSize + static_cast<int64_t>(entryCount) * entrySize;
  // Three entries of 12 bytes need a base address 37 bytes past the leader's end: 36 for the
  // entries and one for the terminator. Comparing first also keeps the byte read below the base
  // address, which is already known to fit.
  if (directoryEnd + 1 != leader.baseAddress || record[directoryEnd] != kFieldTerminator) {
    Clear();
    return false;
  }
  int64_t dataLength = 0;
  fields.reserve(static_cast<size_t>(entryCount));
  for (int32_t e = 0; e < entryCount; ++e) {
    const uint8_t* entry = record + kISO8211LeaderSize + static_cast<int64_t>(e) * entrySize;
    const std::string_view tag(reinterpret_cast<const char*>(entry),
                               static_cast<size_t>(leader.fieldTagSize));
    const int32_t fieldLength =
        ISO8211LeaderNumber(entry + leader.fieldTagSize, leader.fieldLengthSize, leader.fieldLengthSize);
    const int32_t fieldPosition =
        ISO8211LeaderNumber(entry + leader.fieldTagSize + leader.fieldLengthSize,
                            leader.fieldPositionSize, leader.fieldPositionSize);
    const ISO8211FieldDefn* defn = file.FindFieldDefn(tag);
    // The order counts: the definition and the bounds must hold before the terminator check reads
    // the field's last bytes. The sum is taken in 64 bits so that large directory numbers cannot
    // overflow it.
    if (fieldLength < 0 || fieldPosition < 0 || defn == nullptr ||
        static_cast<int64_t>(leader.baseAddress) + fieldPosition + fieldLength > remaining ||
        !EndsWithFieldTerminator(*defn, record + leader.baseAddress + fieldPosition, fieldLength)) {
      Clear();
      return false;
    }
    ISO8211Field& field = fields.emplace_back();
    field.position = fieldPosition;
    field.Split(defn, record + leader.baseAddress + fieldPosition, fieldLength, values_);
    dataLength += fieldLength;
  }
  // Only now has the value list stopped growing.
  BindValues();
  // With base address 61 and fields of 20 and 30 bytes, a stated record length must be 111.
  const int64_t consumed = leader.baseAddress + dataLength;
  if ((leader.recordLength > 0 && consumed != leader.recordLength) || consumed > remaining) {
    Clear();
    return false;
  }
  fieldAreaOffset = offset + leader.baseAddress;
  fieldDataLength = static_cast<int32_t>(dataLength);
  offset += leader.recordLength > 0 ? leader.recordLength : static_cast<int32_t>(consumed);
  return true;
}

// `layout` must be a different record, since clearing this one first would empty it, and its `ddr`
// must be set. The leader is copied but `reuse` stays false.
bool ISO8211Record::ReadReused(const ISO8211Record& layout, int32_t& offset) {
  Clear();
  ddr = layout.ddr;
  leader = layout.leader;
  const int64_t remaining = static_cast<int64_t>(ddr->size) - offset;
  // A layout without field data would never advance the offset.
  if (layout.fieldDataLength <= 0 || layout.fieldDataLength > remaining) {
    Clear();
    return false;
  }
  const uint8_t* area = ddr->data + offset;
  fields.reserve(layout.fields.size());
  for (const ISO8211Field& model : layout.fields) {
    // Positions come from the layout but the bytes are new, so the terminators are checked again;
    // this detects data that does not fit the layout.
    if (static_cast<int64_t>(model.position) + model.length > layout.fieldDataLength ||
        (model.defn != nullptr && !EndsWithFieldTerminator(*model.defn, area + model.position, model.length))) {
      Clear();
      return false;
    }
    ISO8211Field& field = fields.emplace_back();
    field.position = model.position;
    field.Split(model.defn, area + model.position, model.length, values_);
  }
  BindValues();
  fieldAreaOffset = offset;
  fieldDataLength = layout.fieldDataLength;
  offset += layout.fieldDataLength;
  return true;
}

// `occurrence` is counted down only on a matching field, because the test comes last in the
// condition: for 1, the first match lowers it to 0 and the second is returned. Tags longer than
// the key covers are also compared in full.
const ISO8211Field* ISO8211Record::FindField(std::string_view tag, int occurrence) const noexcept {
  const uint64_t key = ISO8211NameKey(tag);
  const bool keyed = tag.size() <= kISO8211KeyedBytes;
  for (const ISO8211Field& field : fields) {
    if (field.defn != nullptr && field.defn->tagKey == key && (keyed || field.defn->tag == tag) &&
        occurrence-- == 0)
      return &field;
  }
  return nullptr;
}

}  // namespace Tavrik
