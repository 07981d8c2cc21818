// Writing and reading the records of the chart-service rule exchange.
#include "s57/chart_rule_request_format.h"

#include <cstring>

namespace Tavrik {

namespace {

// Encodes and decodes both directions of the rule exchange. The Append functions push onto the end
// of the caller's vector and keep no state, so the caller is responsible for the order: each group
// count before its features, each feature head before its attributes. The Parse functions walk
// that same order with a RecordCursor and return nothing at the first shortfall. Group and rule
// counts are compared with the bytes left before a vector is sized by them.
template <typename T>
void AppendLe(std::vector<std::uint8_t>& out, T value) {
    // The value is widened to 64 bits for the shift, but only sizeof(T) bytes are written: an
    // int32 of -2 becomes FE FF FF FF.
    for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
}

// Reads little-endian values within the bytes given; every read checks what remains.
class RecordCursor {
public:
    RecordCursor(const std::uint8_t* data, std::size_t size) noexcept : data_(data), size_(size) {}

    template <typename T>
    bool Read(T& value) noexcept {
        // position_ never passes size_, so the subtraction cannot wrap, whereas adding to
        // position_ before comparing could. A refused read moves nothing.
        if (size_ - position_ < sizeof(T)) return false;
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<std::uint64_t>(data_[position_ + i]) << (8 * i);
        value = static_cast<T>(bits);
        position_ += sizeof(T);
        return true;
    }
    // Hands out a pointer into the caller's bytes without copying, so it is good only as long as
    // they are.
    bool ReadBytes(std::size_t count, const std::uint8_t*& at) noexcept {
        if (size_ - position_ < count) return false;
        at = data_ + position_;
        position_ += count;
        return true;
    }
    std::size_t Remaining() const noexcept { return size_ - position_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// The smallest entry: a uint16 attribute count (soundings); used to refuse absurd counts early.
constexpr std::size_t kMinEntryBytes = 2;
// The smallest rule record: three bytes, the viewing group and the list length.
constexpr std::size_t kMinRuleBytes = 3 + 4 + 4;

// On false the feature may be partly filled; ParseRulePayload then discards the whole payload.
bool ReadFeature(RecordCursor& cursor, RuleGroup group, RuleFeature& feature) {
    if (group != RuleGroup::Soundings && !cursor.Read(feature.classCode)) return false;
    std::uint16_t count = 0;
    if (!cursor.Read(count)) return false;
    feature.attributes.reserve(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        std::int32_t code = 0;
        std::uint16_t length = 0;
        const std::uint8_t* bytes = nullptr;
        if (!cursor.Read(code) || !cursor.Read(length) || !cursor.ReadBytes(length, bytes)) return false;
        feature.attributes.emplace_back(code, std::string(reinterpret_cast<const char*>(bytes), length));
    }
    return true;
}

}  // namespace

void AppendRuleGroupCount(std::vector<std::uint8_t>& payload, std::int32_t count) {
    AppendLe(payload, count);
}

// The reader takes attributeCount literally, so it must equal the number of AppendRuleAttribute
// calls that return true. A value refused as too long must not be counted, or the entries after it
// are read out of step.
void AppendRuleFeatureHead(std::vector<std::uint8_t>& payload, RuleGroup group, std::int32_t classCode,
                           std::uint16_t attributeCount) {
    if (group != RuleGroup::Soundings) AppendLe(payload, classCode);
    AppendLe(payload, attributeCount);
}

bool AppendRuleAttribute(std::vector<std::uint8_t>& payload, std::int32_t code, const std::string& value) {
    if (value.size() > kMaxRuleAttributeBytes) return false;
    AppendLe(payload, code);
    AppendLe(payload, static_cast<std::uint16_t>(value.size()));
    payload.insert(payload.end(), value.begin(), value.end());
    return true;
}

std::optional<RulePayload> ParseRulePayload(const std::uint8_t* data, std::size_t size) {
    RecordCursor cursor(data, size);
    RulePayload payload;
    if (!cursor.Read(payload.productSpecification)) return std::nullopt;
    for (std::size_t g = 0; g < kRuleGroupCount; ++g) {
        std::int32_t count = 0;
        // With 10 bytes left, at most 5 entries can follow, so a count of 6 is refused before the
        // resize allocates for it.
        if (!cursor.Read(count) || count < 0 || static_cast<std::size_t>(count) > cursor.Remaining() / kMinEntryBytes)
            return std::nullopt;
        auto& features = payload.groups[g];
        features.resize(static_cast<std::size_t>(count));
        for (RuleFeature& feature : features)
            if (!ReadFeature(cursor, static_cast<RuleGroup>(g), feature)) return std::nullopt;
    }
    return payload;
}

// The fixed part takes 11 bytes, so a rule with 5 instruction bytes takes 16.
void AppendServiceRule(std::vector<std::uint8_t>& records, const ServiceRule& rule) {
    records.push_back(rule.displayPriority);
    records.push_back(rule.radarFlag);
    records.push_back(rule.displayCategory);
    AppendLe(records, rule.viewingGroup);
    AppendLe(records, static_cast<std::int32_t>(rule.instructions.size()));
    records.insert(records.end(), rule.instructions.begin(), rule.instructions.end());
}

void AppendRulePosition(std::vector<std::uint8_t>& records, std::int32_t position) {
    AppendLe(records, position);
}

// The reply carries no feature counts of its own, so featureCounts must be those of the request it
// answers; other counts would assign positions to the wrong features.
std::optional<RuleReply> ParseRuleReply(const std::uint8_t* data, std::size_t size,
                                        const std::array<std::size_t, kRuleGroupCount>& featureCounts) {
    RecordCursor cursor(data, size);
    RuleReply reply;
    std::int32_t count = 0;
    if (!cursor.Read(count) || count < 0 || static_cast<std::size_t>(count) > cursor.Remaining() / kMinRuleBytes)
        return std::nullopt;
    reply.rules.resize(static_cast<std::size_t>(count));
    for (ServiceRule& rule : reply.rules) {
        std::int32_t length = 0;
        const std::uint8_t* bytes = nullptr;
        // The order matters: the length is read, then checked for a negative value, and only then
        // cast to an unsigned size.
        if (!cursor.Read(rule.displayPriority) || !cursor.Read(rule.radarFlag) || !cursor.Read(rule.displayCategory) ||
            !cursor.Read(rule.viewingGroup) || !cursor.Read(length) || length < 0 ||
            !cursor.ReadBytes(static_cast<std::size_t>(length), bytes))
            return std::nullopt;
        rule.instructions.assign(bytes, bytes + length);
    }
    for (std::size_t g = 0; g < kRuleGroupCount; ++g) {
        // Three soundings want 6 positions (24 bytes), three lines want 3 (12 bytes).
        const std::size_t wanted = featureCounts[g] * static_cast<std::size_t>(RulePositionsPerFeature(static_cast<RuleGroup>(g)));
        // Dividing what remains, rather than multiplying the wanted count, cannot overflow. Once
        // this passes, none of the reads below can fail, which is why their results are not looked
        // at.
        if (wanted > cursor.Remaining() / sizeof(std::int32_t)) return std::nullopt;
        auto& positions = reply.positions[g];
        positions.resize(wanted);
        for (std::int32_t& position : positions) cursor.Read(position);
    }
    return reply;
}

}  // namespace Tavrik
