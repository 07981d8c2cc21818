// Tavrik::PresentationRule and Tavrik::RuleSet: one S-52 portrayal rule as the chart service
// returns it and a chart cell stores it, and the program-wide set in which equal rules are kept
// once. Many cells and layers use identical rules, so cells and converters hold pointers to the
// shared copies; the set owns every rule until it is cleared at engine shut-down.
//
// The set has no lock: rules are interned by the thread that loads a cell's rule table (the
// render thread, or the UI thread while the render thread is paused) and by the S-57 import,
// which runs with the render thread paused.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "presentation/inst_list.h"

namespace Tavrik {

class PresentationRule {
public:
    PresentationRule() = default;
    PresentationRule(const PresentationRule&) = delete;
    PresentationRule& operator=(const PresentationRule&) = delete;

    // Same three bytes, same viewing group, equal instruction lists.
    bool Equals(const PresentationRule& other) const;
    // The 64-bit rule hash: the three bytes, the viewing group, then every instruction.
    std::uint64_t Hash() const;

    std::uint8_t displayPriority = 0;
    std::uint8_t radarFlag = 0;  // kept as received
    std::uint8_t displayCategory = 0;
    std::int32_t viewingGroup = 0;
    InstList instructions;
};

class RuleSet {
public:
    // The set starts with this many buckets and rehashes when its load would pass 1.0.
    static constexpr std::size_t kInitialBuckets = 8;

    RuleSet();
    RuleSet(const RuleSet&) = delete;
    RuleSet& operator=(const RuleSet&) = delete;

    // The shared rule equal to `rule`: an equal one already held (and `rule` is deleted), or
    // `rule` itself, now owned by the set. Null for a null rule.
    const PresentationRule* Intern(std::unique_ptr<PresentationRule> rule);
    // Deletes every shared rule; no cell may still point into the set.
    void Clear();
    std::size_t Size() const noexcept { return rules_.size(); }

private:
    std::unordered_multimap<std::uint64_t, std::unique_ptr<PresentationRule>> rules_;
};

// The program-wide rule set, created empty on first use.
RuleSet& GetRuleSet();

}  // namespace Tavrik
