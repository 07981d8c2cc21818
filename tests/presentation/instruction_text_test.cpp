// The two instruction text grammars, our own and the S-52 SYMINS form.
#include "presentation/instruction_text.h"

#include <gtest/gtest.h>

#include "test_library.h"

namespace Tavrik {
namespace {

using testing::TestLibrary;

InstList Own(const std::string& text) {
    InstList list;
    ParseInstructions(text, list);
    return list;
}

InstList Symins(const std::string& text) {
    InstList list;
    ParseSyminsInstructions(text, list);
    return list;
}

// A copy of the one instruction of the list, which must be of kind Inst.
template <typename Inst>
Inst Only(const InstList& list) {
    EXPECT_EQ(list.size(), 1u);
    const auto* instruction = list.empty() ? nullptr : dynamic_cast<const Inst*>(list[0].get());
    if (instruction == nullptr) {
        ADD_FAILURE() << "not the expected kind";
        return Inst();
    }
    return *instruction;
}

TEST(NextToken, SplitsAtTheSeparator) {
    const std::string text = "SY(A);;LS(B)";
    std::size_t position = 0;
    EXPECT_EQ(NextToken(text, position, ';'), "SY(A)");
    EXPECT_EQ(position, 6u);
    EXPECT_EQ(NextToken(text, position, ';'), "");
    EXPECT_EQ(position, 7u);
    EXPECT_EQ(NextToken(text, position, ';'), "LS(B)");
    EXPECT_EQ(position, text.size());
    EXPECT_EQ(NextToken(text, position, ';'), "");
    EXPECT_EQ(position, text.size());
    position = 100;
    EXPECT_EQ(NextToken(text, position, ';'), "");
    EXPECT_EQ(position, 100u);
}

TEST(InstructionText, OuterSyntax) {
    TestLibrary library;
    EXPECT_TRUE(Own("").empty());
    EXPECT_TRUE(Own(";").empty());
    EXPECT_EQ(Only<InstSY>(Own("SY(DEFSYM01);")).symbol, 0);
    // No white space around a command: the second name is " L".
    EXPECT_EQ(Own("SY(DEFSYM01); LS(SOLD,1,CHRED)").size(), 1u);
    // Parentheses are not checked, empty pieces are dropped, pieces are trimmed.
    EXPECT_EQ(Only<InstSY>(Own("SY( , LIGHTS11 ]")).symbol, 1);
    EXPECT_TRUE(Own("S").empty());
    EXPECT_TRUE(Own("SY()").empty());
    // Commands stay in order; a bad one in between is dropped.
    InstList list = Own("AC(CHYLW,64);LC(NOSUCH);LS(SOLD,1,CHGRF)");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->type, kInstAC);
    EXPECT_EQ(list[1]->type, kInstLS);
}

TEST(InstructionText, PointSymbols) {
    TestLibrary library;
    const auto syd = Only<InstSYD>(Own("SY(LIGHTS11,135)"));
    EXPECT_EQ(syd.symbol, 1);
    EXPECT_FLOAT_EQ(syd.rotation, 135.0f);
    const auto sya = Only<InstSYA>(Own("SY(BOYLAT13,ORIENT)"));
    EXPECT_EQ(sya.symbol, 2);
    EXPECT_EQ(sya.attribute, "ORIENT");
    EXPECT_TRUE(Own("SY(BOYLAT13,ORIENTA)").empty());
    EXPECT_TRUE(Own("SY(NOSUCH01)").empty());
    EXPECT_TRUE(Own("SY(NOSUCH01,90)").empty());
    EXPECT_TRUE(Own("SY(A,B,C)").empty());
    // The symbol forms read alike in the S-52 form.
    EXPECT_FLOAT_EQ(Only<InstSYD>(Symins("SY(LIGHTS11,-22.5)")).rotation, -22.5f);
}

TEST(InstructionText, LinesFillsProceduresAndOwnKinds) {
    TestLibrary library;
    const auto ls = Only<InstLS>(Own("LS(SOLD,1,CHRED)"));
    EXPECT_EQ(ls.dash, 0);
    EXPECT_EQ(ls.width, 1);
    EXPECT_EQ(ls.color, testing::kCHRED);
    EXPECT_EQ(Only<InstLS>(Own("LS(DASH,2,CHMGD)")).dash, 1);
    EXPECT_EQ(Only<InstLS>(Own("LS(DASH,2,CHMGD)")).color, -1);
    EXPECT_EQ(Only<InstLS>(Own("LS(DOTT,2,CHRED)")).dash, 2);
    EXPECT_EQ(Only<InstLS>(Own("LS(dash,1,CHRED)")).dash, 0);
    EXPECT_EQ(Only<InstLS>(Own("LS(SOLD,257,CHRED)")).width, 1);  // low byte
    EXPECT_TRUE(Own("LS(SOLD,1)").empty());

    EXPECT_EQ(Only<InstLC>(Own("LC(NAVARE51)")).linestyle, 1);
    EXPECT_TRUE(Own("LC(NOSUCH)").empty());
    EXPECT_EQ(Only<InstAP>(Own("AP(DIAMOND1,ignored,too)")).pattern, 1);
    EXPECT_TRUE(Own("AP(NOSUCH)").empty());

    EXPECT_EQ(Only<InstAC>(Own("AC(NOSUCH)")).color, -1);
    EXPECT_EQ(Only<InstAC>(Own("AC(CHYLW)")).alpha, 255);
    EXPECT_TRUE(Own("AC(CHYLW,1,2)").empty());

    EXPECT_EQ(Only<InstCS>(Own("CS(DEPCNT02)")).procedure, 4);
    EXPECT_EQ(Only<InstCS>(Own("CS(DEPARE)")).procedure, 3);
    EXPECT_EQ(Only<InstCS>(Own("CS(CLRLIN01)")).procedure, 1);
    EXPECT_EQ(Only<InstCS>(Own("CS(WRECKS02)")).procedure, 28);
    EXPECT_TRUE(Own("CS(DEPC)").empty());
    EXPECT_TRUE(Own("CS(NOSUCH01)").empty());
    // A stored call names its procedure by code; the name is the text forms' without its edition.
    EXPECT_EQ(ProcedureName(1), "CLRLIN");
    EXPECT_EQ(ProcedureName(28), "WRECKS");
    EXPECT_EQ(ProcedureName(0), "");
    EXPECT_EQ(ProcedureName(29), "");

    EXPECT_EQ(Only<InstDP>(Own("DP(Depth)")).field, "Depth");
    const auto sl = Only<InstSL>(Own("SL(2,CHBLK,SQUARE,BEVEL)"));
    EXPECT_EQ(sl.width, 2);
    EXPECT_EQ(sl.color, testing::kCHBLK);
    EXPECT_EQ(sl.cap, 2);
    EXPECT_EQ(sl.join, 2);
    const auto butt = Only<InstSL>(Own("SL(1,CHBLK,BUTT,MITER)"));
    EXPECT_EQ(butt.cap, 1);
    EXPECT_EQ(butt.join, 1);
    EXPECT_EQ(Only<InstSL>(Own("SL(1,CHBLK,butt,x)")).cap, 0);
}

TEST(InstructionText, AreaTransparencyDiffersBetweenTheForms) {
    TestLibrary library;
    const struct {
        const char* text;
        int own;
        int symins;
    } cases[] = {{"AC(CHYLW,64)", 64, 255}, {"AC(CHYLW,2)", 2, 128}, {"AC(CHYLW,0)", 0, 255},
                 {"AC(CHYLW,1)", 1, 192},   {"AC(CHYLW,3)", 3, 64},  {"AC(CHYLW,-1)", 255, 255}};
    for (const auto c : cases) {
        EXPECT_EQ(Only<InstAC>(Own(c.text)).alpha, c.own) << c.text;
        EXPECT_EQ(Only<InstAC>(Symins(c.text)).alpha, c.symins) << c.text;
    }
}

TEST(InstructionText, OwnTextCommands) {
    TestLibrary library;
    const auto tx = Only<InstTX>(Own("TX('Pier 3',12,1,2,4,3,1,-2,5,1,CHYLW,CHBLK,71)"));
    EXPECT_EQ(tx.text, "'Pier 3'");
    EXPECT_EQ(tx.bodySize, 12);
    EXPECT_EQ(tx.hAlign, 1);
    EXPECT_EQ(tx.vAlign, 2);
    EXPECT_EQ(tx.spacing, 4);
    EXPECT_EQ(tx.fontStyle, 3);
    EXPECT_EQ(tx.wrap, 1);
    EXPECT_EQ(tx.xOffset, -2);
    EXPECT_EQ(tx.yOffset, 5);
    EXPECT_EQ(tx.hasHalo, 1);
    EXPECT_EQ(tx.haloColor, testing::kCHYLW);
    EXPECT_EQ(tx.color, testing::kCHBLK);
    EXPECT_EQ(tx.group, 71);
    // Without a halo the halo colour argument is ignored.
    EXPECT_EQ(Only<InstTX>(Own("TX(OBJNAM,10,3,3,1,0,0,0,0,0,CHYLW,CHBLK,21)")).haloColor, 0);
    EXPECT_TRUE(Own("TX(OBJNAM,10,3,3,1,0,0,0,0,0,CHYLW,CHBLK)").empty());

    const auto te = Only<InstTE>(Own("TE('%s %s',OBJNAM,NOBJNM,10,3,3,1,0,0,0,0,0,CHYLW,CHBLK,26)"));
    EXPECT_EQ(te.text, "'%s %s'");
    EXPECT_EQ(te.attributes, (std::vector<std::string>{"OBJNAM", "NOBJNM"}));
    EXPECT_EQ(te.color, testing::kCHBLK);
    EXPECT_EQ(te.group, 26);
    EXPECT_TRUE(Own("TE('%s',10,3,3,1,0,0,0,0,0,CHYLW,CHBLK,26)").empty());
}

TEST(InstructionText, SyminsTextCommands) {
    TestLibrary library;
    const auto bold = Only<InstTX>(Symins("TX(OBJNAM,1,2,3,'16110',0,-1,CHBLK,21)"));
    EXPECT_EQ(bold.text, "OBJNAM");
    EXPECT_EQ(bold.fontStyle, 1);
    EXPECT_EQ(bold.bodySize, 10);
    EXPECT_EQ(bold.hAlign, 1);
    EXPECT_EQ(bold.vAlign, 2);
    EXPECT_EQ(bold.wrap, 1);
    EXPECT_EQ(bold.yOffset, -1);
    EXPECT_EQ(bold.group, 21);
    EXPECT_EQ(bold.spacing, 1);
    EXPECT_EQ(bold.hasHalo, 0);
    EXPECT_EQ(bold.color, testing::kCHBLK);

    const auto quoted = Only<InstTX>(Symins("TX('a,b',3,2,2,'15110',2,0,CHBLK,23)"));
    EXPECT_EQ(quoted.text, "'a,b'");
    EXPECT_EQ(quoted.fontStyle, 0);
    EXPECT_EQ(quoted.wrap, 0);
    EXPECT_EQ(quoted.xOffset, 2);
    EXPECT_EQ(quoted.group, 23);
    EXPECT_EQ(Only<InstTX>(Symins("TX('a, b , c',3,2,2,'15110',2,0,CHBLK,23)")).text, "'a,b,c'");
    // Pieces that do not close the quote at the ninth-last, and other counts, are dropped.
    EXPECT_TRUE(Symins("TX('a,b,3,2,2,'15110',2,0,CHBLK,23)").empty());
    EXPECT_TRUE(Symins("TX(OBJNAM,3,2,2,'15110',2,0,CHBLK)").empty());

    const auto kept = Only<InstTX>(Symins("TX(OBJNAM,0,9,2,'15110',0,0,CHBLK,21)"));
    EXPECT_EQ(kept.hAlign, 3);
    EXPECT_EQ(kept.vAlign, 3);
    // A CHARS of three characters or fewer leaves size and style alone.
    EXPECT_EQ(Only<InstTX>(Symins("TX(OBJNAM,1,1,2,'161',0,0,CHBLK,21)")).bodySize, 10);
    EXPECT_EQ(Only<InstTX>(Symins("TX(OBJNAM,1,1,2,'15114',0,0,CHBLK,21)")).bodySize, 14);

    const auto te = Only<InstTE>(Symins("TE('%s','OBJNAM',1,2,2,'15110',0,0,CHBLK,26)"));
    EXPECT_EQ(te.text, "'%s'");
    EXPECT_EQ(te.attributes, (std::vector<std::string>{"OBJNAM"}));
    EXPECT_EQ(te.hAlign, 1);
    EXPECT_EQ(te.vAlign, 2);
    EXPECT_EQ(te.group, 26);
    const auto joined = Only<InstTE>(Symins("TE('bn %s, %s','OBJNAM','NOBJNM',3,1,2,'15110',0,0,CHBLK,26)"));
    EXPECT_EQ(joined.text, "'bn %s,%s'");
    EXPECT_EQ(joined.attributes, (std::vector<std::string>{"OBJNAM", "NOBJNM"}));
    // An unclosed quote takes every piece up to the ninth-last, leaving no attribute.
    EXPECT_TRUE(Symins("TE('%s,OBJNAM,1,2,2,'15110',0,0,CHBLK,26)").empty());
    EXPECT_TRUE(Symins("TE('%s',1,2,2,'15110',0,0,CHBLK,26)").empty());
}

TEST(InstructionText, SyminsFormLacksOwnKinds) {
    TestLibrary library;
    EXPECT_TRUE(Symins("SL(2,CHBLK,SQUARE,BEVEL)").empty());
    EXPECT_TRUE(Symins("DP(Depth)").empty());
    EXPECT_EQ(Symins("SY(DEFSYM01);LS(DASH,1,CHRED);LC(ACHARE51);AP(AIRARE02);CS(LIGHTS05)").size(), 5u);
}

TEST(InstructionText, WithoutALibraryOnlyNameFreeCommandsRemain) {
    ASSERT_EQ(g_presentationLibrary, nullptr);
    InstList list = Own("SY(DEFSYM01);LS(SOLD,1,CHRED);CS(DEPARE01);DP(Depth)");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(static_cast<InstLS&>(*list[0]).color, -1);
}

}  // namespace
}  // namespace Tavrik
