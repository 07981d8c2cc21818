// The instruction kinds: factory, defaults, copying, equality, hashing, drawing categories and the
// angle reversal.
#include "presentation/instruction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "presentation/inst_list.h"
#include "presentation/instruction_hash.h"

namespace Tavrik {
namespace {

std::uint64_t HashOf(const InstBS& instruction) {
    std::uint64_t seed = 0;
    instruction.Hash(seed);
    return seed;
}

TEST(InstructionFactory, MakesEachKindByTheLowByteOfItsCode) {
    for (int code = 1; code <= 15; ++code) {
        auto instruction = CreateInstruction(code);
        ASSERT_NE(instruction, nullptr) << code;
        EXPECT_EQ(instruction->type, code);
    }
    for (int code : {0, 16, 255, -1}) {
        EXPECT_EQ(CreateInstruction(code), nullptr) << code;
    }
    auto sl = CreateInstruction(0x10F);
    ASSERT_NE(sl, nullptr);
    EXPECT_EQ(sl->type, kInstSL);
    EXPECT_NE(dynamic_cast<InstSL*>(sl.get()), nullptr);
}

TEST(InstructionFactory, NewObjectsCarryTheDefaults) {
    const InstTX tx;
    EXPECT_EQ(tx.bodySize, 10);
    EXPECT_EQ(tx.hAlign, 3);
    EXPECT_EQ(tx.vAlign, 3);
    EXPECT_EQ(tx.spacing, 1);
    EXPECT_EQ(tx.fontStyle, 0);
    EXPECT_EQ(tx.group, 0);
    EXPECT_TRUE(tx.text.empty());
    const InstLS ls;
    EXPECT_EQ(ls.dash, 0);
    EXPECT_EQ(ls.width, 1);
    EXPECT_EQ(ls.color, 0);
    EXPECT_EQ(InstAC().alpha, 255);
    const InstSL sl;
    EXPECT_EQ(sl.width, 1);
    EXPECT_EQ(sl.cap, 1);
    EXPECT_EQ(sl.join, 0);
}

TEST(InstructionCopy, CloneCopiesEveryFieldOfEveryKind) {
    InstTE te;
    te.text = "'%s'";
    te.attributes = {"OBJNAM", "NOBJNM"};
    te.hasHalo = 1;
    te.haloColor = 4;
    te.xOffset = -3;
    te.group = 26;
    auto teCopy = te.Clone();
    EXPECT_EQ(teCopy->type, kInstTE);
    EXPECT_TRUE(te.Equals(teCopy.get()));
    EXPECT_EQ(static_cast<InstTE&>(*teCopy).attributes, te.attributes);

    InstSYS sys;
    sys.symbols = {3, 1, 4};
    EXPECT_TRUE(sys.Equals(sys.Clone().get()));

    InstSEC sec;
    sec.bearing1 = 10.0f;
    sec.bearing2 = 380.0f;
    sec.arcRadius = 25;
    sec.color = 5;
    EXPECT_TRUE(sec.Equals(sec.Clone().get()));

    for (int code = 1; code <= 15; ++code) {
        auto instruction = CreateInstruction(code);
        auto copy = instruction->Clone();
        EXPECT_EQ(copy->type, code);
        EXPECT_TRUE(instruction->Equals(copy.get())) << code;
        EXPECT_EQ(HashOf(*instruction), HashOf(*copy)) << code;
    }
}

TEST(InstructionEquality, ComparesTypeAndParameters) {
    InstTX a;
    InstTX b;
    a.text = b.text = "OBJNAM";
    // The halo colour counts only with a halo.
    a.haloColor = 7;
    EXPECT_TRUE(a.Equals(&b));
    EXPECT_EQ(HashOf(a), HashOf(b));
    a.hasHalo = b.hasHalo = 1;
    EXPECT_FALSE(a.Equals(&b));
    EXPECT_NE(HashOf(a), HashOf(b));

    InstTX tx;
    InstTE te;
    tx.text = te.text = "OBJNAM";
    EXPECT_FALSE(tx.Equals(&te));
    EXPECT_FALSE(te.Equals(&tx));
    EXPECT_FALSE(tx.Equals(nullptr));

    InstSY sy;
    InstSYA sya;
    EXPECT_FALSE(sy.Equals(&sya));
    sya.attribute = "ORIENT";
    InstSYA otherAttribute;
    otherAttribute.attribute = "ORIENA";
    EXPECT_FALSE(sya.Equals(&otherAttribute));

    InstSYD nan;
    nan.rotation = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(nan.Equals(&nan));

    InstSYS shortList;
    InstSYS longList;
    shortList.symbols = {1};
    longList.symbols = {1, 2};
    EXPECT_FALSE(shortList.Equals(&longList));

    InstLS ls1;
    InstLS ls2;
    ls2.dash = 1;
    EXPECT_FALSE(ls1.Equals(&ls2));
}

TEST(InstructionHash, OneStepIsFnv1aMixedIntoTheSeed) {
    // Values worked out by hand from FNV-1a 64 and the golden-ratio mix.
    std::uint64_t seed = 0;
    HashCombine(seed, 11);
    EXPECT_EQ(seed, 0xaf63c64d243940e3ULL);
    std::uint64_t text = 0;
    HashCombineString(text, "CHYLW");
    EXPECT_EQ(text, 0x9789b7d21fb86f5dULL);

    InstAC ac;
    ac.color = 7;
    ac.alpha = 64;
    EXPECT_EQ(HashOf(ac), 0x1f1e7272966df908ULL);
    InstSYD syd;
    syd.symbol = 2;
    syd.rotation = 135.0f;
    EXPECT_EQ(HashOf(syd), 0xaccc2407c37daa3eULL);
}

TEST(InstructionHash, EdgeRules) {
    InstSYS empty;
    std::uint64_t typeOnly = 0;
    HashCombine(typeOnly, kInstSYS);
    EXPECT_EQ(HashOf(empty), typeOnly);

    InstDIR positive;
    InstDIR negative;
    negative.orientation = -0.0f;
    EXPECT_TRUE(positive.Equals(&negative));
    EXPECT_EQ(HashOf(positive), HashOf(negative));

    // The hash folds into the seed it is given.
    std::uint64_t seeded = 42;
    InstCS cs;
    cs.Hash(seeded);
    EXPECT_NE(seeded, HashOf(cs));
}

TEST(InstructionCategory, GroupsKindsForDrawingOrder) {
    const struct {
        int code;
        int category;
    } cases[] = {{kInstAC, 1}, {kInstAP, 1}, {kInstLS, 2}, {kInstLC, 2}, {kInstSL, 2}, {kInstSY, 3},
                 {kInstSYA, 3}, {kInstSYD, 3}, {kInstSYS, 3}, {kInstDIR, 3}, {kInstSEC, 3}, {kInstDP, 3},
                 {kInstTX, 4}, {kInstTE, 4}, {kInstCS, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(InstDrawCategory(*CreateInstruction(c.code)), c.category) << c.code;
    }
    InstCS odd;
    odd.type = 99;
    EXPECT_EQ(InstDrawCategory(odd), 0);
}

TEST(InstructionAngles, ReverseAngle360) {
    const struct {
        double degrees;
        int reversed;
    } cases[] = {{90, 270},  {-90, 90},   {0, 0},        {720, 0},       {359.4, 1}, {359.6, 0},
                 {0.5, 359}, {-0.4, 0},   {180, 180},    {1e9 + 90, 350}};
    for (const auto& c : cases) {
        EXPECT_EQ(ReverseAngle360(c.degrees), c.reversed) << c.degrees;
    }
    EXPECT_EQ(ReverseAngle360(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(ReverseAngle360(std::numeric_limits<double>::infinity()), 0);
}

TEST(InstructionLists, EqualityAndOwnership) {
    InstList a;
    InstList b;
    EXPECT_TRUE(InstListsEqual(a, b));
    a = MakeInstList(std::make_unique<InstCS>());
    EXPECT_FALSE(InstListsEqual(a, b));
    b = MakeInstList(std::make_unique<InstCS>());
    EXPECT_TRUE(InstListsEqual(a, b));
    static_cast<InstCS&>(*b[0]).procedure = 3;
    EXPECT_FALSE(InstListsEqual(a, b));
    FreeInstList(a);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.capacity(), 0u);
}

}  // namespace
}  // namespace Tavrik
