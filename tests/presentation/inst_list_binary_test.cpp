// The stored form of instruction lists: byte examples in both directions, references by name,
// bodies without a stored form, and broken lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "presentation/inst_list.h"
#include "test_library.h"

namespace Tavrik {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::TestLibrary;

Bytes Write(const InstList& list, const PresentationLibrary* library) {
    Bytes bytes;
    WriteInstList(list, bytes, library);
    return bytes;
}

// Reads a stored list including its length word; fails the test when the word is not 4 + N.
InstList ReadBack(const Bytes& bytes, const PresentationLibrary* library) {
    InstList list;
    EXPECT_TRUE(ReadStoredInstList(list, bytes.data(), bytes.size(), library));
    return list;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

Bytes Str(const std::string& text) {
    Bytes bytes(2 + text.size());
    bytes[0] = static_cast<std::uint8_t>(text.size());
    bytes[1] = static_cast<std::uint8_t>(text.size() >> 8);
    std::copy(text.begin(), text.end(), bytes.begin() + 2);
    return bytes;
}

TEST(InstListBinary, AreaColourExampleInBothDirections) {
    TestLibrary library;
    const Bytes expected = {0x09, 0x00, 0x00, 0x00, 0x0B, 0x05, 0x00, 'C', 'H', 'Y', 'L', 'W', 0x40};
    auto ac = std::make_unique<InstAC>();
    ac->color = testing::kCHYLW;
    ac->alpha = 64;
    EXPECT_EQ(Write(MakeInstList(std::move(ac)), library.operator->()), expected);

    InstList read = ReadBack(expected, library.operator->());
    ASSERT_EQ(read.size(), 1u);
    ASSERT_EQ(read[0]->type, kInstAC);
    EXPECT_EQ(static_cast<InstAC&>(*read[0]).color, testing::kCHYLW);
    EXPECT_EQ(static_cast<InstAC&>(*read[0]).alpha, 64);
}

TEST(InstListBinary, EmptyListIsFourZeroBytes) {
    EXPECT_EQ(Write(InstList(), nullptr), (Bytes{0, 0, 0, 0}));
    InstList list = MakeInstList(std::make_unique<InstCS>());
    EXPECT_TRUE(ReadInstList(list, nullptr, 0, nullptr));
    EXPECT_TRUE(list.empty());
}

TEST(InstListBinary, TextBodyWithAndWithoutHalo) {
    TestLibrary library;
    auto tx = std::make_unique<InstTX>();
    tx->text = "OBJNAM";
    tx->haloColor = 7;  // no halo: not stored
    tx->color = testing::kCHBLK;
    tx->xOffset = -1;
    tx->group = 21;
    const Bytes expected = Concat({{0x1E, 0, 0, 0, kInstTX},
                                   Str("OBJNAM"),
                                   {10, 0, 3, 3, 1, 0, 0, 0xFF, 0, 0},
                                   Str("CHBLK"),
                                   {21, 0, 0, 0}});
    EXPECT_EQ(Write(MakeInstList(std::move(tx)), library.operator->()), expected);
    InstList read = ReadBack(expected, library.operator->());
    ASSERT_EQ(read.size(), 1u);
    const auto& back = static_cast<const InstTX&>(*read[0]);
    EXPECT_EQ(back.haloColor, 0);
    EXPECT_EQ(back.xOffset, -1);
    EXPECT_EQ(back.color, testing::kCHBLK);
    EXPECT_EQ(back.group, 21);

    auto te = std::make_unique<InstTE>();
    te->text = "'%s'";
    te->attributes = {"OBJNAM", "NOBJNM"};
    te->hasHalo = 1;
    te->haloColor = testing::kCHYLW;
    InstList original = MakeInstList(std::move(te));
    InstList teBack = ReadBack(Write(original, library.operator->()), library.operator->());
    EXPECT_TRUE(InstListsEqual(original, teBack));
}

TEST(InstListBinary, EveryStoredKindRoundTrips) {
    TestLibrary library;
    InstList list;
    auto sy = std::make_unique<InstSY>();
    sy->symbol = 1;
    list.push_back(std::move(sy));
    auto sya = std::make_unique<InstSYA>();
    sya->symbol = 2;
    sya->attribute = "ORIENT";
    list.push_back(std::move(sya));
    auto syd = std::make_unique<InstSYD>();
    syd->rotation = 135.5f;
    list.push_back(std::move(syd));
    auto ls = std::make_unique<InstLS>();
    ls->dash = 2;
    ls->width = 3;
    ls->color = testing::kCHRED;
    list.push_back(std::move(ls));
    auto lc = std::make_unique<InstLC>();
    lc->linestyle = 1;
    list.push_back(std::move(lc));
    auto ap = std::make_unique<InstAP>();
    ap->pattern = 1;
    list.push_back(std::move(ap));
    auto cs = std::make_unique<InstCS>();
    cs->procedure = 28;
    list.push_back(std::move(cs));
    auto dp = std::make_unique<InstDP>();
    dp->field = "Depth";
    list.push_back(std::move(dp));
    auto sl = std::make_unique<InstSL>();
    sl->color = testing::kCHGRN;
    sl->width = 2;
    sl->cap = 2;
    sl->join = 2;
    list.push_back(std::move(sl));

    InstList back = ReadBack(Write(list, library.operator->()), library.operator->());
    EXPECT_TRUE(InstListsEqual(list, back));
}

TEST(InstListBinary, DrawingKindsHaveNoBodyAndReadBackEmpty) {
    auto sys = std::make_unique<InstSYS>();
    sys->symbols = {1, 2};
    auto dir = std::make_unique<InstDIR>();
    dir->length = 5.0f;
    dir->orientation = 45.0f;
    auto sec = std::make_unique<InstSEC>();
    sec->bearing1 = 10.0f;
    sec->arcRadius = 20;
    sec->color = 3;
    InstList list;
    list.push_back(std::move(sys));
    list.push_back(std::move(dir));
    list.push_back(std::move(sec));
    const Bytes bytes = Write(list, nullptr);
    EXPECT_EQ(bytes, (Bytes{3, 0, 0, 0, kInstSYS, kInstDIR, kInstSEC}));
    InstList back = ReadBack(bytes, nullptr);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_TRUE(static_cast<InstSYS&>(*back[0]).symbols.empty());
    EXPECT_TRUE(back[1]->Equals(InstDIR().Clone().get()));
    EXPECT_TRUE(back[2]->Equals(InstSEC().Clone().get()));
}

TEST(InstListBinary, UnknownReferencesBecomeMinusOneAndEmptyNames) {
    TestLibrary library;
    auto sy = std::make_unique<InstSY>();
    sy->symbol = -1;
    EXPECT_EQ(Write(MakeInstList(std::move(sy)), library.operator->()), (Bytes{3, 0, 0, 0, kInstSY, 0, 0}));

    // Names match exactly: a token in another case is unknown, and so is every name without a
    // library.
    const Bytes lowerCase = Concat({{9, 0, 0, 0, kInstAC}, Str("chylw"), {0xFF}});
    InstList read = ReadBack(lowerCase, library.operator->());
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(static_cast<InstAC&>(*read[0]).color, -1);
    const Bytes symbol = Concat({{11, 0, 0, 0, kInstSY}, Str("LIGHTS11")});
    InstList noLibrary = ReadBack(symbol, nullptr);
    EXPECT_EQ(static_cast<InstSY&>(*noLibrary[0]).symbol, -1);
    InstList withLibrary = ReadBack(symbol, library.operator->());
    EXPECT_EQ(static_cast<InstSY&>(*withLibrary[0]).symbol, 1);

    // An index past the table is written as the empty name.
    auto lc = std::make_unique<InstLC>();
    lc->linestyle = 40;
    EXPECT_EQ(Write(MakeInstList(std::move(lc)), library.operator->()), (Bytes{3, 0, 0, 0, kInstLC, 0, 0}));
}

TEST(InstListBinary, KindCodeZeroOrTooLargeEndsTheList) {
    const Bytes body = {kInstCS, 3, 0x00, kInstCS, 4};
    InstList list;
    EXPECT_TRUE(ReadInstList(list, body.data(), body.size(), nullptr));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(static_cast<InstCS&>(*list[0]).procedure, 3);
    const Bytes tooLarge = {kInstCS, 3, 16, 0xFF, 0xFF};
    EXPECT_TRUE(ReadInstList(list, tooLarge.data(), tooLarge.size(), nullptr));
    EXPECT_EQ(list.size(), 1u);
}

TEST(InstListBinary, ReadingReplacesWhatTheListHeld) {
    InstList list = MakeInstList(std::make_unique<InstDP>());
    const Bytes body = {kInstCS, 9};
    EXPECT_TRUE(ReadInstList(list, body.data(), body.size(), nullptr));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->type, kInstCS);
}

// Stored lists come from imported files and the chart service: a body that runs past the N bytes
// makes the whole list broken, and nothing of it is kept.
TEST(InstListBinary, BrokenListsAreRefusedWhole) {
    TestLibrary library;
    const Bytes valid = Concat({{kInstCS, 3, kInstTX}, Str("OBJNAM"), {10, 0, 3, 3, 1, 0, 0, 0, 0, 1},
                                Str("CHYLW"), Str("CHBLK"), {21, 0, 0, 0}});
    InstList list;
    ASSERT_TRUE(ReadInstList(list, valid.data(), valid.size(), library.operator->()));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(static_cast<InstTX&>(*list[1]).haloColor, testing::kCHYLW);
    // Every cut inside the TX body breaks the list; a cut right after the CS ends it cleanly.
    for (std::size_t size = 3; size < valid.size(); ++size) {
        list = MakeInstList(std::make_unique<InstCS>());
        EXPECT_FALSE(ReadInstList(list, valid.data(), size, library.operator->())) << size;
        EXPECT_TRUE(list.empty()) << size;
    }
    const struct {
        const char* what;
        Bytes body;
    } broken[] = {
        {"string length past the end", {kInstDP, 0x10, 0x00, 'D'}},
        {"half a string length", {kInstSY, 0x01}},
        {"attribute count past the end", Concat({{kInstTE}, Str("x"), {10, 0, 3, 3, 1, 0, 0, 0, 0, 0},
                                                 Str(""), {1, 0, 0, 0, 2, 0}, Str("ORIENT")})},
        {"missing rotation", Concat({{kInstSYD}, Str("DEFSYM01"), {0, 0}})},
        {"missing alpha", Concat({{kInstAC}, Str("CHYLW")})},
        {"missing join", Concat({{kInstSL}, Str("CHYLW"), {1, 1}})},
        {"missing procedure", {kInstCS}},
    };
    for (const auto& c : broken) {
        list.clear();
        EXPECT_FALSE(ReadInstList(list, c.body.data(), c.body.size(), library.operator->())) << c.what;
        EXPECT_TRUE(list.empty()) << c.what;
    }
}

TEST(InstListBinary, StoredLengthWordIsChecked) {
    InstList list;
    const Bytes shortWord = {1, 0, 0};
    EXPECT_FALSE(ReadStoredInstList(list, shortWord.data(), shortWord.size(), nullptr));
    const Bytes negative = {0xFF, 0xFF, 0xFF, 0xFF, kInstCS, 1};
    EXPECT_FALSE(ReadStoredInstList(list, negative.data(), negative.size(), nullptr));
    const Bytes tooLong = {3, 0, 0, 0, kInstCS, 1};
    EXPECT_FALSE(ReadStoredInstList(list, tooLong.data(), tooLong.size(), nullptr));
    // Bytes after the N bytes are not part of the list.
    const Bytes trailing = {2, 0, 0, 0, kInstCS, 1, kInstCS, 2};
    EXPECT_TRUE(ReadStoredInstList(list, trailing.data(), trailing.size(), nullptr));
    EXPECT_EQ(list.size(), 1u);
}

TEST(InstListBinary, OverlongStringsAreStoredCutSoTheListStaysReadable) {
    auto dp = std::make_unique<InstDP>();
    dp->field.assign(70000, 'x');
    auto cs = std::make_unique<InstCS>();
    cs->procedure = 7;
    InstList list;
    list.push_back(std::move(dp));
    list.push_back(std::move(cs));
    InstList back = ReadBack(Write(list, nullptr), nullptr);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(static_cast<InstDP&>(*back[0]).field.size(), 0xFFFFu);
    EXPECT_EQ(static_cast<InstCS&>(*back[1]).procedure, 7);
}

}  // namespace
}  // namespace Tavrik
