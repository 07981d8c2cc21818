/*
 * Pins down the results of the byte-level text helpers, above all at their edges: cut UTF-8,
 * missing sets, repeated keys and buffers too small. The larger groups run a table of inputs
 * through one call, and a failure names the input. The tests share no state, but several reuse an
 * output within a test, so that a second call shows whether the helper appends, replaces or leaves
 * it alone.
 */
#include "core/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Tavrik {
namespace {

TEST(Utf8CharLength, LeadClassesContinuationsAndCutSequences)
{
    struct Case {
        std::vector<unsigned char> bytes;
        int available;
        int expected;
    };
    // A positive result is the character's length and 0 means malformed. Bytes that run out give
    // -(available + 1), so 0xC3 alone gives -2. A wrong continuation byte outranks the shortage:
    // 0xE4 0x41 gives 0, while 0xE4 0xB8 gives -3.
    const Case cases[] = {
        {{}, 0, -1},
        {{0x41}, 1, 1},
        {{0x9F}, 1, 0},                 // a continuation byte cannot lead
        {{0xC3}, 1, -2},
        {{0xC3, 0xA9}, 2, 2},
        {{0xE4, 0xB8}, 2, -3},
        {{0xE4, 0x41}, 2, 0},
        {{0xE4, 0xB8, 0xAD}, 3, 3},     // 中
        {{0xF0, 0x9F, 0x98, 0x80}, 4, 4},
        {{0xF8, 0x80, 0x80, 0x80, 0x80}, 5, 5},
        {{0xFF, 0x80}, 2, -3},
        {{0xFC, 0x80, 0x80, 0x80, 0x80, 0x80}, 6, 6},
        {{0xFC, 0x80, 0x80, 0x80, 0x80, 0x41}, 6, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8CharLength(c.bytes.data(), c.available), c.expected) << "case of " << c.bytes.size() << " bytes";
    // A null pointer counts as no data whatever length is claimed, hence -1 and not -5.
    EXPECT_EQ(Utf8CharLength(nullptr, 4), -1);
}

TEST(Utf8Length, CountsTheValidPrefix)
{
    EXPECT_EQ(Utf8Length(""), 0u);
    EXPECT_EQ(Utf8Length("abc\xFF"), 3u);
    // Six bytes, but two characters of three bytes.
    EXPECT_EQ(Utf8Length("\xE4\xB8\xAD\xE6\x96\x87"), 2u);
    EXPECT_EQ(Utf8Length("a\xE4\xB8"), 1u);  // cut at the end
}

TEST(Trim, RemovesOnlyTheSetAtTheChosenEnd)
{
    std::string text = " \t abc \n";
    TrimLeft(text, kWhitespace);
    EXPECT_EQ(text, "abc \n");
    TrimRight(text, kWhitespace);
    EXPECT_EQ(text, "abc");

    std::string digits = "0123";
    TrimLeft(digits, "0123456789");
    EXPECT_EQ(digits, "");

    std::string kept = "  x  ";
    // A null set means nothing to trim, so the blanks stay.
    TrimLeft(kept, nullptr);
    TrimRight(kept, nullptr);
    EXPECT_EQ(kept, "  x  ");
}

TEST(SplitString, PiecesTrimmedAndEmptiesSkippedOnRequest)
{
    struct Case {
        std::string text;
        std::string separator;
        bool skipEmpty;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a,,b", ",", true, {"a", "b"}},
        {"a,,b", ",", false, {"a", "", "b"}},
        {" a , b ", ",", true, {"a", "b"}},
        {"abc", ",", true, {"abc"}},
        {"a,", ",", true, {"a"}},
        {"a,", ",", false, {"a", ""}},
        {"x::y::z", "::", true, {"x", "y", "z"}},
        {"", ",", false, {}},
        {"abc", "", false, {}},
    };
    for (const Case& c : cases) {
        // The entry already present shows that pieces are appended, while the count covers the new
        // ones alone.
        std::vector<std::string> out = {"kept"};
        const int count = SplitString(c.text, c.separator, out, c.skipEmpty);
        std::vector<std::string> expected = {"kept"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(out, expected) << "'" << c.text << "'";
        EXPECT_EQ(count, static_cast<int>(c.expected.size())) << "'" << c.text << "'";
    }
}

TEST(SplitKeyValues, KeepsOnlyItemsOfExactlyTwoPieces)
{
    std::unordered_map<std::string, std::string> map;
    // "no-cache" splits into one piece and "a=b=c" into three, so both are dropped.
    SplitKeyValues("max-age=3600, no-cache, a=b=c", ",", "=", map);
    EXPECT_EQ(map, (std::unordered_map<std::string, std::string>{{"max-age", "3600"}}));

    // The map is not cleared first, and an empty value still counts as a second piece.
    SplitKeyValues("max-age = 60 ; x= ", ";", "=", map);
    EXPECT_EQ(map.at("max-age"), "60");  // a later key replaces the earlier value
    EXPECT_EQ(map.at("x"), "");
}

TEST(IsNumber, DecimalNumberTest)
{
    // A leading sign is enough even without digits, yet a lone point is not. An exponent needs a
    // mantissa before it and a digit after it, and takes no point.
    const std::pair<const char*, bool> cases[] = {
        {"-1.5e-3", true}, {"12", true},  {"1e", false},  {"e5", false},    {"1.2.3", false}, {".", false},
        {"+", true},       {"+.", true},  {"1e5.0", false}, {"--1", false}, {" 1", false},    {"", false},
        {"1E+5", true},    {"1e5e", false}, {"1-", false}, {"\xE4", false}, {".5", true},     {"5.", true},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(IsNumber(text), expected) << "'" << text << "'";
}

TEST(ToUpperAscii, ChangesOnlyAsciiLetters)
{
    // The blank after \xE4 ends the hex escape, which would otherwise take in the 1.
    std::string text = "abcZ\xE4 1";
    ToUpperAscii(text);
    EXPECT_EQ(text, "ABCZ\xE4 1");
}

TEST(ToHexUpper, TwoDigitsPerByteReplacingTheOutput)
{
    const unsigned char bytes[] = {0x00, 0xAB, 0x7F};
    std::string out = "old";
    ToHexUpper(bytes, sizeof bytes, out);
    EXPECT_EQ(out, "00AB7F");
    // With no bytes the earlier output stays instead of being cleared.
    ToHexUpper(bytes, 0, out);
    EXPECT_EQ(out, "00AB7F");
}

TEST(Format32, FormatsOrRefusesWhatDoesNotFit)
{
    char buffer[kFormat32Size];
    EXPECT_EQ(Format32(buffer, "%d", -42), 3);
    EXPECT_STREQ(buffer, "-42");
    EXPECT_EQ(Format32(buffer, "%.3f", 2.5), 5);
    EXPECT_STREQ(buffer, "2.500");
    // 31 characters and the terminator still fit. One character more is refused with -1, and the
    // buffer is emptied, not cut short.
    EXPECT_EQ(Format32(buffer, "%031d", 7), 31);
    EXPECT_EQ(Format32(buffer, "%032d", 7), -1);
    EXPECT_STREQ(buffer, "");
}

}  // namespace
}  // namespace Tavrik
