/*
 * Exercises the two byte readers, one over a memory block and one over a file, and then shows that
 * they behave alike. Both hand out data in pieces and signal the end with a count of 0, after a
 * possibly short last piece. The file tests write to a temporary folder, and the last test reads a
 * real chart cell through both readers side by side.
 */
#include "core/reader.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace Tavrik {
namespace {

using test::TempFolder;

TEST(MemReader, ReadsTheBlockInPiecesUntilItsEnd)
{
    std::array<std::uint8_t, 10> block{};
    std::iota(block.begin(), block.end(), std::uint8_t{1});
    MemReader reader(block.data(), static_cast<std::int32_t>(block.size()));
    ASSERT_TRUE(reader.IsOpen());

    // A null target and a zero or negative count must all leave the position at 0, or the loop
    // below would miss the first bytes.
    std::array<std::uint8_t, 4> piece{};
    EXPECT_EQ(reader.Read(nullptr, 4), 0);
    EXPECT_EQ(reader.Read(piece.data(), 0), 0);
    EXPECT_EQ(reader.Read(piece.data(), -3), 0);
    EXPECT_EQ(reader.Position(), 0);

    // Ten bytes in pieces of four come as 4, 4 and 2; the 0 marks the end.
    const std::int32_t expectedCounts[] = {4, 4, 2, 0};
    std::vector<std::uint8_t> all;
    for (const std::int32_t expected : expectedCounts) {
        const std::int32_t count = reader.Read(piece.data(), 4);
        EXPECT_EQ(count, expected);
        all.insert(all.end(), piece.begin(), piece.begin() + count);
    }
    EXPECT_EQ(all, std::vector<std::uint8_t>(block.begin(), block.end()));
    // A memory reader has no file to open, so any name is refused.
    EXPECT_FALSE(reader.Open("anything"));
}

TEST(MemReader, EmptyBlocksAreNotOpen)
{
    const std::uint8_t byte = 7;
    EXPECT_FALSE(MemReader(nullptr, 10).IsOpen());
    EXPECT_FALSE(MemReader(&byte, 0).IsOpen());
    EXPECT_FALSE(MemReader(&byte, -1).IsOpen());
    EXPECT_FALSE(MemReader(std::span<const std::uint8_t>()).IsOpen());

    std::uint8_t out = 0;
    // A negative size must count as empty; taken as an unsigned length it would be huge.
    MemReader negative(&byte, -1);
    EXPECT_EQ(negative.Read(&out, 1), 0);
    MemReader fromSpan(std::span<const std::uint8_t>(&byte, 1));
    EXPECT_EQ(fromSpan.Read(&out, 4), 1);
    EXPECT_EQ(out, 7);
}

TEST(FileReader, ClosedReaderReadsAndWritesNothing)
{
    FileReader reader;
    std::uint8_t byte = 0;
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.Read(&byte, 1), 0);
    EXPECT_EQ(reader.Write(&byte, 1), 0);
    EXPECT_EQ(reader.Stream(), nullptr);
    // Closing twice, and closing what was never opened, must do no harm.
    reader.Close();
    reader.Close();
    EXPECT_FALSE(reader.Open(""));
    EXPECT_FALSE(reader.Open("/no/such/file"));
}

TEST(FileReader, WritesThenReadsToTheEnd)
{
    TempFolder scratch;
    const std::string path = scratch.Dir() + "out.bin";
    {
        // The inner scope ends the writer before the size is checked, since written bytes may
        // still sit in a buffer until the close.
        FileReader writer;
        ASSERT_TRUE(writer.OpenWithMode(path, "wb"));
        EXPECT_EQ(writer.Write("abcdef", 6), 6);
        EXPECT_EQ(writer.Write(nullptr, 6), 0);
    }  // the destructor closes and flushes
    EXPECT_EQ(std::filesystem::file_size(path), 6u);

    FileReader reader;
    ASSERT_TRUE(reader.Open(path));
    char buffer[4] = {};
    EXPECT_EQ(reader.Read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_EQ(reader.Read(buffer, 4), 2);
    EXPECT_EQ(reader.Read(buffer, 4), 0);

    // Reopening closes the earlier stream first.
    ASSERT_TRUE(reader.OpenWithMode(path, "ab+"));
    // Append mode puts the byte behind the six already there, giving 7; a mode that truncates
    // would leave 1.
    EXPECT_EQ(reader.Write("g", 1), 1);
    reader.Close();
    EXPECT_EQ(std::filesystem::file_size(path), 7u);
}

TEST(FileReader, ReadsTheRealCellLikeAMemoryBlock)
{
    const std::string path = std::string(TAVRIK_SHARED_DATA) + "/s57/noaa_US4MD81M/US4MD81M.000";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "the NOAA cell is not in the shared data folder";
    std::ifstream stream(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> block((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());

    FileReader file;
    ASSERT_TRUE(file.Open(path));
    MemReader memory(block.data(), static_cast<std::int32_t>(block.size()));
    // Odd piece sizes so that the last read is short in both.
    std::vector<std::uint8_t> a(4093);
    std::vector<std::uint8_t> b(4093);
    std::size_t total = 0;
    while (true) {
        // Both reads go through the common base, the way code that holds just an IReader makes
        // them.
        IReader& fileReader = file;
        IReader& memoryReader = memory;
        const std::int32_t countA = fileReader.Read(a.data(), static_cast<std::int32_t>(a.size()));
        const std::int32_t countB = memoryReader.Read(b.data(), static_cast<std::int32_t>(b.size()));
        ASSERT_EQ(countA, countB);
        if (countA == 0) break;
        ASSERT_TRUE(std::equal(a.begin(), a.begin() + countA, b.begin()));
        total += static_cast<std::size_t>(countA);
    }
    // Catches both readers stopping early at the same place, which the comparison in the loop
    // cannot see.
    EXPECT_EQ(total, block.size());
}

}  // namespace
}  // namespace Tavrik
