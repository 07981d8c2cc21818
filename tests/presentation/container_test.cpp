// The PSL container: header, colour-table section and item sections, loaded through a reader;
// every malformed container fails cleanly and leaves the library empty.
#include <cstring>
#include <gtest/gtest.h>

#include "core/reader.h"
#include "presentation/presentation_library.h"

namespace Tavrik {
namespace {

// The bytes come out in the host's order, which on a little-endian machine agrees with the
// low-byte-first name lengths in ColourSection().
std::vector<std::uint8_t> Int32Bytes(std::int32_t v)
{
    std::vector<std::uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}

void Append(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// Takes ownership and hands it back after adding a name, a pivot and one stroke with a pen.
// Working through the base pointer lets symbols, line styles and patterns share it.
std::unique_ptr<Symbol> NamedSymbol(std::unique_ptr<Symbol> symbol, const std::string& name)
{
    symbol->SetName(name);
    symbol->SetPivot(10, -20);
    auto path = std::make_unique<SkPath>();
    path->SetPen(SkPath::Pen{"CHBLK", 255, 2, 1, 0});
    path->SetPath({kPathMove, kPathLine, 1}, {0, 0, 100, 0});
    symbol->AddStroke(std::move(path));
    return symbol;
}

// Two tokens, three palettes, one element in each item section.
void Fill(PresentationLibrary& library)
{
    library.SetVersion(20170405);
    ColorTable& colors = library.GetColorTable();
    colors.AddName("NODTA");
    colors.AddName("CHBLK");
    for (std::uint8_t scheme = 0; scheme < 3; ++scheme) {
        // The scheme number doubles as the third component, so the palettes can be told apart
        // after loading. The fourth is written as 0 here and expected back as 0xFF.
        colors.AddPalette(scheme, {{1, 2, scheme, 0}, {4, 5, 6, 0}});
    }
    library.GetSymbols().Append(NamedSymbol(std::make_unique<Symbol>(), "ACHARE02"));
    library.GetLinestyles().Append(NamedSymbol(std::make_unique<Linestyle>(), "ACHARE51"));
    auto pattern = NamedSymbol(std::make_unique<Pattern>(), "DIAMOND1");
    // NamedSymbol() returns a base pointer; the cast is valid because the object was made as a
    // Pattern just above.
    static_cast<Pattern&>(*pattern).SetFill({1, 0, 2250, 2250, 0, -1});
    library.GetPatterns().Append(std::move(pattern));
}

std::vector<std::uint8_t> ContainerBytes()
{
    PresentationLibrary library;
    Fill(library);
    std::vector<std::uint8_t> bytes;
    library.WriteBinary(bytes);
    return bytes;
}

// The reader works on the caller's bytes, which only need to outlive this call.
bool LoadBytes(PresentationLibrary& library, const std::vector<std::uint8_t>& bytes)
{
    MemReader reader(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return library.Load(&reader);
}

// Empty includes a version of 0, so a failed load must not keep the version it has already read.
void ExpectEmpty(const PresentationLibrary& library)
{
    EXPECT_EQ(library.Version(), 0);
    EXPECT_EQ(library.GetColorTable().Count(), 0);
    EXPECT_TRUE(library.GetColorTable().Palettes().empty());
    EXPECT_EQ(library.GetSymbols().Count(), 0);
    EXPECT_EQ(library.GetLinestyles().Count(), 0);
    EXPECT_EQ(library.GetPatterns().Count(), 0);
}

// Header, then a colour-table section built from the arguments, then three empty item sections.
std::vector<std::uint8_t> ColourSection(const std::vector<std::string>& names,
                                        const std::vector<std::pair<std::uint8_t, std::int32_t>>& palettes)
{
    // For the name NODTA and one palette of one colour the offsets are: names block size 8, name
    // count 12, name length 16, text 18, palette count 23, record size 27, scheme 31, colour count
    // 32, colour 36, and the item sections from 39 to the end at 51.
    std::vector<std::uint8_t> bytes = {'P', 'S', 'L', 0};
    Append(bytes, Int32Bytes(1));
    std::vector<std::uint8_t> block = Int32Bytes(static_cast<std::int32_t>(names.size()));
    for (const std::string& n : names) {
        // The length takes two bytes, low byte first. The high byte is fixed at 0, so names here
        // must be shorter than 256 characters.
        block.push_back(static_cast<std::uint8_t>(n.size()));
        block.push_back(0);
        block.insert(block.end(), n.begin(), n.end());
    }
    Append(bytes, Int32Bytes(static_cast<std::int32_t>(block.size())));
    Append(bytes, block);
    Append(bytes, Int32Bytes(static_cast<std::int32_t>(palettes.size())));
    for (const auto& [scheme, count] : palettes) {
        std::vector<std::uint8_t> record = {scheme};
        Append(record, Int32Bytes(count));
        // Three bytes per colour, with no fourth component. The first is the colour's index, by
        // which a test can tell which entry it got back.
        for (std::int32_t i = 0; i < count; ++i) Append(record, {static_cast<std::uint8_t>(i), 0x80, 0xFF});
        Append(bytes, Int32Bytes(static_cast<std::int32_t>(record.size())));
        Append(bytes, record);
    }
    // An empty item section is just its count of zero: one each for symbols, line styles and
    // patterns.
    for (int section = 0; section < 3; ++section) Append(bytes, Int32Bytes(0));
    return bytes;
}

TEST(Container, WrittenContainerLoadsBackWithEveryPart)
{
    PresentationLibrary library;
    ASSERT_TRUE(LoadBytes(library, ContainerBytes()));
    EXPECT_EQ(library.Version(), 20170405);
    const ColorTable& colors = library.GetColorTable();
    EXPECT_EQ(colors.IndexOf("CHBLK"), 1);
    // Lookup is case-sensitive and gives -1 for an unknown token.
    EXPECT_EQ(colors.IndexOf("chblk"), -1);
    EXPECT_EQ(colors.NameAt(0), "NODTA");
    // One past the last index gives an empty name, and likewise a default colour from the palette
    // below, instead of a failure.
    EXPECT_EQ(colors.NameAt(2), "");
    const Palette* dusk = colors.FindPalette(1);
    ASSERT_NE(dusk, nullptr);
    EXPECT_EQ(dusk->Owner(), &colors);
    EXPECT_EQ(dusk->Count(), 2);
    EXPECT_EQ(dusk->Color(0), (PaletteEntry{1, 2, 1, 0xFF}));  // loaded colours are opaque
    EXPECT_EQ(dusk->Color(2), PaletteEntry{});
    EXPECT_EQ(colors.FindPalette(3), nullptr);
    EXPECT_EQ(library.GetSymbols().IndexOf("ACHARE02"), 0);
    EXPECT_EQ(library.GetLinestyles().IndexOf("ACHARE51"), 0);
    const Pattern* pattern = library.GetPatterns().PatternAt(0);
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->Fill(), (PatternFill{1, 0, 2250, 2250, 0, -1}));
    EXPECT_EQ(pattern->PivotX(), 10);
    EXPECT_EQ(pattern->PivotY(), -20);
}

TEST(Container, HeaderByteThreeIsNotInterpretedAndVersionIsKept)
{
    std::vector<std::uint8_t> bytes = ContainerBytes();
    bytes[3] = 0x7F;
    // The version is the four bytes at offset 4; a negative one is kept as read.
    std::memcpy(bytes.data() + 4, Int32Bytes(-5).data(), 4);
    PresentationLibrary library;
    ASSERT_TRUE(LoadBytes(library, bytes));
    EXPECT_EQ(library.Version(), -5);
}

TEST(Container, EveryTruncationFailsAndLeavesTheLibraryEmpty)
{
    const std::vector<std::uint8_t> full = ContainerBytes();
    // Starts at 1 because a reader over no bytes is a different case, which leaves the library
    // untouched. Filling the library first shows that a failed load also discards what was there
    // before.
    for (std::size_t length = 1; length < full.size(); ++length) {
        PresentationLibrary library;
        Fill(library);
        const std::vector<std::uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_FALSE(LoadBytes(library, cut)) << "length " << length;
        ExpectEmpty(library);
    }
}

// Here Load() refuses before it clears anything, unlike a load that fails on its content.
TEST(Container, NoReaderOrClosedReaderLeavesTheLibraryUntouched)
{
    PresentationLibrary library;
    Fill(library);
    EXPECT_FALSE(library.Load(nullptr));
    MemReader closed(nullptr, 0);
    EXPECT_FALSE(library.Load(&closed));
    EXPECT_EQ(library.Version(), 20170405);
    EXPECT_EQ(library.GetSymbols().Count(), 1);
}

TEST(Container, WrongMagicFails)
{
    std::vector<std::uint8_t> bytes = ContainerBytes();
    bytes[2] = 'X';
    PresentationLibrary library;
    EXPECT_FALSE(LoadBytes(library, bytes));
    ExpectEmpty(library);
}

TEST(Container, ColourSectionCases)
{
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<std::pair<std::uint8_t, std::int32_t>> palettes;
        bool loads;
    };
    // A palette must have exactly as many colours as there are names: with two names, both one and
    // three fail, while no names go with palettes of no colours. A scheme may appear only once.
    const Case cases[] = {
        {"no names, palettes of no colours", {}, {{0, 0}, {1, 0}}, true},
        {"no palettes", {"NODTA", "CHBLK"}, {}, true},
        {"one colour short", {"NODTA", "CHBLK"}, {{0, 1}}, false},
        {"one colour too many", {"NODTA", "CHBLK"}, {{0, 3}}, false},
        {"scheme twice", {"NODTA"}, {{2, 1}, {2, 1}}, false},
        {"three schemes", {"NODTA"}, {{0, 1}, {1, 1}, {2, 1}}, true},
    };
    for (const Case& c : cases) {
        PresentationLibrary library;
        EXPECT_EQ(LoadBytes(library, ColourSection(c.names, c.palettes)), c.loads) << c.what;
        if (!c.loads) {
            ExpectEmpty(library);
        }
    }
    PresentationLibrary library;
    ASSERT_TRUE(LoadBytes(library, ColourSection({}, {{0, 0}})));
    EXPECT_EQ(library.GetColorTable().IndexOf("NODTA"), -1);
    ASSERT_TRUE(LoadBytes(library, ColourSection({"NODTA"}, {})));
    // Counts in an int because a std::uint8_t would wrap from 255 to 0 and never end the loop.
    for (int scheme = 0; scheme < 256; ++scheme) {
        EXPECT_EQ(library.GetColorTable().FindPalette(static_cast<std::uint8_t>(scheme)), nullptr);
    }
}

// Names are not merged, so three names still need a palette of three colours. The lookup gives
// index 2, and the first component of that colour is 2 as well, as ColourSection() wrote it.
TEST(Container, RepeatedTokenKeepsBothEntriesAndIndexesTheLaterOne)
{
    PresentationLibrary library;
    ASSERT_TRUE(LoadBytes(library, ColourSection({"CHBLK", "NODTA", "CHBLK"}, {{0, 3}})));
    EXPECT_EQ(library.GetColorTable().Count(), 3);
    EXPECT_EQ(library.GetColorTable().IndexOf("CHBLK"), 2);
    EXPECT_EQ(library.GetColorTable().FindPalette(0)->Color(2), (PaletteEntry{2, 0x80, 0xFF, 0xFF}));
}

TEST(Container, LengthsOutOfRangeFail)
{
    const std::vector<std::uint8_t> good = ColourSection({"NODTA"}, {{0, 1}});
    // Offsets in that container: 8 names block size, 12 name count, 16 the name's length.
    struct Patch {
        const char* what;
        std::size_t offset;
        std::vector<std::uint8_t> bytes;
    };
    // Each patch breaks one length and leaves the rest alone. The names block is 11 bytes: 4 for
    // the count and 7 for NODTA with its length, so a count of 2 runs out of bytes. The palette
    // record is 8 bytes; cut to 5 it covers the scheme and the count but not the colour.
    const Patch patches[] = {
        {"names block size 0", 8, Int32Bytes(0)},
        {"names block size negative", 8, Int32Bytes(-1)},
        {"names block size past the input", 8, Int32Bytes(0x7FFFFFFF)},
        {"name running past its block", 16, {0xFF, 0x00}},
        {"more names than the block holds", 12, Int32Bytes(2)},
        {"palette record size 0", 27, Int32Bytes(0)},
        {"palette colours past their record", 27, Int32Bytes(5)},
        {"symbol section count with no records", 39, Int32Bytes(1)},
    };
    for (const Patch& p : patches) {
        std::vector<std::uint8_t> bytes = good;
        // Keeps the copy below inside the container should a patch or an offset be changed.
        ASSERT_LE(p.offset + p.bytes.size(), bytes.size()) << p.what;
        std::copy(p.bytes.begin(), p.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(p.offset));
        PresentationLibrary library;
        EXPECT_FALSE(LoadBytes(library, bytes)) << p.what;
        ExpectEmpty(library);
    }
}

TEST(Container, ItemSectionFailuresClearEverythingReadBefore)
{
    PresentationLibrary source;
    Fill(source);
    // A second pattern of the same name: the failure is in the last section.
    source.GetPatterns().Clear();
    std::vector<std::uint8_t> bytes;
    source.WriteBinary(bytes);
    // With no patterns, the last section is only its four-byte count; removing it makes room for a
    // hand-made section in its place.
    bytes.resize(bytes.size() - 4);  // drop the empty pattern section
    std::vector<std::uint8_t> record;
    NamedSymbol(std::make_unique<Pattern>(), "DIAMOND1")->WriteBinary(record);
    Append(bytes, Int32Bytes(2));
    // Writes the same record twice, each with its size in front, to match the count of 2.
    for (int i = 0; i < 2; ++i) {
        Append(bytes, Int32Bytes(static_cast<std::int32_t>(record.size())));
        Append(bytes, record);
    }
    PresentationLibrary library;
    EXPECT_FALSE(LoadBytes(library, bytes));
    ExpectEmpty(library);

    // The same name in two different sections is fine.
    PresentationLibrary twoKinds;
    Fill(twoKinds);
    // ACHARE51 is already the name of the line style added by Fill(). Names need to be unique only
    // within a section. The library whose load has just failed is used again and must load
    // normally.
    twoKinds.GetSymbols().Append(NamedSymbol(std::make_unique<Symbol>(), "ACHARE51"));
    std::vector<std::uint8_t> ok;
    twoKinds.WriteBinary(ok);
    EXPECT_TRUE(LoadBytes(library, ok));
}

TEST(Container, BadRecordsFail)
{
    PresentationLibrary source;
    Fill(source);
    std::vector<std::uint8_t> bytes;
    source.WriteBinary(bytes);
    // The symbol section starts right after the colour table; its first record is the symbol.
    std::vector<std::uint8_t> colours;
    source.GetColorTable().WriteBinary(colours);
    // The 8 bytes are the magic and the version. From the start of the symbol section, 4 bytes of
    // count and 4 of record size lead to the first record.
    const std::size_t symbols = 8 + colours.size();
    const std::size_t record = symbols + 8;
    // Record: name (2 + 8), pivot (4), stroke count (2), kind byte.
    const std::size_t kind = record + 16;
    struct Patch {
        const char* what;
        std::size_t offset;
        std::vector<std::uint8_t> bytes;
    };
    // The record holds a single stroke, so a count of 2, written low byte first, sends the loader
    // past its end.
    const Patch patches[] = {
        {"record size 0", symbols + 4, Int32Bytes(0)},
        {"stroke kind 3", kind, {3}},
        {"stroke count past the record", record + 14, {2, 0}},
    };
    for (const Patch& p : patches) {
        std::vector<std::uint8_t> bad = bytes;
        std::copy(p.bytes.begin(), p.bytes.end(), bad.begin() + static_cast<std::ptrdiff_t>(p.offset));
        PresentationLibrary library;
        EXPECT_FALSE(LoadBytes(library, bad)) << p.what;
        ExpectEmpty(library);
    }
    // A has-pen byte of 2 means a pen follows, like 1.
    std::vector<std::uint8_t> pen2 = bytes;
    // Confirms the worked-out offset before patching: the has-pen byte comes right after the kind
    // byte and is 1 because the stroke was given a pen.
    ASSERT_EQ(pen2[kind + 1], 1);
    pen2[kind + 1] = 2;
    PresentationLibrary library;
    ASSERT_TRUE(LoadBytes(library, pen2));
    // The cast gives null unless the stroke was loaded as a path, which the next assertion checks.
    const auto* path = dynamic_cast<const SkPath*>(library.GetSymbols().At(0)->Strokes()[0].get());
    ASSERT_NE(path, nullptr);
    ASSERT_TRUE(path->GetPen().has_value());
    EXPECT_EQ(path->GetPen()->color, "CHBLK");
}

TEST(Container, StdioWriterMatchesTheByteWriter)
{
    PresentationLibrary library;
    Fill(library);
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(library.WriteBinary(stream));
    // The same stream was just written, so it must be moved back to the start before it is read.
    std::rewind(stream);
    // One byte more than expected, so a longer file shows up as a difference in size instead of
    // being cut to a match.
    std::vector<std::uint8_t> fromFile(ContainerBytes().size() + 1);
    fromFile.resize(std::fread(fromFile.data(), 1, fromFile.size(), stream));
    std::fclose(stream);
    EXPECT_EQ(fromFile, ContainerBytes());
}

}  // namespace
}  // namespace Tavrik
