// The file-list record: its byte layout, round trips, and every way a stored record can be bad.
#include "cloud/file_list_record.h"

#include <gtest/gtest.h>

#include <xxhash.h>

#include <string>
#include <vector>

namespace {

// Checks the bytes WriteFileList produces and what ParseFileList makes of them. SampleFiles and
// SampleEdit give shared input that is written, read back and, in the damage test, altered first.
// The layout tests compare with fixed bytes, so a change made alike to writer and reader still
// fails. A record is a count, the entries, the edit data and an XXH32 of all that precedes it;
// Reseal renews that checksum after an alteration, so that the parser gets as far as the layout.
std::vector<WorkspaceFileEntry> SampleFiles()
{
    return {
        {"cells.cat", 0x1122334455667788ULL, 4096, 1700000000, "0123456789ABCDEF", InSync},
        {"correct.lst", 42, 7, 1700000100, "", Modified},
        {"海图.oec", 0, 0, 0, "", Added},
    };
}

WorkspaceEditData SampleEdit()
{
    // The negative lock id and the password hash with its top bit set would show a sign or width
    // lost on the way.
    return WorkspaceEditData{true, -5, "editor", 0xDEADBEEFCAFEF00DULL};
}

// 27 is 4 for the count, 1 for the edit flag, 8 for the lock id, 2 for the length of an empty
// user, 8 for the password hash and 4 for the checksum.
TEST(FileListRecord, EmptyRecordIsTwentySevenBytesWithItsChecksum)
{
    std::vector<std::uint8_t> record;
    ASSERT_TRUE(WriteFileList({}, {}, record));
    ASSERT_EQ(record.size(), kEmptyFileListRecordBytes);
    const std::vector<std::uint8_t> body(record.begin(), record.end() - 4);
    EXPECT_EQ(body, std::vector<std::uint8_t>(23, 0));
    const std::uint32_t checksum = XXH32(body.data(), body.size(), 0);
    EXPECT_EQ(checksum, 0x9EA069D2U);
    EXPECT_EQ(std::vector<std::uint8_t>(record.end() - 4, record.end()),
              (std::vector<std::uint8_t>{std::uint8_t(checksum), std::uint8_t(checksum >> 8),
                                         std::uint8_t(checksum >> 16), std::uint8_t(checksum >> 24)}));
    // Both outputs start filled, so the empty results below can only come from the parse replacing
    // them.
    std::vector<WorkspaceFileEntry> files{{"x", 1, 1, 1, "", InSync}};
    WorkspaceEditData edit{true, 1, "u", 1};
    ASSERT_TRUE(ParseFileList(record.data(), record.size(), files, edit));
    EXPECT_TRUE(files.empty());
    EXPECT_FALSE(edit.editMode);
    EXPECT_EQ(edit.lockUid, 0);
    EXPECT_TRUE(edit.user.empty());
}

TEST(FileListRecord, EntryLayoutIsPinned)
{
    const WorkspaceFileEntry entry{"ab", 0x0102030405060708ULL, -2, 0x1122334455667788LL, "XYZ", Modified};
    std::vector<std::uint8_t> record;
    ASSERT_TRUE(WriteFileList({entry}, WorkspaceEditData{true, -1, "me", 9}, record));
    const std::vector<std::uint8_t> expected = {
        1, 0, 0, 0,                                      // count
        2, 0, 'a', 'b',                                  // name
        8, 7, 6, 5, 4, 3, 2, 1,                          // hash
        0xFE, 0xFF, 0xFF, 0xFF,                          // size
        0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,  // time
        3, 0, 'X', 'Y', 'Z',                             // uploader
        2,                                               // state
        1,                                               // edit flag
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // lock id -1
        2, 0, 'm', 'e',                                  // user
        9, 0, 0, 0, 0, 0, 0, 0,                          // password hash
    };
    ASSERT_EQ(record.size(), expected.size() + 4);
    EXPECT_EQ(std::vector<std::uint8_t>(record.begin(), record.end() - 4), expected);
    // An entry takes 25 bytes besides its text: 2 + 8 + 4 + 8 + 2 + 1. With 2 for the name, 3 for
    // the uploader and 2 for the user the record has 27 + 25 + 7 = 59.
    EXPECT_EQ(record.size(), kEmptyFileListRecordBytes + 25 + 2 + 3 + 2);
}

TEST(FileListRecord, RoundTripKeepsEveryField)
{
    std::vector<std::uint8_t> record;
    ASSERT_TRUE(WriteFileList(SampleFiles(), SampleEdit(), record));
    std::vector<WorkspaceFileEntry> files;
    WorkspaceEditData edit;
    ASSERT_TRUE(ParseFileList(record.data(), record.size(), files, edit));
    EXPECT_EQ(files, SampleFiles());
    EXPECT_TRUE(edit.editMode);
    EXPECT_EQ(edit.lockUid, -5);
    EXPECT_EQ(edit.user, "editor");
    EXPECT_EQ(edit.passwordHash, 0xDEADBEEFCAFEF00DULL);
}

TEST(FileListRecord, StatesReplacedByUpperCasedNameOnlyInTheRecord)
{
    const auto files = SampleFiles();
    std::vector<std::uint8_t> record;
    ASSERT_TRUE(WriteFileListWithStates(files, {{"CORRECT.LST", InSync}}, {}, record));
    EXPECT_EQ(files[1].state, Modified);
    std::vector<WorkspaceFileEntry> read;
    WorkspaceEditData edit;
    ASSERT_TRUE(ParseFileList(record.data(), record.size(), read, edit));
    EXPECT_EQ(read[0].state, InSync);
    EXPECT_EQ(read[1].state, InSync);
    EXPECT_EQ(read[2].state, Added);
}

// Recomputes the trailer so that only the layout check can refuse the bytes.
void Reseal(std::vector<std::uint8_t>& record)
{
    // The record must already end in a trailer: its last four bytes are dropped unread.
    record.erase(record.end() - 4, record.end());
    const std::uint32_t checksum = XXH32(record.data(), record.size(), 0);
    for (int i = 0; i < 4; ++i) record.push_back(static_cast<std::uint8_t>(checksum >> (8 * i)));
}

TEST(FileListRecord, BadRecordsGiveFalseAndEmptyOutputs)
{
    std::vector<std::uint8_t> good;
    ASSERT_TRUE(WriteFileList(SampleFiles(), SampleEdit(), good));
    std::vector<std::vector<std::uint8_t>> bad;
    // One flipped bit in each byte in turn, the trailer's four included, leaves body and checksum
    // disagreeing.
    for (std::size_t i = 0; i < good.size(); ++i) {
        auto flipped = good;
        flipped[i] ^= 0x40;
        bad.push_back(flipped);
    }
    for (std::size_t length = 0; length < good.size(); ++length) bad.emplace_back(good.begin(), good.begin() + length);
    auto promisesMore = good;
    // The count goes from 3 to 4, so the edit data stands where a fourth entry should. Its flag 1
    // and the lock id's first byte 0xFB read as a name length of 0xFB01, 64257, far past the end.
    promisesMore[0] = 4;
    Reseal(promisesMore);
    bad.push_back(promisesMore);
    auto shortEditData = good;
    // Cuts out the eight bytes of password hash before the trailer, so the body ends right after
    // the user.
    shortEditData.erase(shortEditData.end() - 12, shortEditData.end() - 4);
    Reseal(shortEditData);
    bad.push_back(shortEditData);
    for (const auto& record : bad) {
        std::vector<WorkspaceFileEntry> files{{"stale", 1, 1, 1, "", InSync}};
        WorkspaceEditData edit{true, 3, "u", 4};
        EXPECT_FALSE(ParseFileList(record.data(), record.size(), files, edit));
        EXPECT_TRUE(files.empty());
        EXPECT_FALSE(edit.editMode);
        EXPECT_EQ(edit.lockUid, 0);
        EXPECT_TRUE(edit.user.empty());
        EXPECT_EQ(edit.passwordHash, 0U);
    }
    std::vector<WorkspaceFileEntry> files;
    WorkspaceEditData edit;
    EXPECT_FALSE(ParseFileList(nullptr, 30, files, edit));
}

TEST(FileListRecord, AnyNonZeroEditFlagIsEditModeAndTrailingBytesAreIgnored)
{
    std::vector<std::uint8_t> record;
    ASSERT_TRUE(WriteFileList({}, {}, record));
    // With a count of 0 no entries follow, so the edit flag is at index 4, right after the count.
    record[4] = 7;
    // The extra bytes go in before the trailer, so the renewed checksum covers them.
    record.insert(record.end() - 4, {0xAA, 0xBB});
    Reseal(record);
    std::vector<WorkspaceFileEntry> files;
    WorkspaceEditData edit;
    ASSERT_TRUE(ParseFileList(record.data(), record.size(), files, edit));
    EXPECT_TRUE(edit.editMode);
}

TEST(FileListRecord, StringsTooLongForTheirLengthAreRefusedNotCut)
{
    std::vector<std::uint8_t> record{1, 2, 3};
    // 65535 is the most a two-byte length holds; for one character more it would wrap to 0.
    const std::string longest(65535, 'n');
    EXPECT_TRUE(WriteFileList({{longest, 0, 0, 0, "", Added}}, {}, record));
    EXPECT_FALSE(WriteFileList({{longest + "x", 0, 0, 0, "", Added}}, {}, record));
    EXPECT_TRUE(record.empty());
    EXPECT_FALSE(WriteFileList({}, WorkspaceEditData{true, 1, longest + "x", 1}, record));
    EXPECT_FALSE(WriteFileList({{"a", 0, 0, 0, longest + "x", Added}}, {}, record));
}

}  // namespace
