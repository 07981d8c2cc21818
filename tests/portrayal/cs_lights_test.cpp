// Lights and light description texts.
#include <gtest/gtest.h>

#include "presentation/cs_light_description.h"
#include "presentation/cs_lights.h"
#include "tests/portrayal/procedure_fixture.h"

namespace Tavrik {
namespace {

using testing::AttributeTexts;
using testing::Describe;

// Light sets up one feature, runs CsLIGHTS into a fresh list and returns the whole list as one
// string, so a case checks the choice of instructions and their order together.
class Lights : public testing::ProcedureTest {
protected:
    std::string Light(const AttributeTexts& attributes, const GeomExtPoints* others = nullptr) {
        // This must come before CsLIGHTS, which gets only the output list and so takes the light
        // from what the fixture has set up.
        Feature(attributes, others);
        InstList output;
        CsLIGHTS(output);
        return Describe(output);
    }
};

// The pairs in others are the sector limits, in degrees, of other lights that CsLIGHTS weighs
// against this one.
struct LightCase {
    AttributeTexts attributes;
    std::vector<std::pair<double, double>> others;
    const char* expected;
};

TEST_F(Lights, SymbolsFlaresAndSectors) {
    const double unknown = kGeomExtMissing;
    // SEC reads as range, start, end, radius and colour. The end stays above the start: 350 to 10
    // becomes 350 to 370, and -30 to -10 becomes 330 to 350. Limits 0.005 degrees apart, or a full
    // 0 to 360, give a flare instead of a sector, while 0.02 apart still gives a sector. The
    // radius grows from 20 to 25 when a wider sector overlaps: 100 to 120 against 90 to 180 gets
    // 25, but 90 to 180 against 100 to 120 keeps 20.
    const LightCase cases[] = {
        {{{"CATLIT", "8,1"}, {"SECTR1", "10"}, {"SECTR2", "20"}}, {}, "SY(LIGHTS82)"},
        {{{"CATLIT", "11"}}, {}, "SY(LIGHTS82)"},
        {{{"CATLIT", "9"}}, {}, "SY(LIGHTS81)"},
        {{}, {}, "SYD(LITDEF11,135);TX('LITDSN')"},
        {{{"COLOUR", "3"}}, {}, "SYD(LIGHTS11,135);TX('LITDSN')"},
        {{{"COLOUR", "4"}}, {}, "SYD(LIGHTS12,135);TX('LITDSN')"},
        {{{"COLOUR", "1"}}, {{unknown, unknown}}, "SYD(LIGHTS13,45);TX('LITDSN')"},
        {{{"COLOUR", "3"}}, {{unknown, 20}}, "SYD(LIGHTS11,135);TX('LITDSN')"},
        {{{"SECTR1", "350"}, {"SECTR2", "10"}, {"COLOUR", "3"}, {"VALNMR", "12"}}, {}, "SEC(12,350,370,20,LITRD)"},
        {{{"SECTR1", "0"}, {"SECTR2", "360"}}, {}, "SYD(LITDEF11,135);TX('LITDSN')"},
        {{{"SECTR1", "90"}, {"SECTR2", "90.005"}, {"COLOUR", "1"}}, {}, "SYD(LIGHTS13,135);TX('LITDSN')"},
        {{{"SECTR1", "90"}, {"SECTR2", "90.02"}, {"COLOUR", "1"}}, {}, "SEC(9,90,90.02,20,LITYW)"},
        {{{"SECTR1", "100"}, {"SECTR2", "120"}, {"COLOUR", "4"}}, {{90, 180}}, "SEC(9,100,120,25,LITGN)"},
        {{{"SECTR1", "90"}, {"SECTR2", "180"}, {"COLOUR", "4"}}, {{100, 120}}, "SEC(9,90,180,20,LITGN)"},
        {{{"SECTR1", "350"}, {"SECTR2", "5"}, {"COLOUR", "4"}}, {{340, 20}}, "SEC(9,350,365,25,LITGN)"},
        {{{"SECTR1", "100"}, {"SECTR2", "120"}}, {{unknown, 180}}, "SEC(9,100,120,20,CHMGD)"},
        {{{"SECTR1", "10"}, {"SECTR2", "20"}, {"COLOUR", "3"}, {"LITVIS", "7"}}, {}, "SEC(9,10,20,20,CHBLK)"},
        {{{"SECTR1", "-30"}, {"SECTR2", "-10"}, {"COLOUR", "6"}}, {}, "SEC(9,330,350,20,LITYW)"},
        {{{"SECTR1", "10"}}, {}, "SYD(LITDEF11,135);TX('LITDSN')"},
        {{{"CATLIT", "1"}, {"COLOUR", "1"}}, {}, "SY(QUESMRK1);TX('LITDSN')"},
        {{{"CATLIT", "16"}, {"ORIENT", "45.5"}, {"COLOUR", "3"}, {"VALNMR", "6"}},
         {},
         "DIR(6,45);SYA(LIGHTS11,ORIENT);TE('%03.0lf deg');TX('LITDSN')"},
    };
    for (const LightCase& c : cases) {
        GeomExtPoints others;
        others.pairs = c.others;
        // A case without other lights passes a null pointer, not an empty list.
        EXPECT_EQ(Light(c.attributes, c.others.empty() ? nullptr : &others), c.expected);
    }
}

TEST_F(Lights, LabelParameters) {
    GeomExtPoints others;
    // Another light with neither limit known turns the flare from 135 to 45 degrees, so the
    // offsets checked below belong to the label of a 45 degree flare.
    others.pairs = {{kGeomExtMissing, kGeomExtMissing}};
    Feature({{"COLOUR", "1"}}, &others);
    InstList output;
    CsLIGHTS(output);
    // The test stops here on a wrong count, because the cast below indexes the second instruction,
    // the text after the flare.
    ASSERT_EQ(output.size(), 2u);
    const auto& label = static_cast<const InstTX&>(*output[1]);
    EXPECT_EQ(label.vAlign, 1);
    EXPECT_EQ(label.xOffset, 2);
    EXPECT_EQ(label.yOffset, -1);
    EXPECT_EQ(label.group, 23);
    EXPECT_EQ(label.bodySize, 10);
    EXPECT_EQ(label.hAlign, 3);
    EXPECT_EQ(testing::ColourName(label.color), "CHBLK");
    EXPECT_EQ(label.hasHalo, 1);
    EXPECT_EQ(testing::ColourName(label.haloColor), "DEPMD");

    // Emptied so that index 2 below counts from this run's first instruction; the orientation text
    // follows the direction line and the symbol.
    output.clear();
    Feature({{"CATLIT", "1"}, {"ORIENT", "270"}});
    CsLIGHTS(output);
    const auto& orientation = static_cast<const InstTE&>(*output[2]);
    EXPECT_EQ(orientation.attributes, std::vector<std::string>{"ORIENT"});
    EXPECT_EQ(orientation.wrap, 1);
    EXPECT_EQ(orientation.vAlign, 3);
    EXPECT_EQ(orientation.xOffset, 3);
    EXPECT_EQ(orientation.yOffset, 1);
}

TEST_F(Lights, SectorLimitsReadBack) {
    Feature({{"SECTR1", ""}, {"SECTR2", "45"}});
    // Each result starts at a value other than the expected one, so a result left unwritten fails
    // the test.
    bool missing1 = false;
    bool missing2 = true;
    double limit1 = 7;
    double limit2 = 0;
    CurrentLightSectors(missing1, limit1, missing2, limit2);
    EXPECT_TRUE(missing1);
    EXPECT_EQ(limit1, 0);
    EXPECT_FALSE(missing2);
    EXPECT_EQ(limit2, 45);
}

class LightDescription : public testing::ProcedureTest {};

struct DescriptionCase {
    AttributeTexts attributes;
    const char* text;
};

TEST_F(LightDescription, Texts) {
    // A plain character keeps at most two signal groups, so (2)(1)(3) gives Fl(2)(1), whereas a
    // composite one deals them out to its parts: Fl(2)+LFl(1). Text after the last bracket is
    // dropped.
    const DescriptionCase cases[] = {
        {{{"CATLIT", "1"}, {"LITCHR", "2"}, {"SIGGRP", "(3)"}, {"COLOUR", "1"}, {"SIGPER", "10"}, {"HEIGHT", "12.5"},
          {"VALNMR", "15"}, {"STATUS", "8"}},
         "Dir Fl(3)W 10s12.5m15M (priv)"},
        {{{"LITCHR", "2"}, {"SIGGRP", "(2)(1)(3)"}}, "Fl(2)(1)"},
        {{{"LITCHR", "2"}, {"SIGGRP", "()"}}, "Fl"},
        {{{"LITCHR", "14"}}, "Fl+LFl"},
        {{{"LITCHR", "27"}}, "UQ+LFl"},
        {{{"LITCHR", "14"}, {"SIGGRP", "(2)(1)"}}, "Fl(2)+LFl(1)"},
        {{{"LITCHR", "14"}, {"SIGGRP", "()(1)"}}, "Fl+LFl(1)"},
        {{{"LITCHR", "22"}, {"SIGGRP", "(4)"}}, "(4)"},
        {{{"LITCHR", "2"}, {"SIGGRP", "(2+1)x"}}, "Fl(2+1)"},
        {{{"COLOUR", "3,4,1"}}, "RGW"},
        {{{"COLOUR", "5"}}, ""},
        {{{"SIGPER", "2.5"}}, "2.5s"},
        {{{"SIGPER", "6.0000001"}}, "6s"},
        {{{"SIGPER", "0"}}, ""},
        {{{"HEIGHT", "12"}, {"VALNMR", "9"}}, "12m9M"},
        {{{"LITCHR", "7"}, {"HEIGHT", "12"}, {"VALNMR", "9"}}, "Iso 12m9M"},
        {{{"STATUS", "7,11"}}, "(temp) (exting)"},
        {{{"LITCHR", "4"}, {"STATUS", "2"}}, "Q (occas)"},
        {{{"CATLIT", "1,6"}}, "Dir"},
        {{{"CATLIT", "6"}, {"LITCHR", "1"}}, "Aero F"},
        {{{"SIGPER", "3e300"}, {"HEIGHT", "4"}}, "4m"},  // too long for its 256-byte buffer: left out
        {{{"SIGPER", "3000000000"}}, "3000000000s"},
    };
    // The string starts filled and is reused by every case, so text left over from an earlier call
    // would show up.
    std::string text = "old";
    for (const DescriptionCase& c : cases) {
        Feature(c.attributes);
        CsLITDSN(text);
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(LightDescription, LongSignalGroupsAreCutAtTheTextBound) {
    std::string groups;
    // This makes 400 characters, of which two groups survive and the colours still follow.
    for (int i = 0; i < 100; ++i) groups += "(12)";
    Feature({{"LITCHR", "2"}, {"SIGGRP", groups}, {"COLOUR", "1,3"}});
    std::string text;
    CsLITDSN(text);
    EXPECT_EQ(text, "Fl(12)(12)WR");
    Feature({{"LITCHR", "22"}, {"SIGGRP", "(" + std::string(400, '1') + ")"}});
    CsLITDSN(text);
    // A single group of 402 characters is cut to exactly the limit, unlike the overlong period
    // above, which is left out whole.
    EXPECT_EQ(text.size(), kLightDescriptionLimit);
}

}  // namespace
}  // namespace Tavrik
