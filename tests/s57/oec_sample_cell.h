// A small chart cell written by the cell writer with every section a converted cell has: index
// nodes over point entries, a sounding layer, a line and a two-ring area sharing edges, extension
// records, a plain feature, a rule table and a key block. The reader's damage tests and its fuzz
// target both start from it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/byte_buffer.h"
#include "presentation/oec_rule_table.h"
#include "tests/s57/oec_cell_fixture.h"

namespace TavrikTest {

// Class codes of the sample's layers.
inline constexpr int32_t kSampleLightClass = 75;
inline constexpr int32_t kSampleLineClass = 30;
inline constexpr int32_t kSampleAreaClass = 302;

// Writes the sample cell to `path`; false when the writer fails.
inline bool WriteSampleCell(const std::string& path)
{
    using namespace Tavrik;
    OecCellFixture fixture;
    for (int i = 0; i < 12; ++i) {
        fixture.AddPoint(kSampleLightClass, i * 40, (i * 37) % 300, {{116, "light " + std::to_string(i)}, {136, "10,20"}},
                         3);
    }
    std::vector<SoundingPoint> soundings;
    for (int i = 0; i < 20; ++i) soundings.push_back({(i * 53) % 400, (i * 29) % 400, (i * 17) % 60});
    fixture.AddSoundings(soundings, 2);
    const EdgeGeom& a = fixture.Edge({{0, 0}, {200, 0}, {200, 200}}, 1);
    const EdgeGeom& b = fixture.Edge({{200, 200}, {0, 200}, {0, 0}});
    const EdgeGeom& hole = fixture.Edge({{50, 50}, {60, 50}, {60, 60}, {50, 50}});
    fixture.AddLine(kSampleLineClass, {&a, &b}, {1, 2}, {2, 1});
    auto& area = fixture.AddArea(kSampleAreaClass, {&a, &b, &hole}, {2, 1}, {1, 1, 1}, {1, 1, 2}, {{18, "1"}});
    auto flags = std::make_unique<GeomExtFlags>(3);
    flags->SetNibble(0, kEdgeDepthContour | kEdgeDepthArea);
    flags->values = {5.0, kGeomExtMissing};
    fixture.SetGeomExt(area, std::move(flags));
    fixture.SetRules(1, 0);
    auto& wreck = fixture.AddPoint(159, 100, 100);
    auto pairs = std::make_unique<GeomExtPairs>();
    pairs->flag = 1;
    pairs->values = {2.0, 10.0};
    fixture.SetGeomExt(wreck, std::move(pairs));
    fixture.AddPlain(306, {{116, "plain"}});
    AppendOecRuleHead(1, 0, 1, 21010, fixture.ruleBlock);
    AppendLE(fixture.ruleBlock, std::int32_t{2});
    fixture.ruleBlock.push_back(3);  // a CS instruction calling procedure 9
    fixture.ruleBlock.push_back(9);
    fixture.header.name = "SAMPLE";
    fixture.header.extent[2] = 10.0;
    fixture.header.extent[3] = 10.0;
    return fixture.Write(path);
}

}  // namespace TavrikTest
