// The rule table of a chart cell; see oec_rule_table.h.
#include "presentation/oec_rule_table.h"

#include <memory>
#include <set>

#include "presentation/presentation_library.h"
#include "presentation/presentation_rule.h"

namespace Tavrik {
namespace {

// The label that anchorage areas gain when their rule shows no text: OBJNAM, centred, in CHBLK.
constexpr char kAnchorageLabel[] = "OBJNAM";
constexpr std::int16_t kAnchorageLabelSize = 10;
constexpr std::uint8_t kCentre = 1;
constexpr std::uint8_t kVerticalCentre = 2;
constexpr std::int8_t kAnchorageLabelOffset = -2;
constexpr char kAnchorageLabelColor[] = "CHBLK";
constexpr std::int32_t kAnchorageLabelGroup = 21;

std::set<std::size_t> AnchorageRulePositions(const OECFile& cell)
{
    std::set<std::size_t> positions;
    for (const OecDescriptor& descriptor : cell.Descriptors()) {
        if (descriptor.classCode != kAnchorageAreaClass ||
            (descriptor.prim != kOecPrimPoint && descriptor.prim != kOecPrimArea)) {
            continue;
        }
        if (descriptor.ruleA > 0) positions.insert(static_cast<std::size_t>(descriptor.ruleA - 1));
        if (descriptor.ruleB > 0) positions.insert(static_cast<std::size_t>(descriptor.ruleB - 1));
    }
    return positions;
}

bool HasText(const InstList& list)
{
    for (const auto& instruction : list) {
        if (instruction->type == kInstTX || instruction->type == kInstTE) return true;
    }
    return false;
}

std::unique_ptr<InstTX> AnchorageLabel(const PresentationLibrary* library)
{
    auto label = std::make_unique<InstTX>();
    label->text = kAnchorageLabel;
    label->bodySize = kAnchorageLabelSize;
    label->hAlign = kCentre;
    label->vAlign = kVerticalCentre;
    label->yOffset = kAnchorageLabelOffset;
    label->color = static_cast<std::int16_t>(library != nullptr ? library->GetColorTable().IndexOf(kAnchorageLabelColor) : -1);
    label->group = kAnchorageLabelGroup;
    return label;
}

}  // namespace

bool LoadRuleTable(OECFile& cell, const PresentationLibrary* library)
{
    if (cell.IsRuleTableLoaded()) return true;
    std::vector<std::uint8_t> table;
    if (!cell.ReadRuleTableBytes(table)) return false;
    const std::set<std::size_t> labelled = AnchorageRulePositions(cell);
    std::vector<const PresentationRule*> rules;
    std::size_t position = 0;
    while (position < table.size()) {
        OecRuleRecord record;
        if (!DecodeOecRuleRecord(table.data(), table.size(), position, record)) return false;
        auto rule = std::make_unique<PresentationRule>();
        rule->displayPriority = record.displayPriority;
        rule->radarFlag = record.radarFlag;
        rule->displayCategory = record.displayCategory;
        rule->viewingGroup = record.viewingGroup;
        if (!ReadInstList(rule->instructions, record.instructions, static_cast<std::size_t>(record.instructionSize),
                          library)) {
            return false;
        }
        if (labelled.count(rules.size()) != 0 && !HasText(rule->instructions)) {
            rule->instructions.push_back(AnchorageLabel(library));
        }
        const PresentationRule* shared = GetRuleSet().Intern(std::move(rule));
        if (shared == nullptr) return false;
        rules.push_back(shared);
    }
    cell.SetRuleTable(std::move(rules));
    return true;
}

}  // namespace Tavrik
