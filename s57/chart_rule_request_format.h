// The records of the chart-service rule exchange, shared by the client that asks for rules and
// the service that answers: the request payload (product byte, then the point, sounding, line
// and area groups of features with their class codes and attributes) and the reply records
// (a table of rules, then the rule positions of every feature in the order sent). Little-endian
// throughout.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Tavrik {

enum class RuleGroup : std::uint8_t { Points = 0, Soundings = 1, Lines = 2, Areas = 3 };
inline constexpr std::size_t kRuleGroupCount = 4;

// Rule positions per feature of each group: two for points, soundings and areas, one for lines.
constexpr int RulePositionsPerFeature(RuleGroup group) noexcept {
    return group == RuleGroup::Lines ? 1 : 2;
}

// A value longer than its uint16 length field cannot be sent.
inline constexpr std::size_t kMaxRuleAttributeBytes = 0xFFFF;

// --- Request payload -----------------------------------------------------------------------

void AppendRuleGroupCount(std::vector<std::uint8_t>& payload, std::int32_t count);
// The head of one feature entry: the class code (not for soundings) and the attribute count.
void AppendRuleFeatureHead(std::vector<std::uint8_t>& payload, RuleGroup group, std::int32_t classCode,
                           std::uint16_t attributeCount);
// One attribute: code, uint16 value length, the UTF-8 bytes. False, with nothing appended, for a
// value too long for its length field.
bool AppendRuleAttribute(std::vector<std::uint8_t>& payload, std::int32_t code, const std::string& value);

struct RuleFeature {
    std::int32_t classCode = 0;  // 0 for soundings, which carry none
    std::vector<std::pair<std::int32_t, std::string>> attributes;
};

struct RulePayload {
    std::uint8_t productSpecification = 0;
    std::array<std::vector<RuleFeature>, kRuleGroupCount> groups;
};

// The payload taken apart; nothing when a count or length runs past the bytes.
std::optional<RulePayload> ParseRulePayload(const std::uint8_t* data, std::size_t size);

// --- Reply records ---------------------------------------------------------------------------

// One rule as the service sends it: display priority, a byte kept as received, display
// category, viewing group, and the instruction list in its stored form without its length word.
struct ServiceRule {
    std::uint8_t displayPriority = 0;
    std::uint8_t radarFlag = 0;
    std::uint8_t displayCategory = 0;
    std::int32_t viewingGroup = 0;
    std::vector<std::uint8_t> instructions;
};

void AppendServiceRule(std::vector<std::uint8_t>& records, const ServiceRule& rule);
void AppendRulePosition(std::vector<std::uint8_t>& records, std::int32_t position);

struct RuleReply {
    std::vector<ServiceRule> rules;
    // Per group, the positions of its features one after the other (RulePositionsPerFeature each).
    std::array<std::vector<std::int32_t>, kRuleGroupCount> positions;
};

// The reply records for a request with the given number of features per group; nothing when
// a rule or a position runs past the bytes. Bytes after the last position are ignored.
std::optional<RuleReply> ParseRuleReply(const std::uint8_t* data, std::size_t size,
                                        const std::array<std::size_t, kRuleGroupCount>& featureCounts);

}  // namespace Tavrik
