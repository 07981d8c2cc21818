// The tile-pass draw list: collection of a cell's layers and procedure output, then drawing by
// areas, lines, edges and points.
#include "portrayal/draw_lists/s57_draw_t.h"

#include <vector>

#include "portrayal/draw_lists/draw_buffers.h"
#include "portrayal/draw_lists/pixel_transform.h"
#include "portrayal/draw_lists/portrayal_extents.h"
#include "portrayal/frames/render_pass_state.h"
#include "portrayal/symbols/area_rings.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "portrayal/view/render_thread.h"
#include "presentation/conditional_symbology.h"
#include "presentation/cs_lights.h"
#include "presentation/cs_shoreline_quality.h"
#include "presentation/cs_topmarks_symins.h"
#include "presentation/display_settings.h"
#include "presentation/instruction.h"
#include "presentation/oec_rule_table.h"
#include "presentation/presentation_library.h"
#include "presentation/presentation_rule.h"
#include "presentation/symbols.h"
#include "store/oec_layout.h"

namespace Tavrik {
namespace {

// Turns the layers of a cell into work items, then draws them. Collect drops layers without a rule
// or graphic instructions, runs feature procedures at once and queues the rest. Draw takes areas,
// lines, edges and points in that order: fills go straight to the renderer, while boundaries and
// lines are registered as edges during the first two walks and drawn, sorted, after both. The
// steps share globals: SetQueryBox sets the world box a walk searches, and the walk leaves the
// current geometry or point entry where the portrayal code expects it.
constexpr std::int32_t kLightsClass = 75;

bool IsLineInstruction(const InstBS& instruction) {
    return instruction.type == kInstLS || instruction.type == kInstLC;
}

// A procedure counts as a line because the list alone does not tell what it will produce. An empty
// list draws none.
bool DrawsLine(const InstList& list) {
    for (const auto& instruction : list) {
        if (IsLineInstruction(*instruction) || instruction->type == kInstCS) {
            return true;
        }
    }
    return false;
}

const InstCS* AsProcedure(const InstBS& instruction) {
    return instruction.type == kInstCS ? static_cast<const InstCS*>(&instruction) : nullptr;
}

bool Aborted() { return RenderThread::AbortRequested(); }

// The value of the attribute a SYA names, as an S-52 angle; false when the feature lacks it.
bool SymbolAngle(const InstBS& instruction, double& value) {
    bool isNull = false;
    // The lookup goes to the current feature, so its record must be read before this is called. An
    // attribute that is found but null counts as missing.
    return CurrentFeatureAttrDouble(static_cast<const InstSYA&>(instruction).attribute.c_str(), value, isNull) &&
           !isNull;
}

}  // namespace

S57DrawT& S57DrawT::Instance() {
    // One per thread: tiles of a frame may be drawn side by side.
    thread_local S57DrawT instance;
    return instance;
}

// Collect uses this to drop a layer before its features are walked. One matching instruction is
// enough; an empty list or an unknown primitive gives false. A layer of texts alone is dropped
// here.
bool S57DrawT::HasGraphicContent(std::uint8_t primitive, const InstList& list) {
    for (const auto& instruction : list) {
        const std::uint8_t type = instruction->type;
        switch (primitive) {
            case kOecPrimPoint:
                if (type == kInstSY || type == kInstSYA || type == kInstCS) return true;
                break;
            case kOecPrimLine:
                if (type == kInstLS || type == kInstLC || type == kInstCS) return true;
                break;
            case kOecPrimArea:
                if (type == kInstLS || type == kInstLC || type == kInstAC || type == kInstAP) return true;
                // An area whose sole graphic candidate is the RESTRN procedure is left out of this
                // pass, while another procedure keeps the layer, as its output may hold fills or
                // boundaries.
                if (type == kInstCS && static_cast<const InstCS&>(*instruction).procedure != kCsRESTRN) return true;
                break;
            default:
                return false;
        }
    }
    return false;
}

bool S57DrawT::AddItem(std::int32_t runOffset, std::int32_t runLength, std::uint8_t areaFlag, std::uint8_t reversed,
                       std::uint8_t priority, const InstList* instructions, std::int32_t recordOffset) {
    // With area flag 0 the edge is refused unless its list can draw a line, which keeps edges out
    // of the sorted edge pass that DrawEdge would loop over without drawing. A nonzero flag skips
    // the test, even for a null list.
    if (areaFlag == 0 && (instructions == nullptr || !DrawsLine(*instructions))) {
        return false;
    }
    return S57Draw::AddItem(runOffset, runLength, areaFlag, reversed, priority, instructions, recordOffset);
}

bool S57DrawT::AddFeatureEdges(std::uint8_t primitive, std::uint8_t areaFlag, std::uint8_t priority,
                               const InstList* instructions, std::int32_t recordOffset) {
    // The same test as in AddItem, made once for the whole feature before the base goes through
    // its edges. PortrayArea and PortrayLine pass flag 1 and so get past it.
    if (areaFlag == 0 && (instructions == nullptr || !DrawsLine(*instructions))) {
        return false;
    }
    return S57Draw::AddFeatureEdges(primitive, areaFlag, priority, instructions, recordOffset);
}

// Sets the global world box that the next feature walk searches, so it has to run before each walk
// whose instructions differ. The extents of all instructions are gathered first and the tile's
// rectangle is widened by them on screen, before the conversion to world coordinates. Without the
// widening, a symbol anchored just outside the tile but reaching into it would be cut off at the
// tile's edge.
void S57DrawT::SetQueryBox(std::uint8_t primitive, const InstList& list) {
    ExtentBox extent;
    for (const auto& instruction : list) {
        InstructionExtent(primitive, *instruction, extent);
    }
    g_passWorldBox = g_passTransform.ScreenBoxToWorld(WidenQueryRect(g_passRect, extent));
}

void S57DrawT::Collect(OECFile& cellToDraw) {
    cell = &cellToDraw;
    for (const OecDescriptor& descriptor : cell->Descriptors()) {
        if (Aborted()) {
            return;
        }
        // A negative scale minimum takes the layer out before its rule is looked up.
        if (descriptor.scamin < 0) {
            continue;
        }
        const PresentationRule* rule = LayerRule(descriptor);
        if (rule == nullptr || !HasGraphicContent(descriptor.prim, rule->instructions)) {
            continue;
        }
        const std::uint8_t code = FeatureProcedure(rule->instructions);
        if (code != 0) {
            // The procedure walks the features itself during collection, so the query box must be
            // in place before the call. Other layers get theirs later, in Draw.
            SetQueryBox(descriptor.prim, rule->instructions);
            CollectFeatureProcedure(descriptor, *rule, code, false);
        } else {
            AddLayerItem(descriptor, *rule);
        }
    }
    // Area items alone are sorted here. Line layers need no order, because the edges they register
    // are sorted in Draw, and point items are sorted there just before use. An abort returns
    // before this sort.
    SortItems(areaItems.begin(), areaItems.end());
}

// Draws one fill or pattern and ignores other instructions. The caller keeps ringsRead and rings
// for the length of one area, so that a colour fill followed by a pattern converts the rings once.
// The area's block must already be in g_areaData; both the area walk and the loop in Draw load it
// first.
void S57DrawT::DrawAreaInstruction(const InstBS& instruction, bool& ringsRead, const GeometryI*& rings) {
    if (instruction.type != kInstAC && instruction.type != kInstAP) {
        return;
    }
    if (!ringsRead) {
        // Set before the read, so that a null result is remembered too and later instructions of
        // the same area do not try again.
        ringsRead = true;
        IntRect bounds;
        rings = ReadAreaScreenRingsClipped(*cell, bounds);
    }
    if (rings == nullptr) {
        return;
    }
    if (instruction.type == kInstAC) {
        FillAreaColor(*rings, static_cast<const InstAC&>(instruction));
        return;
    }
    const std::int32_t pattern = static_cast<const InstAP&>(instruction).pattern;
    // A single ring needs no table of part sizes; with two or more, the sizes tell the renderer
    // where each ring ends within the one point array.
    if (rings->PartCount() < 2) {
        DrawingRenderer()->FillPattern(rings->Points(), rings->PointCount(), pattern);
    } else {
        DrawingRenderer()->FillPatternRings(rings->Points(), rings->PartSizes(), rings->PartCount(), pattern);
    }
}

// Fills are drawn during the loop, in list order, while boundaries are registered for the edge
// pass and a procedure is held back until the loop ends. Waiting matters because the procedure's
// own lines depend on whether the rule has a line anywhere in its list, even after the procedure.
void S57DrawT::PortrayArea(const InstList& list, std::uint8_t priority, std::int32_t position, bool& read) {
    bool hasLine = false;
    bool ringsRead = false;
    const GeometryI* rings = nullptr;
    std::uint8_t remembered = 0;
    for (const auto& instruction : list) {
        if (IsLineInstruction(*instruction)) {
            // One registration hands over the whole list, and DrawEdge goes through all its line
            // instructions. A rule with two line styles must therefore not register its edges
            // twice.
            if (!hasLine) {
                AddFeatureEdges(kOecPrimArea, 1, priority, &list, 0);
            }
            hasLine = true;
        } else if (const InstCS* procedure = AsProcedure(*instruction)) {
            if (procedure->procedure == kCsSLCONS || procedure->procedure == kCsSYMINS) {
                // If the list names both procedures, the later one replaces the earlier.
                remembered = procedure->procedure;
            }
        } else {
            DrawAreaInstruction(*instruction, ringsRead, rings);
        }
    }
    if (remembered == 0) {
        return;
    }
    // The procedures work on the feature's attributes, so the record is read here at the latest.
    // Rules without such a procedure never cause the read.
    if (!ReadFeatureOnce(position, read)) return;
    if (remembered == kCsSLCONS) {
        // The procedure supplies the boundary look, so it is left out when the rule has already
        // registered a line of its own.
        if (!hasLine) CsSLCONSOnDraw(*this, priority);
        return;
    }
    InstList made;
    CsSYMINS(made);
    InstList lines;
    for (auto& instruction : made) {
        if (IsLineInstruction(*instruction)) {
            // Lines made by the procedure are kept if the rule had none, and dropped otherwise.
            // Moving them out leaves empty entries in the made list, which is not gone through
            // again.
            if (!hasLine) lines.push_back(std::move(instruction));
        } else {
            DrawAreaInstruction(*instruction, ringsRead, rings);
        }
    }
    if (!lines.empty()) {
        // These instructions belong to this one feature and not to the rule, so they are moved
        // into the look, which then registers the edges.
        EdgeLook look(*this, std::move(lines));
        look.RegisterFeatureEdges(kOecPrimArea, 1, priority);
    }
}

// Area flag 1 lets the edges pass the line test of AddFeatureEdges. The filter keeps line
// instructions because DrawEdge draws no others.
void S57DrawT::PortrayLine(const InstList& list, std::int32_t classCode, const PresentationRule& rule,
                           std::int32_t position, bool& read) {
    PortrayLineFeature(list, classCode, rule.displayPriority, position, read, 1,
                       [](const InstBS& instruction) { return IsLineInstruction(instruction); });
}

// Reads the edge afresh from the cell, maps it to the screen and strokes it with each line
// instruction in list order, so later ones lie on top. The instruction list must not be null,
// which Draw checks. A failed read or fewer than two points draws nothing.
void S57DrawT::DrawEdge(const EdgeRecord& edge) {
    if (!g_coordBuffer.Read(cell->Stream(), edge.runOffset, edge.runLength) || g_coordBuffer.Count() < 2) {
        return;
    }
    auto& points = g_coordBuffer.points;
    // Mapping writes over its own input and may return fewer points than it was given. From here
    // on only the first count entries are valid; the rest of the buffer is stale.
    const std::int32_t count = g_passTransform.MapThinned(points.data(), g_coordBuffer.Count(), points.data());
    if (edge.reversed != 0) {
        // Turns the valid points alone. Reversing the whole buffer would bring stale points to the
        // front.
        std::reverse(points.begin(), points.begin() + count);
    }
    SymbolRenderer& renderer = *DrawingRenderer();
    for (const auto& instruction : *edge.instructions) {
        if (instruction->type == kInstLS) {
            const auto& line = static_cast<const InstLS&>(*instruction);
            renderer.DrawSimpleLine(points.data(), count, line.dash, renderer.LineWidthPixels(line.width),
                                    renderer.PaletteColor(line.color));
        } else if (instruction->type == kInstLC) {
            renderer.DrawComplexLine(points.data(), count, static_cast<const InstLC&>(*instruction).linestyle);
        }
    }
}

// Draws what a procedure made for a point. An attribute angle is looked up in the current feature,
// so the record must be read by then; other instruction types are skipped.
void S57DrawT::DrawPointInstructions(std::int32_t x, std::int32_t y, const InstList& list, std::int32_t classCode) {
    SymbolRenderer& renderer = *DrawingRenderer();
    for (const auto& instruction : list) {
        switch (instruction->type) {
            case kInstSY:
                renderer.DrawSymbol(static_cast<const InstSY&>(*instruction).symbol, x, y, 0);
                break;
            case kInstSYA: {
                double value = 0;
                if (SymbolAngle(*instruction, value)) {
                    // The angle of a light is turned by half a circle before it is reversed: 90
                    // becomes 270, and 270 becomes 450.
                    const double angle = classCode == kLightsClass ? value + 180.0 : value;
                    renderer.DrawSymbol(static_cast<const InstSY&>(*instruction).symbol, x, y, ReverseAngle360(angle));
                }
                break;
            }
            case kInstSYD: {
                const auto& symbol = static_cast<const InstSYD&>(*instruction);
                renderer.DrawSymbol(symbol.symbol, x, y, ReverseAngle360(symbol.rotation));
                break;
            }
            case kInstDIR:
                DrawLightDirection(x, y, static_cast<const InstDIR&>(*instruction));
                break;
            case kInstSEC:
                DrawLightSector(x, y, static_cast<const InstSEC&>(*instruction));
                break;
            default:
                break;
        }
    }
}

// Draws the rule's own symbols first, in list order, and then the output of at most one procedure
// on top. The feature record is read at the first step that needs it, so a plain symbol costs no
// read.
void S57DrawT::PortrayPoint(std::int32_t x, std::int32_t y, const DrawItemL& item, std::int32_t position,
                            bool& read) {
    const InstList& list = item.rule->instructions;
    SymbolRenderer& renderer = *DrawingRenderer();
    std::uint8_t remembered = 0;
    auto readFeature = [&] { return ReadFeatureOnce(position, read); };
    for (const auto& instruction : list) {
        if (instruction->type == kInstSY) {
            renderer.DrawSymbol(static_cast<const InstSY&>(*instruction).symbol, x, y, 0);
        } else if (instruction->type == kInstSYA) {
            // A failed read ends the whole point, including a procedure named later; symbols
            // already drawn stay.
            if (!readFeature()) return;
            double value = 0;
            if (SymbolAngle(*instruction, value)) {
                renderer.DrawSymbol(static_cast<const InstSY&>(*instruction).symbol, x, y, ReverseAngle360(value));
            }
        } else if (const InstCS* procedure = AsProcedure(*instruction)) {
            const std::uint8_t code = procedure->procedure;
            if (code == kCsLIGHTS || code == kCsQUAPOS || code == kCsSLCONS || code == kCsSYMINS || code == kCsTOPMAR) {
                // The last of these five procedures in the list wins. Other codes produce nothing
                // here and do not displace one already remembered.
                remembered = code;
            }
        }
    }
    if (remembered == 0 || !readFeature()) {
        return;
    }
    InstList made;
    const std::int32_t classCode = item.descriptor->classCode;
    switch (remembered) {
        case kCsLIGHTS:
            // For another class the made list stays empty and nothing more is drawn.
            if (classCode == kLightsClass) CsLIGHTS(made);
            break;
        case kCsQUAPOS:
            AppendIf(made, CsQUAPNT(kOecPrimPoint));
            break;
        case kCsSLCONS:
            // The flags come from the point entry that ForEachPoint stored just before this visit,
            // not from the feature record.
            if (IsLowAccuracy(g_currentPoint.flags)) AppendIf(made, MakeSymbol("LOWACC01"));
            break;
        case kCsSYMINS:
            CsSYMINS(made);
            break;
        // Reached for TOPMAR alone, since the loop above lets no sixth code through.
        default:
            AppendIf(made, CsTOPMAR());
            break;
    }
    DrawPointInstructions(x, y, made, classCode);
}

void S57DrawT::DrawPointLayer(const DrawItemL& item) {
    SetQueryBox(kOecPrimPoint, item.rule->instructions);
    ForEachPoint(*item.descriptor, [&](const IntPoint& screen, std::int32_t position, bool& read) {
        PortrayPoint(screen.x, screen.y, item, position, read);
    });
}

// Each list is cleared once it has been drawn completely. An abort returns in the middle and
// leaves the rest in place, to be dropped by Reset.
void S57DrawT::Draw() {
    if (cell == nullptr || DrawingRenderer() == nullptr) {
        return;
    }
    for (const auto& item : areaItems) {
        if (Aborted()) return;
        // Kind 1 holds the place of one area's geometry and its finished instructions; other items
        // here are whole layers that still have to be walked.
        if (item->Kind() == 1) {
            const auto& area = static_cast<const DrawItemA&>(*item);
            // The item stores an offset and a length instead of the geometry, so the block is
            // loaded again before the rings are built. An unreadable area is skipped and the loop
            // goes on.
            if (!g_areaData.Read(cell->Stream(), area.geometryOffset, area.geometryLength)) continue;
            bool ringsRead = false;
            const GeometryI* rings = nullptr;
            for (const auto& instruction : area.instructions) {
                DrawAreaInstruction(*instruction, ringsRead, rings);
            }
            continue;
        }
        const auto& layer = static_cast<const DrawItemL&>(*item);
        SetQueryBox(kOecPrimArea, layer.rule->instructions);
        ForEachFeature(*layer.descriptor, [&](const OecExtentEntry&, std::int32_t position, bool& read) {
            PortrayArea(layer.rule->instructions, layer.rule->displayPriority, position, read);
        });
    }
    areaItems.clear();
    for (const auto& item : lineItems) {
        if (Aborted()) return;
        const auto& layer = static_cast<const DrawItemL&>(*item);
        SetQueryBox(kOecPrimLine, layer.rule->instructions);
        ForEachFeature(*layer.descriptor, [&](const OecExtentEntry&, std::int32_t position, bool& read) {
            PortrayLine(layer.rule->instructions, layer.descriptor->classCode, *layer.rule, position, read);
        });
    }
    lineItems.clear();
    // Built after both walks, because area boundaries and lines alike add records. The vector
    // points into the edge table, so no edge may be added until the loop below is done.
    std::vector<const EdgeRecord*> edges;
    edges.reserve(Edges().size());
    for (const auto& [offset, record] : Edges()) {
        edges.push_back(&record);
    }
    SortEdges(edges.begin(), edges.end());
    for (const EdgeRecord* edge : edges) {
        if (Aborted()) return;
        // A record can stand in the table without instructions, and DrawEdge would dereference the
        // null list.
        if (edge->instructions != nullptr) DrawEdge(*edge);
    }
    // Sorted this late so that point items added at an earlier stage of Draw would still take
    // their place in the order.
    SortItems(pointItems.begin(), pointItems.end());
    for (const auto& item : pointItems) {
        if (Aborted()) return;
        switch (item->Kind()) {
            case 2: {
                const auto& point = static_cast<const DrawItemP&>(*item);
                for (const auto& instruction : point.instructions) {
                    if (instruction->type == kInstSY) {
                        DrawingRenderer()->DrawSymbol(static_cast<const InstSY&>(*instruction).symbol, point.x,
                                                      point.y, 0);
                    } else if (instruction->type == kInstSYS) {
                        DrawSymbolsAt(static_cast<const InstSYS&>(*instruction).symbols, point.x, point.y);
                    }
                }
                break;
            }
            case 3: {
                const auto& symbols = static_cast<const DrawItemSYS&>(*item);
                for (const std::uint16_t symbol : symbols.symbols) {
                    DrawingRenderer()->DrawSymbol(symbol, symbols.x, symbols.y, 0);
                }
                break;
            }
            case 4: {
                const auto& symbols = static_cast<const DrawItemSYSA&>(*item);
                for (const std::uint32_t entry : symbols.entries) {
                    // An entry packs the symbol into the upper 16 bits and the rotation into the
                    // lower 16: 0x0012005A is symbol 18 turned by 90.
                    DrawingRenderer()->DrawSymbol(static_cast<std::int32_t>(entry >> 16), symbols.x, symbols.y,
                                                 static_cast<std::uint16_t>(entry & 0xFFFF));
                }
                break;
            }
            default: {
                const auto& layer = static_cast<const DrawItemL&>(*item);
                // Soundings are point layers too, but have a drawing routine of their own.
                if (layer.descriptor->classCode == kOecSoundingClass) {
                    DrawSoundings(layer);
                } else {
                    DrawPointLayer(layer);
                }
                break;
            }
        }
    }
    pointItems.clear();
}

}  // namespace Tavrik
