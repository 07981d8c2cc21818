// The feature walks that both draw lists share: the rule of a layer, and the features of a layer
// in the pass's query box with the date and hidden-feature filters applied.
#include "portrayal/draw_lists/draw_buffers.h"
#include "portrayal/draw_lists/feature_visibility.h"
#include "portrayal/draw_lists/pixel_transform.h"
#include "portrayal/draw_lists/s57_draw.h"
#include "portrayal/frames/render_pass_state.h"
#include "portrayal/view/render_thread.h"
#include "presentation/conditional_symbology.h"
#include "presentation/cs_depth_areas.h"
#include "presentation/cs_shoreline_quality.h"
#include "presentation/cs_topmarks_symins.h"
#include "presentation/display_settings.h"
#include "presentation/instruction.h"
#include "presentation/oec_rule_table.h"
#include "presentation/presentation_library.h"
#include "presentation/presentation_rule.h"

namespace Tavrik {

// Finds the rule a layer is drawn by and walks its features for the draw lists. The walks take
// their search rectangle from g_passWorldBox, which must be set beforehand, and load each entry
// into a global buffer before calling the visitor. Features that are hidden are passed over, and
// for areas, lines and points the date filter applies as well. A read flag travels with each
// feature, so that its record is loaded once, when a step first needs it. Bad data marks the cell
// as damaged and does not stop the walk.
const PresentationRule* S57Draw::LayerRule(const OecDescriptor& descriptor) {
    std::int32_t index = 0;
    switch (descriptor.prim) {
        case kOecPrimPoint:
            index = g_displaySettings.simplifiedSymbols != 0 ? descriptor.ruleA : descriptor.ruleB;
            break;
        case kOecPrimLine:
            index = descriptor.ruleA;
            break;
        case kOecPrimArea:
            index = g_displaySettings.symbolizedBoundaries != 0 ? descriptor.ruleA : descriptor.ruleB;
            break;
        default:
            return nullptr;
    }
    // The index is tested before the rule table is loaded, so a layer without a rule does not
    // trigger the load.
    if (index < 1 || cell == nullptr || !LoadRuleTable(*cell, g_presentationLibrary)) {
        return nullptr;
    }
    const auto& rules = cell->RuleTable();
    // Indexes count from 1: index 1 is the first entry, and one equal to the table's size is the
    // last. A larger index gives null.
    return static_cast<std::size_t>(index) <= rules.size() ? rules[static_cast<std::size_t>(index) - 1] : nullptr;
}

// Records where the geometry lies, not the geometry itself, because the shared area buffer is
// overwritten by the next feature. Drawing reads it again from this offset and size.
void S57Draw::AddAreaItem(const OecExtentEntry& entry, InstList instructions, std::uint8_t priority) {
    auto item = std::make_unique<DrawItemA>();
    item->geometryOffset = entry.offset;
    item->geometryLength = entry.size;
    item->instructions = std::move(instructions);
    item->priority = priority;
    areaItems.push_back(std::move(item));
}

bool S57Draw::ReadFeatureOnce(std::int32_t position, bool& read) {
    if (read) {
        return true;
    }
    // Set even if the read below fails, so a second call would return true. Callers must give up
    // the feature at the first false.
    read = true;
    if (g_currentFeature.Read(cell->Stream(), position)) return true;
    cell->MarkDamaged();
    return false;
}

// Without one of the four procedures the rule's own list is registered and the feature record
// stays unread. Otherwise a private copy of the instructions that pass the filter goes to the
// procedure, which decides how the edges look.
void S57Draw::PortrayLineFeature(const InstList& list, std::int32_t classCode, std::uint8_t priority,
                                 std::int32_t position, bool& read, std::uint8_t areaFlag,
                                 const std::function<bool(const InstBS&)>& keep) {
    std::uint8_t procedure = 0;
    for (const auto& instruction : list) {
        if (instruction->type != kInstCS) continue;
        const std::uint8_t code = static_cast<const InstCS&>(*instruction).procedure;
        // The last match wins. Other procedures are ignored, so a rule with only such a one is
        // recorded like a plain line.
        if (code == kCsDEPCNT || code == kCsQUAPOS || code == kCsSLCONS || code == kCsSYMINS) procedure = code;
    }
    if (procedure == 0) {
        AddFeatureEdges(kOecPrimLine, areaFlag, priority, &list, position);
        return;
    }
    if (!ReadFeatureOnce(position, read)) return;
    InstList carried;
    for (const auto& instruction : list) {
        // Cloned because the rule's list serves all features of the layer and must not change for
        // one of them.
        if (keep(*instruction)) carried.push_back(instruction->Clone());
    }
    switch (procedure) {
        case kCsDEPCNT:
            CsDEPCNT(*this, priority);
            break;
        case kCsQUAPOS:
            CsQUALIN(*this, classCode, priority, carried, position);
            break;
        case kCsSLCONS:
            CsSLCONS(*this, priority, carried, position);
            break;
        default: {
            // The procedure adds its instructions to the copied ones, and the look takes over the
            // combined list.
            CsSYMINS(carried);
            EdgeLook look(*this, std::move(carried));
            look.RegisterFeatureEdges(kOecPrimLine, areaFlag, priority);
            break;
        }
    }
}

void S57Draw::ForEachFeature(const OecDescriptor& descriptor, const FeatureVisit& visit) {
    OECFile::FeatureIterator features;
    features.StartInRect(cell->Stream(), descriptor, g_passWorldBox);
    const HiddenFeatureSet* hidden = cell->HiddenFeatures();
    // Both types share one reading interface, but the block must land in the buffer for its
    // primitive: area portrayal later builds its rings from there.
    OECFile::LineData& edges = descriptor.prim == kOecPrimArea ? static_cast<OECFile::LineData&>(g_areaData)
                                                                : static_cast<OECFile::LineData&>(g_lineData);
    while (!RenderThread::AbortRequested() && features.Next()) {
        OecExtentEntry entry;
        features.GetExtentEntry(entry);
        // A block that disagrees with its entry is damage: the feature is skipped and the cell
        // is not shown as good from the next frame on.
        if (!edges.Read(cell->Stream(), entry.offset, entry.size) ||
            !OECFile::BlockFitsEntry(edges, descriptor.prim == kOecPrimArea, entry.size)) {
            cell->MarkDamaged();
            continue;
        }
        // The feature record follows directly after its geometry: a block at 1000 with size 240
        // puts it at 1240. This position also identifies the feature in the hidden set.
        const std::int32_t position = entry.offset + entry.size;
        // One flag per feature, handed to the date test and then to the visitor, so both share the
        // knowledge of whether the record is loaded.
        bool read = false;
        if ((edges.flags & kOecFlagDate) != 0 && IsOutsideDateRange(*cell, position, read)) {
            continue;
        }
        if (hidden != nullptr && hidden->Contains(descriptor.prim, position)) {
            continue;
        }
        visit(entry, position, read);
    }
    // Damage found by the iterator itself is picked up after the loop, including one that an abort
    // cut short.
    if (features.Damaged()) cell->MarkDamaged();
}

void S57Draw::ForEachPoint(const OecDescriptor& descriptor, const PointVisit& visit) {
    OECFile::FeatureIterator points;
    points.StartInRect(cell->Stream(), descriptor, g_passWorldBox);
    const HiddenFeatureSet* hidden = cell->HiddenFeatures();
    while (!RenderThread::AbortRequested() && points.Next()) {
        // The entry stays in the global during the visit, where portrayal looks up its flags.
        // Unlike lines and areas, a point has no block to read, and its entry gives the record's
        // offset directly.
        points.GetPointEntry(g_currentPoint);
        bool read = false;
        if ((g_currentPoint.flags & kOecFlagDate) != 0 && IsOutsideDateRange(*cell, g_currentPoint.offset, read)) {
            continue;
        }
        if (hidden != nullptr && hidden->Contains(kOecPrimPoint, g_currentPoint.offset)) {
            continue;
        }
        const IntPoint screen = g_passTransform.Map(g_currentPoint.x, g_currentPoint.y);
        visit(screen, g_currentPoint.offset, read);
    }
    if (points.Damaged()) cell->MarkDamaged();
}

bool S57Draw::ForEachSounding(const OecDescriptor& descriptor, const SoundingVisit& visit) {
    OECFile::FeatureIterator soundings;
    soundings.StartInRect(cell->Stream(), descriptor, g_passWorldBox);
    const HiddenFeatureSet* hidden = cell->HiddenFeatures();
    // The index also advances past hidden soundings, so it keeps naming the place in the walk:
    // with the second of three hidden, the visitor gets 0 and 2.
    for (std::int32_t index = 0; soundings.Next(); ++index) {
        // False tells the caller that the walk is incomplete; true means that it reached its end,
        // even if damage was marked.
        if (RenderThread::AbortRequested()) return false;
        soundings.GetSoundingEntry(g_currentSounding);
        // Matched by position as well as by record offset, where the other walks compare the
        // record's place alone.
        if (hidden != nullptr && hidden->MatchPoint(g_currentSounding.offset, {g_currentSounding.x, g_currentSounding.y})) {
            continue;
        }
        visit(index, g_passTransform.Map(g_currentSounding.x, g_currentSounding.y));
    }
    if (soundings.Damaged()) cell->MarkDamaged();
    return true;
}

}  // namespace Tavrik
