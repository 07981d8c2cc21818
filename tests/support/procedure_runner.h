// Runs the conditional symbology procedures over every feature of a chart cell the way the
// portrayal engine calls them: the feature's record in g_currentFeature, its edge block in
// g_lineData or g_areaData, its point entry in g_currentPoint, and the arguments of the engine's
// dispatch by CS code and primitive. Shared by the real-data tests, the benchmark and the fuzz
// target, which check or time what the procedures make.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "portrayal/draw_lists/draw_buffers.h"
#include "portrayal/draw_lists/feature_visibility.h"
#include "portrayal/draw_lists/s57_draw.h"
#include "presentation/conditional_symbology.h"
#include "presentation/cs_depth_areas.h"
#include "presentation/cs_light_description.h"
#include "presentation/cs_lights.h"
#include "presentation/cs_obstructions.h"
#include "presentation/cs_restricted_areas.h"
#include "presentation/cs_shoreline_quality.h"
#include "presentation/cs_topmarks_symins.h"
#include "presentation/oec_rule_table.h"
#include "presentation/presentation_library.h"
#include "presentation/presentation_rule.h"
#include "store/oec_file.h"
#include "store/oec_layout.h"
#include "store/s57_dictionary.h"

namespace Tavrik::test {

inline constexpr std::int32_t kLightsClass = 75;
inline constexpr std::int32_t kSafetyContourGroup = 13010;

// The procedure a CS code reaches for a primitive and class, or empty when it reaches none.
inline std::string ProcedureName(std::uint8_t code, std::uint8_t primitive, std::int32_t classCode) {
    switch (code) {
        case kCsDEPARE: return primitive == kOecPrimArea ? "DEPARE" : "";
        case kCsDEPCNT: return primitive == kOecPrimLine ? "DEPCNT" : "";
        case kCsLIGHTS: return primitive == kOecPrimPoint && classCode == kLightsClass ? "LIGHTS" : "";
        case kCsOBSTRN: return "OBSTRN";
        case kCsWRECKS: return primitive != kOecPrimLine ? "WRECKS" : "";
        case kCsQUAPOS: return primitive == kOecPrimLine ? "QUALIN" : (primitive == kOecPrimPoint ? "QUAPNT" : "");
        case kCsRESARE: return primitive == kOecPrimArea ? "RESARE" : "";
        case kCsRESTRN: return primitive == kOecPrimPoint ? "RESTRN" : "";
        case kCsSLCONS: return primitive == kOecPrimLine ? "SLCONS" : (primitive == kOecPrimArea ? "SLCONSOnDraw" : "");
        case kCsSYMINS: return "SYMINS";
        case kCsTOPMAR: return primitive == kOecPrimPoint ? "TOPMAR" : "";
        default: return "";
    }
}

// What one call made: the point or area instructions, and whether the object is shown at all.
struct ProcedureOutput {
    InstList instructions;
    bool shown = true;
};

// Calls the procedure of `code` for the current feature (already loaded) as the engine does.
inline void RunProcedure(std::uint8_t code, std::uint8_t primitive, std::int32_t classCode, std::int32_t scaleMinimum,
                         std::int32_t recordOffset, const PresentationRule& rule, S57Draw& draw, ProcedureOutput& out) {
    InstList others;
    for (const auto& instruction : rule.instructions) {
        if (instruction->type >= kInstTX && instruction->type <= kInstSYA) others.push_back(instruction->Clone());
    }
    switch (code) {
        case kCsDEPARE:
            CsDEPARE(true, rule.displayPriority, IsFeatureVisible(1, 0, kSafetyContourGroup), draw, classCode,
                     out.instructions);
            break;
        case kCsDEPCNT: CsDEPCNT(draw, rule.displayPriority); break;
        case kCsLIGHTS: CsLIGHTS(out.instructions); break;
        case kCsOBSTRN:
        case kCsWRECKS: {
            HazardPortrayal record;
            record.priority = rule.displayPriority;
            record.category = rule.displayCategory;
            record.viewingGroup = rule.viewingGroup;
            record.scaleMinimum = scaleMinimum;
            out.shown = code == kCsOBSTRN ? CsOBSTRN(draw, classCode, primitive, record)
                                          : CsWRECKS(draw, primitive, record);
            out.instructions = std::move(record.instructions);
            break;
        }
        case kCsQUAPOS:
            if (primitive == kOecPrimLine) {
                CsQUALIN(draw, classCode, rule.displayPriority, others, recordOffset);
            } else {
                AppendIf(out.instructions, CsQUAPNT(primitive));
            }
            break;
        case kCsRESARE: {
            std::uint8_t priority = rule.displayPriority;
            CsRESARE(draw, out.instructions, priority);
            break;
        }
        case kCsRESTRN: AppendIf(out.instructions, CsRESTRN(CurrentAttrList("RESTRN"))); break;
        case kCsSLCONS:
            if (primitive == kOecPrimLine) {
                CsSLCONS(draw, rule.displayPriority, others, recordOffset);
            } else {
                CsSLCONSOnDraw(draw, rule.displayPriority);
            }
            break;
        case kCsSYMINS: CsSYMINS(out.instructions); break;
        case kCsTOPMAR: AppendIf(out.instructions, CsTOPMAR()); break;
        default: break;
    }
}

// The CS codes of a rule, in order.
inline std::vector<std::uint8_t> ProcedureCodes(const PresentationRule& rule) {
    std::vector<std::uint8_t> codes;
    for (const auto& instruction : rule.instructions) {
        if (instruction->type == kInstCS) codes.push_back(static_cast<const InstCS&>(*instruction).procedure);
    }
    return codes;
}

// One feature whose rule reached a procedure, as handed to the visitor.
struct ProcedureCall {
    std::string procedure;
    std::int32_t classCode = 0;
    std::uint8_t primitive = 0;
    std::int32_t recordOffset = 0;  // the feature record's, unique within the cell
    const PresentationRule* rule = nullptr;
    ProcedureOutput* output = nullptr;
    S57Draw* draw = nullptr;  // holds only this feature's edges
};

// Which rules of a layer are run: both (plain and alternative), as a check of everything the
// cell holds, or only the plain one, as the engine draws a layer with one of them.
enum class LayerRules { kBoth, kPlain };

// Loads each feature of the cell whose rules call a procedure and runs it; `visit` sees every
// call. With `runProcedures` false the features are only loaded (and `visit` sees calls without
// output), which times the loading alone. False when the cell's rule table does not load.
inline bool ForEachProcedureCall(OECFile& cell, const std::function<void(const ProcedureCall&)>& visit,
                                 bool runProcedures = true, LayerRules layerRules = LayerRules::kBoth) {
    if (!LoadRuleTable(cell, g_presentationLibrary)) return false;
    const auto& rules = cell.RuleTable();
    S57Draw draw;
    for (const OecDescriptor& descriptor : cell.Descriptors()) {
        std::vector<const PresentationRule*> called;
        const std::int32_t alternative = layerRules == LayerRules::kBoth ? descriptor.ruleB : 0;
        for (std::int32_t position : {descriptor.ruleA, alternative}) {
            if (position < 1 || position > static_cast<std::int32_t>(rules.size())) continue;
            const PresentationRule* rule = rules[static_cast<std::size_t>(position - 1)];
            if (rule != nullptr && !ProcedureCodes(*rule).empty()) called.push_back(rule);
        }
        if (called.empty() || descriptor.classCode == kOecSoundingClass) continue;
        OECFile::FeatureIterator walk;
        walk.StartAll(cell.Stream(), descriptor);
        while (walk.Next()) {
            std::int32_t recordOffset = 0;
            if (descriptor.prim == kOecPrimPoint) {
                walk.GetPointEntry(g_currentPoint);
                recordOffset = g_currentPoint.offset;
            } else {
                OecExtentEntry extent;
                walk.GetExtentEntry(extent);
                const bool read = descriptor.prim == kOecPrimLine
                                      ? g_lineData.Read(cell.Stream(), extent.offset, extent.size)
                                      : g_areaData.Read(cell.Stream(), extent.offset, extent.size);
                if (!read) continue;
                recordOffset = extent.offset + extent.size;
            }
            if (!g_currentFeature.Read(cell.Stream(), recordOffset)) continue;
            for (const PresentationRule* rule : called) {
                for (std::uint8_t code : ProcedureCodes(*rule)) {
                    const std::string name = ProcedureName(code, descriptor.prim, descriptor.classCode);
                    if (name.empty()) continue;
                    ProcedureOutput output;
                    draw.Reset();
                    if (runProcedures) {
                        RunProcedure(code, descriptor.prim, descriptor.classCode, descriptor.scamin, recordOffset,
                                     *rule, draw, output);
                    }
                    visit({name, descriptor.classCode, descriptor.prim, recordOffset, rule, &output, &draw});
                }
            }
        }
    }
    return true;
}

}  // namespace Tavrik::test
