#include "core/code_page.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/temp_folder.h"

namespace Tavrik {
namespace {

// 中文 in GBK and in UTF-8.
const std::string kChineseGbk = "\xD6\xD0\xCE\xC4";
const std::string kChineseUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";
const std::u16string kChinese = u"\u4E2D\u6587";

TEST(CodePage, EmptyInputGivesEmptyTextWithAnyCodePage)
{
    for (const int codePage : {kCodePageAnsi, kCodePageGbk, kCodePageWestern, kCodePageUtf8, 12345}) {
        EXPECT_TRUE(Utf8ToWide("", codePage).empty()) << codePage;
        EXPECT_TRUE(WideToUtf8(u"", codePage).empty()) << codePage;
    }
}

TEST(CodePage, ConvertsInBothDirections)
{
    struct Case {
        int codePage;
        std::string bytes;
        std::u16string wide;
    };
    const Case cases[] = {
        {kCodePageUtf8, "abc", u"abc"},
        {kCodePageUtf8, kChineseUtf8, kChinese},
        {kCodePageUtf8, "\xF0\x9F\x98\x80", u"\U0001F600"},  // outside the basic plane: a surrogate pair
        {kCodePageAnsi, kChineseGbk, kChinese},
        {kCodePageGbk, "N38\xA1\xE3", u"N38\u00B0"},
        {kCodePageWestern, "caf\xE9 \x80", u"caf\u00E9 \u20AC"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToWide(c.bytes, c.codePage), c.wide) << c.codePage;
        std::u16string exact;
        EXPECT_TRUE(Utf8ToWideExact(c.bytes, c.codePage, exact)) << c.codePage;
        EXPECT_EQ(exact, c.wide) << c.codePage;
        EXPECT_EQ(WideToUtf8(c.wide, c.codePage), c.bytes) << c.codePage;
    }
    EXPECT_EQ(FromUtf8(kChineseUtf8), kChinese);
}

TEST(CodePage, TextEndsAtTheFirstZero)
{
    EXPECT_EQ(WideToUtf8(std::u16string(u"ab\0cd", 5), kCodePageUtf8), "ab");
    EXPECT_EQ(WideToUtf8(std::u16string(u"\u4E2D\0x", 3), kCodePageAnsi), "\xD6\xD0");
    EXPECT_EQ(Utf8ToWide(std::string("ab\0cd", 5), kCodePageUtf8), u"ab");
    EXPECT_EQ(Utf8ToWide(std::string("\xD6\xD0\0x", 4), kCodePageAnsi), u"\u4E2D");
}

TEST(CodePage, InvalidInputIsReplacedNotDropped)
{
    // A stray continuation byte, an overlong form and a cut sequence in UTF-8.
    EXPECT_EQ(Utf8ToWide("a\x80" "b", kCodePageUtf8), u"a\uFFFDb");
    EXPECT_EQ(Utf8ToWide("\xC0\xAF", kCodePageUtf8), u"\uFFFD\uFFFD");
    EXPECT_EQ(Utf8ToWide("x\xE4\xB8", kCodePageUtf8), u"x\uFFFD\uFFFD");
    // An unpaired surrogate has no UTF-8 form.
    EXPECT_EQ(WideToUtf8(std::u16string{u'a', char16_t(0xD800), u'b'}, kCodePageUtf8), "a\xEF\xBF\xBD" "b");
    // A GBK lead byte without its trail byte, and a character that GBK lacks.
    EXPECT_EQ(Utf8ToWide("a\xD6", kCodePageAnsi), u"a\uFFFD");
    EXPECT_EQ(WideToUtf8(u"a\u00E9\u4E2D", kCodePageWestern), "a\xE9?");
    EXPECT_EQ(WideToUtf8(u"a\U0001F600b", kCodePageAnsi), "a?b");  // one replacement for a surrogate pair
    // The exact conversion says so, and gives the same text.
    struct Case {
        int codePage;
        std::string bytes;
    };
    for (const Case& c : {Case{kCodePageUtf8, "a\x80" "b"}, Case{kCodePageUtf8, "x\xE4\xB8"},
                          Case{kCodePageAnsi, "a\xD6"}, Case{kCodePageAnsi, "017\xB0 and"}, Case{99999, "abc"}}) {
        std::u16string exact;
        EXPECT_FALSE(Utf8ToWideExact(c.bytes, c.codePage, exact)) << c.bytes;
        EXPECT_EQ(exact, Utf8ToWide(c.bytes, c.codePage)) << c.bytes;
    }
}

TEST(CodePage, UnknownCodePageGivesEmptyText)
{
    EXPECT_TRUE(Utf8ToWide("abc", 99999).empty());
    EXPECT_TRUE(WideToUtf8(u"abc", 99999).empty());
}

// The output of a shell command, or nothing when it fails.
std::string CommandOutput(const std::string& command, bool& ok)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    ok = pipe != nullptr;
    if (pipe == nullptr) return out;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ok = pclose(pipe) == 0;
    return out;
}

TEST(CodePage, AgreesWithTheIconvCommand)
{
    bool ok = false;
    CommandOutput("command -v iconv", ok);
    if (!ok) GTEST_SKIP() << "the iconv command is not installed";
    test::TempFolder scratch;
    // Texts the program shows and a chart text with a degree sign and full-width punctuation.
    const std::string utf8 =
        "\xE5\xB7\xB2\xE6\x89\xBE\xE5\x88\xB0%d\xE4\xB8\xAAS57\xE6\x96\x87\xE4\xBB\xB6\xEF\xBC\x8C"
        "\xE7\xA1\xAE\xE5\xAE\x9A\xE8\xA6\x81\xE8\xBD\xAC\xE6\x8D\xA2\xE5\x90\x97\xEF\xBC\x9F "
        "38\xC2\xB0" "33.950N \xE6\xB8\xAF\xE5\x8F\xA3";
    const std::string file = scratch.Write("text.txt", utf8);
    const std::string gbk = CommandOutput("iconv -f UTF-8 -t GBK '" + file + "'", ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(WideToUtf8(FromUtf8(utf8), kCodePageAnsi), gbk);
    EXPECT_EQ(WideToUtf8(Utf8ToWide(gbk, kCodePageAnsi), kCodePageUtf8), utf8);

    const std::string utf16 = CommandOutput("iconv -f UTF-8 -t UTF-16LE '" + file + "'", ok);
    ASSERT_TRUE(ok);
    const std::u16string wide = FromUtf8(utf8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2), utf16);
}

}  // namespace
}  // namespace Tavrik
