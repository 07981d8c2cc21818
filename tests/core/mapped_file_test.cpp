/*
 * Checks the life cycle of a read-only view of a file: Open records the size, Map makes the bytes
 * reachable through data, and Close returns the object to its empty state. The tests read the
 * public fields after each step, since these show which stage the object is in. Map needs a
 * successful Open before it and may be repeated.
 */
#include "core/mapped_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace Tavrik {
namespace {

using test::TempFolder;

// The closed state, also expected after a refused Open. A fileSize of -1 keeps it distinct from a
// length of zero; sizeLimit is a setting and is not part of it.
void ExpectClosed(const MappedFile& file)
{
    EXPECT_EQ(file.size, 0);
    EXPECT_EQ(file.data, nullptr);
    EXPECT_EQ(file.position, 0);
    EXPECT_EQ(file.fileSize, -1);
}

TEST(MappedFile, MapsTheRealCellByteForByte)
{
    const std::string path = std::string(TAVRIK_SHARED_DATA) + "/s57/noaa_US4MD81M/US4MD81M.000";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "the NOAA cell is not in the shared data folder";
    std::ifstream stream(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());

    MappedFile file;
    ASSERT_TRUE(file.Open(path));
    EXPECT_EQ(file.fileSize, static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(file.data, nullptr);  // Open maps nothing yet
    ASSERT_TRUE(file.Map());
    ASSERT_EQ(file.size, static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(std::memcmp(file.data, bytes.data(), bytes.size()), 0);
    file.position = 100;
    ASSERT_TRUE(file.Map());  // mapping again starts the position over
    EXPECT_EQ(file.position, 0);
    file.Close();
    ExpectClosed(file);
    // Closing an already closed object must be harmless.
    file.Close();
}

TEST(MappedFile, RefusesEmptyMissingAndOversizedFiles)
{
    TempFolder scratch;
    MappedFile file;
    EXPECT_FALSE(file.Map());
    EXPECT_FALSE(file.Open(""));
    EXPECT_FALSE(file.Open(scratch.Dir() + "missing"));
    EXPECT_FALSE(file.Open(scratch.Dir()));
    EXPECT_FALSE(file.Open(scratch.Write("empty", "")));
    EXPECT_FALSE(file.Map());
    ExpectClosed(file);

    const std::string path = scratch.Write("ten", "0123456789");
    // The limit is applied by Map, not Open, and is inclusive: ten bytes fail at 9 and pass at 10.
    // The refused Map leaves the file open, so no second Open is needed.
    file.sizeLimit = 9;
    ASSERT_TRUE(file.Open(path));
    EXPECT_FALSE(file.Map());
    EXPECT_EQ(file.size, 0);
    EXPECT_EQ(file.data, nullptr);
    file.sizeLimit = 10;
    ASSERT_TRUE(file.Map());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data), 10), "0123456789");
    file.Close();
    ExpectClosed(file);
    EXPECT_EQ(file.sizeLimit, 10);  // the limit survives Close
}

TEST(MappedFile, OpeningAnotherFileReleasesTheFirst)
{
    TempFolder scratch;
    MappedFile file;
    ASSERT_TRUE(file.Open(scratch.Write("a", "aaaa")));
    ASSERT_TRUE(file.Map());
    // No Close comes first: Open itself drops the old mapping, so pointers into it end here.
    ASSERT_TRUE(file.Open(scratch.Write("b", "bb")));
    EXPECT_EQ(file.data, nullptr);
    EXPECT_EQ(file.fileSize, 2);
    ASSERT_TRUE(file.Map());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data), 2), "bb");
}

}  // namespace
}  // namespace Tavrik
