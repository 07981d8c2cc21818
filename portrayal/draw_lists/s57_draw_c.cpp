// The label-pass draw list: collection of a cell's text and symbol work, anchors, then the
// symbols and the texts.
#include "portrayal/draw_lists/s57_draw_c.h"

#include <cmath>

#include "core/label_points.h"
#include "portrayal/draw_lists/draw_buffers.h"
#include "portrayal/draw_lists/pixel_transform.h"
#include "portrayal/frames/coverage_mask.h"
#include "portrayal/frames/render_pass_state.h"
#include "portrayal/labels/label_text.h"
#include "portrayal/symbols/area_rings.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "portrayal/view/pixel_size.h"
#include "portrayal/view/render_thread.h"
#include "presentation/conditional_symbology.h"
#include "presentation/cs_lights.h"
#include "presentation/cs_restricted_areas.h"
#include "presentation/cs_shoreline_quality.h"
#include "presentation/cs_topmarks_symins.h"
#include "presentation/display_settings.h"
#include "presentation/instruction.h"
#include "presentation/presentation_rule.h"

namespace Tavrik {
namespace {

// Turns one cell's layers into label work in two stages that share the item lists inherited from
// S57Draw. Collect comes first: it sets the cell and fills the lists, running some procedures at
// once and leaving the other layers for later. Draw then takes areas, lines and edges in that
// order, which queues texts and appends symbol items to pointItems. Only then is pointItems sorted
// and drawn, and the point layers in it queue further texts, so DrawTexts has to come last.
// Feature records and edge coordinates pass through single global buffers, so whatever is needed
// from them must be used before the next read.
constexpr std::int32_t kLightsClass = 75;
// Areas and edges get labels only when they are this large on the screen.
constexpr double kLabelExtentMm = 15.0;

bool Aborted() { return RenderThread::AbortRequested(); }

bool IsText(const InstBS& instruction) { return instruction.type == kInstTX || instruction.type == kInstTE; }


bool IsLabelInstruction(const InstBS& instruction) {
    switch (instruction.type) {
        case kInstTX:
        case kInstTE:
        case kInstSY:
        case kInstSYA:
        case kInstSYS:
            return true;
        // A procedure counts as label work before it has run, because its output is not known yet.
        // Only QUAPOS and SLCONS are turned away here.
        case kInstCS: {
            const std::uint8_t code = static_cast<const InstCS&>(instruction).procedure;
            return code != kCsQUAPOS && code != kCsSLCONS;
        }
        default:
            return false;
    }
}

bool AnyLabelInstruction(const InstList* list) {
    if (list == nullptr) return false;
    for (const auto& instruction : *list) {
        if (IsLabelInstruction(*instruction)) return true;
    }
    return false;
}

// The SYA's attribute as an angle entry (index << 16 | angle); false when the feature lacks it.
bool AngleEntry(const InstBS& instruction, std::uint32_t& entry) {
    // The cast is unchecked, so callers test for kInstSYA first. The attribute comes from the
    // current feature, which must already have been read.
    const auto& symbol = static_cast<const InstSYA&>(instruction);
    double value = 0;
    bool isNull = false;
    if (!CurrentFeatureAttrDouble(symbol.attribute.c_str(), value, isNull) || isNull) return false;
    // The symbol passes through 16 unsigned bits before it is widened, so a negative number cannot
    // spread its sign. Symbol 5 with a returned angle of 90 gives 5 * 65536 + 90 = 327770, which
    // Draw splits again into 5 and 90.
    entry = (static_cast<std::uint32_t>(static_cast<std::uint16_t>(symbol.symbol)) << 16) | ReverseAngle360(value);
    return true;
}

}  // namespace

Plane g_labelPlane;

// Worked out on each call, so it follows the current pixel size. At 0.25 mm per pixel the extent
// is 15 / 0.25 = 60 pixels.
double LabelExtentPixels() { return kLabelExtentMm / g_pixelSizeMm; }

bool AreaTakesLabel(const IntRect& bounds) {
    // One long side is enough, so a thin strip qualifies. With an extent of 60 pixels a side of
    // exactly 60 fails and 61 passes.
    return std::max(bounds.maxX - bounds.minX, bounds.maxY - bounds.minY) > LabelExtentPixels();
}

bool EdgeTakesLabel(const IntRect& bounds, const IntPoint* points, std::int32_t count) {
    const double extent = LabelExtentPixels();
    // The cheap test on the bounds spares short edges the summing below. It asks for a quarter
    // only, since a winding edge can be long within small bounds: with an extent of 60, bounds of
    // 20 by 20 pass (20 > 15) and the edge is taken if its length exceeds 60.
    if (std::max(bounds.maxX - bounds.minX, bounds.maxY - bounds.minY) <= extent / 4) return false;
    double length = 0;
    // With no point or a single one the loop does not run, the length stays 0 and the edge is
    // refused.
    for (std::int32_t i = 1; i < count; ++i) {
        length += std::hypot(static_cast<double>(points[i].x - points[i - 1].x),
                             static_cast<double>(points[i].y - points[i - 1].y));
    }
    return length > extent;
}

S57DrawC& S57DrawC::Instance() {
    static S57DrawC instance;
    return instance;
}

S57DrawC::~S57DrawC() { texts.clear(); }

void S57DrawC::Reset() {
    // Texts that are not copies hold bare pointers to instructions owned elsewhere, so they must
    // be dropped before those instructions go away.
    texts.clear();
    S57Draw::Reset();
}

bool S57DrawC::HasLabelContent(std::uint8_t primitive, const InstList& list) {
    for (const auto& instruction : list) {
        // Points are judged more strictly than areas and lines: a plain symbol on a point does not
        // count, and only the LIGHTS and SYMINS procedures do, because PortrayPoint takes nothing
        // but texts.
        if (primitive == kOecPrimPoint) {
            if (IsText(*instruction)) return true;
            if (instruction->type == kInstCS) {
                const std::uint8_t code = static_cast<const InstCS&>(*instruction).procedure;
                if (code == kCsLIGHTS || code == kCsSYMINS) return true;
            }
        } else if (IsLabelInstruction(*instruction)) {
            return true;
        }
    }
    return false;
}

bool S57DrawC::AddItem(std::int32_t runOffset, std::int32_t runLength, std::uint8_t areaFlag, std::uint8_t reversed,
                       std::uint8_t priority, const InstList* instructions, std::int32_t recordOffset) {
    // Refusing the edge here keeps it out of the edge records that Draw walks later. Past this
    // test the area flag is known to be 0, which is why the base call passes a literal 0.
    if (areaFlag != 0 || !AnyLabelInstruction(instructions)) return false;
    return S57Draw::AddItem(runOffset, runLength, 0, reversed, priority, instructions, recordOffset);
}

bool S57DrawC::AddFeatureEdges(std::uint8_t primitive, std::uint8_t areaFlag, std::uint8_t priority,
                               const InstList* instructions, std::int32_t recordOffset) {
    if (areaFlag != 0 || !AnyLabelInstruction(instructions)) return false;
    return S57Draw::AddFeatureEdges(primitive, 0, priority, instructions, recordOffset);
}

void S57DrawC::Collect(OECFile& cellToDraw) {
    // Only the address is kept, so the file must stay alive until Draw has finished reading
    // features and geometry from its stream.
    cell = &cellToDraw;
    for (const OecDescriptor& descriptor : cell->Descriptors()) {
        // An abort leaves the lists partly filled and the area items unsorted.
        if (Aborted()) return;
        if (descriptor.scamin < 0) continue;
        const PresentationRule* rule = LayerRule(descriptor);
        if (rule == nullptr || !HasLabelContent(descriptor.prim, rule->instructions)) continue;
        const std::uint8_t code = FeatureProcedure(rule->instructions);
        if (code != 0) {
            // These procedures need each feature's attributes, so they run during collection. The
            // final true asks for the label variant: symbols of restricted areas are kept and
            // obstruction or wreck points are left out.
            CollectFeatureProcedure(descriptor, *rule, code, true);
        } else {
            AddLayerItem(descriptor, *rule);
        }
    }
    // Only the areas can be sorted now. Draw adds to pointItems while it works through areas and
    // edges, so that list is sorted there.
    SortItems(areaItems.begin(), areaItems.end());
}

bool S57DrawC::IsCovered(const IntPoint& point) const {
    // Without a mask, or with one of zero width, nothing counts as covered and all anchors stay
    // usable.
    return coverageMask != nullptr && coverageMask->Width() > 0 && coverageMask->IsCovered(point.x, point.y);
}

bool S57DrawC::ResolveAreaAnchor(Anchor& anchor) {
    if (anchor.done) return anchor.placeable;
    // Set before the work starts, so that a failure is remembered too. Later instructions of the
    // same feature then get the same answer without the geometry being worked through again.
    anchor.done = true;
    IntRect bounds;
    const GeometryI* rings = ReadAreaScreenRings(*cell, bounds);
    if (rings == nullptr) return false;
    if (!AreaTakesLabel(bounds)) return false;
    IntRect ringBounds = bounds;
    // A single ring needs only its points. With two or more, the part sizes tell where one ring
    // ends and the next begins.
    anchor.point = rings->PartCount() < 2
                       ? PolygonLabelPoint(rings->Points(), rings->PointCount(), ringBounds)
                       : MultiPolygonLabelPoint(rings->Points(), rings->PartSizes(), rings->PartCount(), ringBounds);
    anchor.placeable = !IsCovered(anchor.point);
    return anchor.placeable;
}

bool S57DrawC::ResolveEdgeAnchor(Anchor& anchor, const EdgeRecord& edge) {
    if (anchor.done) return anchor.placeable;
    anchor.done = true;
    if (!g_coordBuffer.Read(cell->Stream(), edge.runOffset, edge.runLength) || g_coordBuffer.Count() == 0) {
        return false;
    }
    auto& points = g_coordBuffer.points;
    IntRect bounds;
    // The points are mapped and thinned in place, so the buffer is source and target at once. From
    // here on only the first count points are valid, not the number the buffer reported before.
    const std::int32_t count = MapThinnedWithBounds(points.data(), g_coordBuffer.Count(), points.data(), bounds);
    if (!EdgeTakesLabel(bounds, points.data(), count)) return false;
    anchor.point = PolylineMidpoint(points.data(), count);
    anchor.placeable = !IsCovered(anchor.point);
    return anchor.placeable;
}

void S57DrawC::AddText(const IntPoint& point, std::int32_t position, const InstBS& instruction, std::uint8_t priority,
                       bool copy) {
    TextEntry entry;
    entry.x = point.x;
    entry.y = point.y;
    entry.position = position;
    entry.priority = priority;
    // Procedure output lives in a list that ends with the caller, while texts are drawn much
    // later, so it has to be cloned. Moving the entry into the vector leaves the clone at the same
    // address, which keeps entry.text valid.
    if (copy) {
        entry.owned = instruction.Clone();
        entry.text = static_cast<const InstTX*>(entry.owned.get());
    } else {
        // Borrowed, not owned: the instruction list of the rule or edge must outlive DrawTexts.
        entry.text = static_cast<const InstTX*>(&instruction);
    }
    texts.push_back(std::move(entry));
}

void S57DrawC::AddSymbolItems(const IntPoint& point, PoolVector<std::uint16_t>& symbols,
                              PoolVector<std::uint32_t>& angles, std::uint8_t priority) {
    // The point is used only when a list has content. Callers may therefore pass an anchor they
    // never resolved, as they gather symbols only after resolving it.
    if (!symbols.empty()) {
        auto item = std::make_unique<DrawItemSYS>();
        item->x = point.x;
        item->y = point.y;
        item->symbols = std::move(symbols);
        item->priority = priority;
        pointItems.push_back(std::move(item));
    }
    if (!angles.empty()) {
        auto item = std::make_unique<DrawItemSYSA>();
        item->x = point.x;
        item->y = point.y;
        item->entries = std::move(angles);
        item->priority = priority;
        pointItems.push_back(std::move(item));
    }
}

void S57DrawC::AddAreaSymbols(const InstList& list, std::uint8_t priority) {
    Anchor anchor;
    PoolVector<std::uint16_t> symbols;
    for (const auto& instruction : list) {
        if (instruction->type == kInstSY) {
            // The anchor's answer is fixed after the first try, so a refusal comes at the first
            // symbol, before any has been gathered.
            if (!ResolveAreaAnchor(anchor)) return;
            symbols.push_back(static_cast<std::uint16_t>(static_cast<const InstSY&>(*instruction).symbol));
        } else if (instruction->type == kInstSYS) {
            if (!ResolveAreaAnchor(anchor)) return;
            for (const std::int16_t symbol : static_cast<const InstSYS&>(*instruction).symbols) {
                symbols.push_back(static_cast<std::uint16_t>(symbol));
            }
        }
    }
    PoolVector<std::uint32_t> none;
    AddSymbolItems(anchor.point, symbols, none, priority);
}

void S57DrawC::PortrayArea(const InstList& list, std::uint8_t priority, std::int32_t position, bool& read) {
    Anchor anchor;
    PoolVector<std::uint16_t> symbols;
    PoolVector<std::uint32_t> angles;
    // The procedure runs after the rule's own instructions. If the list names both RESTRN and
    // SYMINS, the later one replaces the earlier and only that one runs.
    std::uint8_t remembered = 0;
    // Handles one text or symbol instruction; false ends the feature.
    auto handle = [&](const InstBS& instruction, bool copy) {
        if (IsText(instruction)) {
            // A hidden text is skipped without ending the feature, and without the cost of finding
            // an anchor for it.
            if (!IsTextGroupShown(instruction)) return true;
            if (!ResolveAreaAnchor(anchor)) return false;
            AddText(anchor.point, position, instruction, priority, copy);
        } else if (instruction.type == kInstSY) {
            if (!ResolveAreaAnchor(anchor)) return false;
            symbols.push_back(static_cast<std::uint16_t>(static_cast<const InstSY&>(instruction).symbol));
        } else if (instruction.type == kInstSYA) {
            // The angle comes from an attribute, so the record is needed as well as the anchor. If
            // the read fails the feature ends: symbols gathered so far are dropped, since they
            // become items only at the end, but texts already queued stay.
            if (!ResolveAreaAnchor(anchor) || !ReadFeatureOnce(position, read)) return false;
            std::uint32_t entry = 0;
            // A missing attribute costs only this symbol; the feature goes on.
            if (AngleEntry(instruction, entry)) angles.push_back(entry);
        }
        return true;
    };
    for (const auto& instruction : list) {
        if (instruction->type == kInstCS) {
            const std::uint8_t code = static_cast<const InstCS&>(*instruction).procedure;
            if (code == kCsRESTRN || code == kCsSYMINS) remembered = code;
        } else if (!handle(*instruction, false)) {
            return;
        }
    }
    if (remembered != 0) {
        if (!ReadFeatureOnce(position, read)) return;
        if (remembered == kCsRESTRN) {
            if (!ResolveAreaAnchor(anchor)) return;
            const ListAttribute restrictions = CurrentAttrList("RESTRN");
            if (restrictions.present) {
                const auto symbol = CsRESTRN(restrictions);
                // The result may be null, and only a plain SY is taken from it, drawn at the same
                // anchor as the feature's other symbols.
                if (symbol != nullptr && symbol->type == kInstSY) {
                    symbols.push_back(static_cast<std::uint16_t>(static_cast<const InstSY&>(*symbol).symbol));
                }
            }
        } else {
            InstList made;
            CsSYMINS(made);
            for (const auto& instruction : made) {
                // The list is local to this block, so texts from it are copied.
                if (!handle(*instruction, true)) return;
            }
        }
    }
    AddSymbolItems(anchor.point, symbols, angles, priority);
}

void S57DrawC::PortrayLine(const InstList& list, std::int32_t classCode, const PresentationRule& rule,
                           std::int32_t position, bool& read) {
    PortrayLineFeature(list, classCode, rule.displayPriority, position, read, 0,
                       [](const InstBS& instruction) { return IsText(instruction) || instruction.type == kInstSY || instruction.type == kInstSYA; });
}

void S57DrawC::PortrayEdge(const EdgeRecord& edge, std::int32_t& lastRead) {
    if (edge.areaFlag != 0 || edge.instructions == nullptr) return;
    Anchor anchor;
    PoolVector<std::uint16_t> symbols;
    PoolVector<std::uint32_t> angles;
    for (const auto& instruction : *edge.instructions) {
        const std::uint8_t type = instruction->type;
        if (IsText(*instruction)) {
            if (!IsTextGroupShown(*instruction)) continue;
            if (!ResolveEdgeAnchor(anchor, edge)) return;
            AddText(anchor.point, edge.recordOffset, *instruction, edge.priority, false);
        } else if (type == kInstSY || type == kInstSYS || type == kInstSYA) {
            if (!ResolveEdgeAnchor(anchor, edge)) return;
            if (type == kInstSY) {
                symbols.push_back(static_cast<std::uint16_t>(static_cast<const InstSY&>(*instruction).symbol));
            } else if (type == kInstSYS) {
                for (const std::int16_t symbol : static_cast<const InstSYS&>(*instruction).symbols) {
                    symbols.push_back(static_cast<std::uint16_t>(symbol));
                }
            } else if (edge.recordOffset > 0) {
                // One record serves all consecutive edges with the same offset: edges at offsets
                // 500, 500 and 720 that need an angle cause two reads. PortrayEdge shares lastRead
                // across calls for this.
                if (edge.recordOffset != lastRead) {
                    if (!g_currentFeature.Read(cell->Stream(), edge.recordOffset)) {
                        cell->MarkDamaged();
                        // After a failed read the buffer cannot be relied on. As only offsets
                        // above 0 are looked up, 0 forces the next edge to read again.
                        lastRead = 0;
                        return;
                    }
                    lastRead = edge.recordOffset;
                }
                std::uint32_t entry = 0;
                if (AngleEntry(*instruction, entry)) angles.push_back(entry);
            }
        }
    }
    AddSymbolItems(anchor.point, symbols, angles, edge.priority);
}

void S57DrawC::PortrayPoint(std::int32_t x, std::int32_t y, const DrawItemL& item, std::int32_t position,
                            bool& read) {
    const IntPoint point{x, y};
    // A point is its own anchor, so the test is made once, before any text is queued or record
    // read.
    if (IsCovered(point)) return;
    std::uint8_t remembered = 0;
    const std::uint8_t priority = item.rule->displayPriority;
    for (const auto& instruction : item.rule->instructions) {
        if (IsText(*instruction)) {
            if (IsTextGroupShown(*instruction)) AddText(point, position, *instruction, priority, false);
        } else if (instruction->type == kInstCS) {
            const std::uint8_t code = static_cast<const InstCS&>(*instruction).procedure;
            if (code == kCsLIGHTS || code == kCsSYMINS) remembered = code;
        }
    }
    // The rule's own texts are queued by now, so a failed read loses only those of the procedure.
    if (remembered == 0 || !ReadFeatureOnce(position, read)) return;
    InstList made;
    if (remembered == kCsLIGHTS) {
        if (item.descriptor->classCode != kLightsClass) return;
        CsLIGHTS(made);
    } else {
        CsSYMINS(made);
    }
    for (const auto& instruction : made) {
        if (IsText(*instruction) && IsTextGroupShown(*instruction)) AddText(point, position, *instruction, priority, true);
    }
}

void S57DrawC::Draw() {
    if (cell == nullptr || g_symbolRenderer == nullptr) return;
    for (const auto& item : areaItems) {
        if (Aborted()) return;
        if (item->Kind() == 1) {
            const auto& area = static_cast<const DrawItemA&>(*item);
            // The instruction test comes first so that geometry is not read for areas whose output
            // holds nothing for labels.
            if (HasLabelContent(kOecPrimArea, area.instructions) &&
                g_areaData.Read(cell->Stream(), area.geometryOffset, area.geometryLength)) {
                AddAreaSymbols(area.instructions, area.priority);
            }
            continue;
        }
        const auto& layer = static_cast<const DrawItemL&>(*item);
        ForEachFeature(*layer.descriptor, [&](const OecExtentEntry&, std::int32_t position, bool& read) {
            PortrayArea(layer.rule->instructions, layer.rule->displayPriority, position, read);
        });
    }
    areaItems.clear();
    for (const auto& item : lineItems) {
        if (Aborted()) return;
        const auto& layer = static_cast<const DrawItemL&>(*item);
        ForEachFeature(*layer.descriptor, [&](const OecExtentEntry&, std::int32_t position, bool& read) {
            PortrayLine(layer.rule->instructions, layer.descriptor->classCode, *layer.rule, position, read);
        });
    }
    lineItems.clear();
    // Pointers are gathered because the edge container is keyed by offset and the drawing order is
    // different. They hold as long as no edge is added, and PortrayEdge adds only texts and symbol
    // items.
    std::vector<const EdgeRecord*> edges;
    for (const auto& [offset, record] : Edges()) edges.push_back(&record);
    SortEdges(edges.begin(), edges.end());
    // The area and line loops may have left another feature in the buffer, so the edges start with
    // no remembered offset.
    std::int32_t lastRead = 0;
    for (const EdgeRecord* edge : edges) {
        if (Aborted()) return;
        PortrayEdge(*edge, lastRead);
    }
    // Done only now, so that symbols from areas and edges are ordered together with the point
    // layers from Collect.
    SortItems(pointItems.begin(), pointItems.end());
    SymbolRenderer& renderer = *g_symbolRenderer;
    for (const auto& item : pointItems) {
        if (Aborted()) return;
        switch (item->Kind()) {
            case 3: {
                const auto& symbols = static_cast<const DrawItemSYS&>(*item);
                for (const std::uint16_t symbol : symbols.symbols) renderer.DrawSymbol(symbol, symbols.x, symbols.y, 0);
                break;
            }
            case 4: {
                const auto& symbols = static_cast<const DrawItemSYSA&>(*item);
                for (const std::uint32_t entry : symbols.entries) {
                    renderer.DrawSymbol(static_cast<std::int32_t>(entry >> 16), symbols.x, symbols.y,
                                        static_cast<std::uint16_t>(entry & 0xFFFF));
                }
                break;
            }
            case 0: {
                const auto& layer = static_cast<const DrawItemL&>(*item);
                if (layer.descriptor->classCode == kOecSoundingClass) break;
                // PortrayPoint may add to texts but must not add to pointItems, which is being
                // iterated here.
                ForEachPoint(*layer.descriptor, [&](const IntPoint& screen, std::int32_t position, bool& read) {
                    PortrayPoint(screen.x, screen.y, layer, position, read);
                });
                break;
            }
            default:
                break;
        }
    }
    pointItems.clear();
    DrawTexts();
}

void S57DrawC::DrawTexts() {
    std::int32_t lastRead = 0;
    // Runs backwards, so the texts queued last are placed first. Those of point layers thereby
    // claim space before those of edges, lines and areas.
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
        if (Aborted()) return;
        if (it->position <= 0 || it->text == nullptr) continue;
        if (it->position != lastRead) {
            // The record was read when the text was queued but has been overwritten since, so it
            // is loaded again for building the text. Neighbouring texts of one feature share a
            // read.
            if (!g_currentFeature.Read(cell->Stream(), it->position)) {
                cell->MarkDamaged();
                lastRead = 0;
                // Only this text is given up. As lastRead is back at 0, the next text tries its
                // own read, even for the same feature.
                continue;
            }
            lastRead = it->position;
        }
        const std::string text = TextOfInstruction(*it->text);
        if (!text.empty()) PlaceLabelText(text, it->x, it->y, *it->text);
    }
}

}  // namespace Tavrik
