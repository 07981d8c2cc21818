// Feature records of a chart cell: the key, the attributes by code, the two reference lists and
// the geometry extension; see oec_file.h.
#include "store/oec_file.h"

#include <string_view>

#include "core/text.h"
#include "store/number_text.h"
#include "core/byte_buffer.h"
#include "store/s57_dictionary.h"

namespace Tavrik {

// Each thread has its own instance, so the two getters at the end see only what their own thread
// last read. Before a first successful Read they return false.
thread_local OECFile::Feature g_currentFeature;

namespace {

constexpr std::int32_t kListCountSize = 2;
constexpr std::int32_t kMaxAttributeCode = 65535;
// Must equal the extent of the flags arrays in the getters' signatures, since it is the bound that
// GetAttrList checks before it writes.
constexpr int kListFlags = 32;

// Steps over a reference list at `position` of a body of `length` bytes; false when it runs past.
bool SkipList(const std::vector<std::uint8_t>& body, std::int32_t length, std::int32_t& position)
{
    // Needs position <= length on entry and keeps it on success, so the subtraction never goes
    // negative. An empty list still takes its two count bytes.
    if (length - position < kListCountSize) return false;
    const std::int32_t count = LoadLE<std::uint16_t>(body.data() + position);
    position += kListCountSize;
    if (count > (length - position) / kOecFeatureKeySize) return false;
    position += count * kOecFeatureKeySize;
    return true;
}

}  // namespace

OECFile::Feature::~Feature() = default;

void OECFile::Feature::Clear() noexcept
{
    // buffer_ keeps its old bytes; the empty map and length_ 0 are what make the feature empty to
    // the getters, Key and References.
    attributes_.clear();
    length_ = 0;
    firstList_ = 0;
    secondList_ = 0;
    geomExt_.reset();
}

bool OECFile::Feature::Read(OecStream& stream, std::int32_t offset)
{
    // Clearing first means the plain returns below already leave the feature empty; once parsing
    // starts, a failure has to go through Fail.
    Clear();
    std::uint8_t head[4];
    if (!stream.ReadAt(offset, head, sizeof head)) return false;
    const std::int32_t length = LoadLE<std::int32_t>(head);
    // The length is checked against the file before the buffer is sized for it.
    if (length < kOecMinAttributeRecord || !stream.Holds(std::int64_t{offset} + 4, length)) return false;
    // The buffer only grows, so bytes of an earlier, longer record may follow this one. Bounds
    // checks must use length, never buffer_.size().
    if (buffer_.size() < static_cast<std::size_t>(length)) buffer_.resize(static_cast<std::size_t>(length));
    if (!stream.ReadAt(std::int64_t{offset} + 4, buffer_.data(), static_cast<std::size_t>(length))) return false;

    std::int32_t position = kOecFeatureKeySize;
    // Read without a check of its own: the minimum length tested above has to cover the key and
    // this count.
    const std::int32_t count = LoadLE<std::uint16_t>(buffer_.data() + position);
    position += 2;
    for (std::int32_t i = 0; i < count; ++i) {
        if (length - position < kOecAttributeHeadSize) return Fail();
        const std::int32_t code = LoadLE<std::int32_t>(buffer_.data() + position);
        const std::int32_t size = LoadLE<std::uint16_t>(buffer_.data() + position + 4);
        // Attribute codes are the dictionary's, 1 to 65535.
        if (code < 1 || code > kMaxAttributeCode || size > length - position - kOecAttributeHeadSize) return Fail();
        // Keeps the position of the value's length, not of the code or the value. For an attribute
        // at 10 the code is at 10, the length at 14 and the value starts at 16, so 14 is stored. A
        // repeated code replaces the earlier one.
        attributes_[code] = position + 4;
        position += kOecAttributeHeadSize + size;
    }
    // Both list positions point at the list's count, from where References starts again.
    firstList_ = position;
    if (!SkipList(buffer_, length, position)) return Fail();
    secondList_ = position;
    if (!SkipList(buffer_, length, position)) return Fail();
    // Set only once the attributes and both lists have passed, because a positive length_ tells
    // Key and References that the buffer can be decoded.
    length_ = length;
    // Whatever follows the lists is a geometry extension. A tail of a kind this reader does not
    // know is left alone (a later writer's); one of a known kind must read within the record.
    if (position < length) {
        const std::uint8_t kind = buffer_[static_cast<std::size_t>(position)];
        geomExt_ = ReadGeomExtRecord(buffer_.data() + position, static_cast<std::size_t>(length - position));
        const bool known = kind >= kGeomExtByteType && kind <= kGeomExtFlagsType;
        // The writer ends the record with the extension: a known one that leaves bytes over
        // means the record's length is not the one written.
        if (known && (geomExt_ == nullptr || geomExt_->EncodedSize() != static_cast<std::uint32_t>(length - position)))
            return Fail();
    }
    return true;
}

bool OECFile::Feature::Fail() noexcept
{
    Clear();
    return false;
}

std::uint64_t OECFile::Feature::Key() const noexcept
{
    // An empty feature gives 0; Length() tells it apart from a stored key that decodes to 0.
    return length_ > 0 ? DecodeOecFeatureKey(buffer_.data()) : 0;
}

std::vector<std::int32_t> OECFile::Feature::AttributeCodes() const
{
    std::vector<std::int32_t> codes;
    codes.reserve(attributes_.size());
    for (const auto& [code, position] : attributes_) codes.push_back(code);
    return codes;
}

std::vector<std::uint64_t> OECFile::Feature::References(int list) const
{
    std::vector<std::uint64_t> keys;
    if (length_ == 0) return keys;
    // Any value other than 0 selects the second list. The count and keys are read unchecked
    // because Read has already walked both lists with SkipList.
    const std::int32_t position = list == 0 ? firstList_ : secondList_;
    const std::int32_t count = LoadLE<std::uint16_t>(buffer_.data() + position);
    for (std::int32_t i = 0; i < count; ++i) {
        keys.push_back(DecodeOecFeatureKey(buffer_.data() + position + kListCountSize + kOecFeatureKeySize * i));
    }
    return keys;
}

bool OECFile::Feature::ValueAt(std::int32_t code, const std::uint8_t*& bytes, std::uint16_t& size) const
{
    // 0 is what CurrentFeatureAttrDouble passes for an acronym it cannot resolve; Read never
    // stores a code below 1.
    if (code == 0) return false;
    const auto found = attributes_.find(code);
    if (found == attributes_.end()) return false;
    size = LoadLE<std::uint16_t>(buffer_.data() + found->second);
    // Points into buffer_ with no terminator, so it is good only until the next Read and only with
    // its size.
    bytes = buffer_.data() + found->second + 2;
    return true;
}

bool OECFile::Feature::GetAttrText(std::int32_t code, std::string& value) const
{
    const std::uint8_t* bytes = nullptr;
    std::uint16_t size = 0;
    value.clear();
    if (!ValueAt(code, bytes, size)) return false;
    value.assign(reinterpret_cast<const char*>(bytes), size);
    return true;
}

bool OECFile::Feature::GetAttrInt(std::int32_t code, std::int32_t& value, bool& isNull) const
{
    // Three outcomes: absent gives false and null, present but empty gives true and null, and
    // present with text gives true and not null.
    value = 0;
    isNull = true;
    std::string text;
    if (!GetAttrText(code, text)) return false;
    if (!text.empty()) {
        value = LeadingInt32(text);
        isNull = false;
    }
    return true;
}

bool OECFile::Feature::GetAttrDouble(std::int32_t code, double& value, bool& isNull) const
{
    value = 0;
    isNull = true;
    std::string text;
    if (!GetAttrText(code, text)) return false;
    if (!text.empty()) {
        value = LeadingDouble(text);
        isNull = false;
    }
    return true;
}

bool OECFile::Feature::GetAttrList(std::int32_t code, std::uint8_t (&flags)[32]) const
{
    // Zeroed before the lookup, so an absent or empty attribute also leaves defined flags.
    for (std::uint8_t& flag : flags) flag = 0;
    std::string text;
    if (!GetAttrText(code, text)) return false;
    if (text.empty()) return true;
    std::vector<std::string> items;
    // A comma takes precedence over a slash: "1,2/3" is split only at the comma, and "2/3" goes to
    // LeadingInt32 as one item.
    if (text.find(',') != std::string::npos) {
        SplitString(text, ",", items, true);
    } else if (text.find('/') != std::string::npos) {
        SplitString(text, "/", items, true);
    } else {
        TrimLeft(text, kWhitespace);
        TrimRight(text, kWhitespace);
        if (!text.empty()) items.push_back(text);
    }
    for (const std::string& item : items) {
        const std::int32_t value = LeadingInt32(item);
        // Values outside 0 to 31 are dropped and the call still returns true; repeated values set
        // the same flag. "4,7" sets flags[4] and flags[7], while a 32 sets nothing.
        if (value >= 0 && value < kListFlags) flags[value] = 1;
    }
    return true;
}

bool CurrentFeatureAttrDouble(const char* acronym, double& value, bool& isNull)
{
    // A null or unknown acronym ends up as code 0, so the caller gets the same result as for an
    // absent attribute: false, value 0 and isNull true.
    const S57AttrDef* attribute = acronym != nullptr ? g_dictionary.AttributeCode(acronym) : nullptr;
    return g_currentFeature.GetAttrDouble(attribute != nullptr ? attribute->code : 0, value, isNull);
}

bool CurrentFeatureAttrList(std::int32_t code, std::uint8_t (&flags)[32])
{
    return g_currentFeature.GetAttrList(code, flags);
}

}  // namespace Tavrik
