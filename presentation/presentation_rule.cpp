// Rule identity, hashing and interning; see presentation_rule.h.
#include "presentation/presentation_rule.h"

#include "presentation/instruction_hash.h"

namespace Tavrik {

bool PresentationRule::Equals(const PresentationRule& other) const
{
    return displayPriority == other.displayPriority && radarFlag == other.radarFlag &&
           displayCategory == other.displayCategory && viewingGroup == other.viewingGroup &&
           InstListsEqual(instructions, other.instructions);
}

std::uint64_t PresentationRule::Hash() const
{
    std::uint64_t seed = 0;
    HashCombine(seed, displayPriority);
    HashCombine(seed, radarFlag);
    HashCombine(seed, displayCategory);
    HashCombineInt32(seed, viewingGroup);
    for (const auto& instruction : instructions) instruction->Hash(seed);
    return seed;
}

RuleSet::RuleSet()
{
    rules_.max_load_factor(1.0f);
    rules_.rehash(kInitialBuckets);
}

const PresentationRule* RuleSet::Intern(std::unique_ptr<PresentationRule> rule)
{
    if (rule == nullptr) return nullptr;
    const std::uint64_t hash = rule->Hash();
    const auto [first, last] = rules_.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        if (it->second->Equals(*rule)) return it->second.get();
    }
    return rules_.emplace(hash, std::move(rule))->second.get();
}

void RuleSet::Clear()
{
    rules_.clear();
    rules_.rehash(kInitialBuckets);
}

RuleSet& GetRuleSet()
{
    static RuleSet set;
    return set;
}

}  // namespace Tavrik
