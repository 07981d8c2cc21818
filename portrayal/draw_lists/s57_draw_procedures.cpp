// The layers both draw lists portray feature by feature through a procedure: depth areas,
// restricted areas, obstructions and wrecks. Each pass walks the layer in its own query box and
// keeps what it draws of the output; the edges the procedures record go through its filter.
#include <memory>

#include "portrayal/draw_lists/draw_buffers.h"
#include "portrayal/draw_lists/feature_visibility.h"
#include "portrayal/draw_lists/s57_draw.h"
#include "presentation/conditional_symbology.h"
#include "presentation/cs_depth_areas.h"
#include "presentation/cs_obstructions.h"
#include "presentation/cs_restricted_areas.h"
#include "presentation/instruction.h"
#include "presentation/presentation_rule.h"

namespace Tavrik {
namespace {

// Runs attribute-dependent procedures on the single features of a layer and turns their output
// into draw items. FeatureProcedure tells whether a rule needs this; CollectFeatureProcedure then
// picks the handler, while AddLayerItem stores a layer whole for later portrayal. Output takes two
// routes: instruction lists returned by a procedure become area or point items, and edges reach
// the list through the context it is given, which is the draw list itself. The procedures work on
// the current feature, so ReadFeatureOnce has to succeed before one is called.
constexpr std::int32_t kSafetyContourGroup = 13010;

// Runs the obstruction or wreck procedure on the current feature with the rule's display values
// and the layer's scale limit, which the procedure may change in the record; true when it shows
// the object with point or area instructions.
bool PortrayHazard(DrawListContext& context, std::int32_t classCode, bool obstruction, std::uint8_t primitive,
                   const PresentationRule& rule, std::int32_t scaleLimit, HazardPortrayal& record) {
    // Filled in afresh for each feature, because the procedure may overwrite these values. Callers
    // must take the priority back from the record, not from the rule.
    record.priority = rule.displayPriority;
    record.category = rule.displayCategory;
    record.viewingGroup = rule.viewingGroup;
    record.scaleMinimum = scaleLimit;
    const bool shown =
        obstruction ? CsOBSTRN(context, classCode, primitive, record) : CsWRECKS(context, primitive, record);
    // False means only that there is no item to add; edges the procedure recorded through the
    // context remain.
    return shown && !record.instructions.empty();
}

}  // namespace

void S57Draw::AddLayerItem(const OecDescriptor& descriptor, const PresentationRule& rule) {
    if (!IsLayerVisible(descriptor, rule)) return;
    // The item holds pointers to the descriptor and the rule, not copies, so both must live until
    // the list is drawn.
    auto item = std::make_unique<DrawItemL>(&descriptor, &rule);
    switch (descriptor.prim) {
        case kOecPrimPoint: pointItems.push_back(std::move(item)); break;
        case kOecPrimLine: lineItems.push_back(std::move(item)); break;
        default: areaItems.push_back(std::move(item)); break;
    }
}

// Looks only for the four procedures handled in this group and returns the first one found. Other
// procedures are passed over, so a list with LIGHTS before DEPARE yields DEPARE, and 0 tells the
// caller to treat the layer as a whole.
std::uint8_t S57Draw::FeatureProcedure(const InstList& list) {
    for (const auto& instruction : list) {
        if (instruction->type != kInstCS) continue;
        const std::uint8_t code = static_cast<const InstCS&>(*instruction).procedure;
        if (code == kCsDEPARE || code == kCsOBSTRN || code == kCsRESARE || code == kCsWRECKS) return code;
    }
    return 0;
}

void S57Draw::CollectFeatureProcedure(const OecDescriptor& descriptor, const PresentationRule& rule,
                                      std::uint8_t code, bool forLabels) {
    switch (code) {
        case kCsDEPARE: CollectDepthAreas(descriptor, rule); break;
        case kCsRESARE: CollectRestrictedAreas(descriptor, rule, forLabels); break;
        // The flag is inverted here: the last argument asks for points, which the label pass does
        // not want.
        case kCsOBSTRN: CollectObstructions(descriptor, rule, true, !forLabels); break;
        case kCsWRECKS: CollectObstructions(descriptor, rule, false, !forLabels); break;
        default: break;
    }
}

void S57Draw::CollectDepthAreas(const OecDescriptor& descriptor, const PresentationRule& rule) {
    if (descriptor.prim != kOecPrimArea) return;
    const bool layerVisible = IsLayerVisible(descriptor, rule);
    const bool contourVisible = IsFeatureVisible(1, 0, kSafetyContourGroup);
    // The safety contour has its own viewing group, so it can be on while the depth areas are off.
    // The layer is skipped only when both are hidden; otherwise the procedure is told which of the
    // two to produce.
    if (!layerVisible && !contourVisible) return;
    ForEachFeature(descriptor, [&](const OecExtentEntry& entry, std::int32_t position, bool& read) {
        // Leaves only the lambda, so one unreadable feature does not stop the rest of the layer.
        if (!ReadFeatureOnce(position, read)) return;
        InstList output;
        CsDEPARE(layerVisible, rule.displayPriority, contourVisible, *this, descriptor.classCode, output);
        // Empty output makes no area item, though the procedure may still have recorded edges
        // through the list passed to it.
        if (!output.empty()) AddAreaItem(entry, std::move(output), rule.displayPriority);
    });
}

void S57Draw::CollectRestrictedAreas(const OecDescriptor& descriptor, const PresentationRule& rule,
                                     bool keepSymbols) {
    if (descriptor.prim != kOecPrimArea || !IsLayerVisible(descriptor, rule)) return;
    ForEachFeature(descriptor, [&](const OecExtentEntry& entry, std::int32_t position, bool& read) {
        if (!ReadFeatureOnce(position, read)) return;
        InstList symbols;
        // Starts from the rule's value for each feature, so a priority changed by the procedure
        // does not carry over to the next one.
        std::uint8_t priority = rule.displayPriority;
        CsRESARE(*this, symbols, priority);
        // The procedure runs even when its symbols are not wanted, since it also receives the draw
        // list as its context. Only the symbol list is dropped.
        if (keepSymbols && !symbols.empty()) AddAreaItem(entry, std::move(symbols), priority);
    });
}

void S57Draw::CollectObstructions(const OecDescriptor& descriptor, const PresentationRule& rule, bool obstruction,
                                  bool withPoints) {
    const std::int32_t classCode = descriptor.classCode;
    const std::int32_t scaleLimit = descriptor.scamin;
    switch (descriptor.prim) {
        case kOecPrimPoint:
            if (!withPoints) return;
            ForEachPoint(descriptor, [&](const IntPoint& screen, std::int32_t position, bool& read) {
                PortrayObstructionPoint(screen, position, read, classCode, obstruction, rule, scaleLimit);
            });
            return;
        case kOecPrimLine:
            // Line features are portrayed for obstructions only; a wreck layer of lines adds
            // nothing.
            if (!obstruction) return;
            ForEachFeature(descriptor, [&](const OecExtentEntry&, std::int32_t position, bool& read) {
                PortrayObstructionLine(position, read, classCode, rule, scaleLimit);
            });
            return;
        case kOecPrimArea:
            ForEachFeature(descriptor, [&](const OecExtentEntry& entry, std::int32_t position, bool& read) {
                PortrayObstructionArea(entry, position, read, classCode, obstruction, rule, scaleLimit);
            });
            return;
        default:
            return;
    }
}

void S57Draw::PortrayObstructionPoint(const IntPoint& screen, std::int32_t position, bool& read,
                                      std::int32_t classCode, bool obstruction, const PresentationRule& rule,
                                      std::int32_t scaleLimit) {
    HazardPortrayal record;
    // The order matters: the short circuit keeps the procedure from running on a record left over
    // from another feature.
    if (!ReadFeatureOnce(position, read) ||
        !PortrayHazard(*this, classCode, obstruction, kOecPrimPoint, rule, scaleLimit, record)) {
        return;
    }
    auto item = std::make_unique<DrawItemP>();
    item->x = screen.x;
    item->y = screen.y;
    item->instructions = std::move(record.instructions);
    item->priority = record.priority;
    pointItems.push_back(std::move(item));
}

void S57Draw::PortrayObstructionLine(std::int32_t position, bool& read, std::int32_t classCode,
                                     const PresentationRule& rule, std::int32_t scaleLimit) {
    HazardPortrayal record;
    // The result is ignored and the record dropped, so a line makes no item of its own. What
    // remains of it are the edges recorded through the context.
    if (ReadFeatureOnce(position, read)) PortrayHazard(*this, classCode, true, kOecPrimLine, rule, scaleLimit, record);
}

void S57Draw::PortrayObstructionArea(const OecExtentEntry& entry, std::int32_t position, bool& read,
                                     std::int32_t classCode, bool obstruction, const PresentationRule& rule,
                                     std::int32_t scaleLimit) {
    HazardPortrayal record;
    if (ReadFeatureOnce(position, read) &&
        PortrayHazard(*this, classCode, obstruction, kOecPrimArea, rule, scaleLimit, record)) {
        // The instructions are moved out of the record, which is not used again, and the priority
        // is the one the procedure left there.
        AddAreaItem(entry, std::move(record.instructions), record.priority);
    }
}

}  // namespace Tavrik
