// The storage requests as they go on the wire (argument checks, the JSON of every request, the
// chunk framing of uploads) and the readers of the service's replies.
#include "cloud/storage_client.h"
#include "cloud/storage_replies.h"
#include "core/byte_buffer.h"
#include "core/compression.h"
#include "net/raw_http.h"
#include "net/request_cipher.h"
#include "net/service_call.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

constexpr char kDevice[] = "0123456789abcdef";

// A client aimed at a port where nothing listens: every exchange fails at once, and the body it
// tried to send stays behind for the test to read.
class DeadEndClient : public ::testing::Test {
protected:
    DeadEndClient()
    {
        static const bool cipherReady = (Tavrik::InitRequestCipher(), true);
        (void)cipherReady;
        Tavrik::g_cloudServicePort = 1;
        client.firstAnswerTimeout = 2;
    }
    ~DeadEndClient() override { Tavrik::g_cloudServicePort = Tavrik::kDefaultCloudServicePort; }

    // The deciphered JSON text of the body, and the raw bytes after it.
    std::string SentText(std::vector<std::uint8_t>* raw = nullptr) const
    {
        std::size_t offset = 0;
        std::string text;
        EXPECT_TRUE(Tavrik::ReadRequestField(client.body, offset, text));
        if (raw != nullptr) raw->assign(client.body.begin() + static_cast<std::ptrdiff_t>(offset), client.body.end());
        return text;
    }

    Tavrik::RawHttp client;
};

TEST_F(DeadEndClient, EveryRequestSendsItsMembersInKeyOrder)
{
    std::vector<WorkspaceFileEntry> list;
    EXPECT_EQ(StorageListFiles(client, "demo", &list, kDevice), kStorageNetworkError);
    EXPECT_EQ(client.path, "/storage/1");
    EXPECT_EQ(SentText(), R"({"hwid":"0123456789abcdef","spaceName":"demo"})");

    EXPECT_EQ(StorageLock(client, "demo", kDevice, "editor", 18446744073709551615ULL, true).second, kStorageNetworkError);
    EXPECT_EQ(client.path, "/storage/3");
    EXPECT_EQ(SentText(),
              R"({"force":true,"hash":18446744073709551615,"hwid":"0123456789abcdef","spaceName":"demo","user":"editor"})");

    const std::string locked =
        R"({"hash":5,"hwid":"0123456789abcdef","lockUid":-9,"spaceName":"demo","user":"editor"})";
    EXPECT_EQ(StorageUnlock(client, "demo", "editor", 5, kDevice, -9), kStorageNetworkError);
    EXPECT_EQ(client.path, "/storage/4");
    EXPECT_EQ(SentText(), locked);
    EXPECT_EQ(StorageDiscardPending(client, "demo", kDevice, -9, "editor", 5), kStorageNetworkError);
    EXPECT_EQ(client.path, "/storage/8");
    EXPECT_EQ(SentText(), locked);
    EXPECT_EQ(StorageCommitPending(client, "demo", kDevice, -9, "editor", 5), kStorageNetworkError);
    EXPECT_EQ(client.path, "/storage/9");
    EXPECT_EQ(SentText(), locked);

    EXPECT_EQ(StorageRemoveFile(client, "demo", kDevice, 3, "editor", 5, "a.oec"), kStorageNetworkError);
    EXPECT_EQ(client.path, "/storage/6");
    EXPECT_EQ(SentText(),
              R"({"hash":5,"hwid":"0123456789abcdef","lockUid":3,"name":"a.oec","spaceName":"demo","user":"editor"})");

    EXPECT_EQ(StorageListPending(client, "demo", "editor", 5, &list), kStorageNetworkError);
    EXPECT_EQ(client.path, "/storage/7");
    EXPECT_EQ(SentText(), R"({"hash":5,"spaceName":"demo","user":"editor"})");
}

TEST_F(DeadEndClient, DownloadAsksForTheWholeFileAndLeavesNothingBehind)
{
    const std::string target = ::testing::TempDir() + "storage-download-target";
    EXPECT_EQ(StorageDownloadFile(client, "demo", {"海图.oec", 77, 0, 0, {}, NotDownloaded}, target, kDevice),
              kStorageNetworkError);
    EXPECT_EQ(client.path, "/storage/2");
    EXPECT_EQ(SentText(), R"({"fileHash":77,"fromNum":0,"hwid":"0123456789abcdef","name":"海图.oec","spaceName":"demo"})");
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(DeadEndClient, UploadFramesEachChunkAsItsOwnGzipStream)
{
    const std::string bytes(2 * kStorageChunkBytes + 1, 'q');
    EXPECT_EQ(StorageUploadFile(client, "demo", kDevice, 4, "editor", 5, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                static_cast<std::int64_t>(bytes.size()), 99, "big.oec", 1),
              kStorageNetworkError);
    EXPECT_EQ(client.path, "/storage/5");
    std::vector<std::uint8_t> raw;
    EXPECT_EQ(SentText(&raw), R"({"fileHash":99,"fromNum":1,"hash":5,"hwid":"0123456789abcdef","lockUid":4,)"
                              R"("name":"big.oec","size":204801,"spaceName":"demo","user":"editor"})");
    std::vector<std::size_t> chunkSizes;
    std::size_t position = 0;
    std::vector<std::uint8_t> inflated;
    while (position + 4 <= raw.size()) {
        const auto length = Tavrik::LoadLE<std::uint32_t>(raw.data() + position);
        position += 4;
        ASSERT_LE(length, raw.size() - position);
        chunkSizes.push_back(static_cast<std::size_t>(
            Tavrik::InflateToVector(raw.data() + position, static_cast<std::int32_t>(length), inflated)));
        position += length;
    }
    EXPECT_EQ(position, raw.size());
    EXPECT_EQ(chunkSizes, (std::vector<std::size_t>{static_cast<std::size_t>(kStorageChunkBytes), 1}));
}

TEST_F(DeadEndClient, ArgumentChecksSendNothing)
{
    const std::string longName(257, 'n');
    const std::string accepted(256, 'n');
    std::vector<WorkspaceFileEntry> list;
    struct Case {
        std::string space, device, user;
        int expected;
    };
    const Case cases[] = {
        {".hidden", kDevice, "editor", kStorageBadArgument},   {longName, kDevice, "editor", kStorageBadArgument},
        {accepted, kDevice, "editor", kStorageNetworkError},  {"demo", "0123456789abcdeg", "editor", kStorageBadArgument},
        {"demo", "0123456789abcde", "editor", kStorageBadArgument}, {"demo", kDevice, "ed", kStorageBadArgument},
        {"demo", kDevice, std::string(33, 'u'), kStorageBadArgument}, {"demo", kDevice, "edi", kStorageNetworkError},
        {"demo", kDevice, std::string(32, 'u'), kStorageNetworkError},
    };
    for (const Case& c : cases) {
        client.path = "/untouched";
        EXPECT_EQ(StorageCommitPending(client, c.space, c.device, 1, c.user, 1), c.expected) << c.space << " " << c.user;
        EXPECT_EQ(client.path == "/untouched", c.expected == kStorageBadArgument);
    }
    EXPECT_EQ(StorageListFiles(client, "demo", nullptr, kDevice), kStorageBadArgument);
    const std::string two(2 * kStorageChunkBytes, 'x');
    const auto* data = reinterpret_cast<const std::uint8_t*>(two.data());
    client.path = "/untouched";
    EXPECT_EQ(StorageUploadFile(client, "demo", kDevice, 1, "editor", 1, data, 2 * kStorageChunkBytes, 1, "f", 2),
              kStorageBadArgument);
    EXPECT_EQ(StorageUploadFile(client, "demo", kDevice, 1, "editor", 1, data, 0, 1, "f", 0), kStorageBadArgument);
    EXPECT_EQ(StorageUploadFile(client, "demo", kDevice, 1, "editor", 1, data, kMaxUploadBytes + 1, 1, "f", 0),
              kStorageTooLarge);
    EXPECT_EQ(StorageUploadFile(client, "demo", kDevice, 1, "editor", 1, data, 10, 1, ".f", 0), kStorageBadArgument);
    EXPECT_EQ(client.path, "/untouched");
    EXPECT_EQ(ChunkCount(2 * kStorageChunkBytes), 2);
    EXPECT_EQ(ChunkCount(2 * kStorageChunkBytes + 1), 3);
}

std::vector<std::uint8_t> ListBytes(const std::string& json, bool withCount, std::uint32_t count,
                                    const std::vector<std::uint8_t>& entries)
{
    std::vector<std::uint8_t> out;
    Tavrik::AppendLE(out, static_cast<std::uint32_t>(json.size()));
    out.insert(out.end(), json.begin(), json.end());
    if (withCount) Tavrik::AppendLE(out, count);
    out.insert(out.end(), entries.begin(), entries.end());
    return out;
}

std::vector<std::uint8_t> EntryBytes(const std::string& name, std::uint32_t* chunks)
{
    std::vector<std::uint8_t> out;
    if (chunks != nullptr) Tavrik::AppendLE(out, *chunks);
    Tavrik::AppendString16(name, out);
    Tavrik::AppendLE(out, std::uint64_t{0xABCDEF});
    Tavrik::AppendLE(out, std::int32_t{1234});
    Tavrik::AppendLE(out, std::int64_t{1700000000});
    Tavrik::AppendString16("FEDCBA9876543210", out);
    return out;
}

TEST(StorageReplies, ListRepliesReadWholeOrNotAtAll)
{
    std::vector<WorkspaceFileEntry> out;
    const auto one = EntryBytes("a.oec", nullptr);
    auto two = one;
    const auto second = EntryBytes("b.oec", nullptr);
    two.insert(two.end(), second.begin(), second.end());

    auto bytes = ListBytes(R"({"result":0})", true, 2, two);
    ASSERT_EQ(ParseListReply(bytes.data(), bytes.size(), false, out), 0);
    ASSERT_EQ(out.size(), 2U);
    EXPECT_EQ(out[1], (WorkspaceFileEntry{"b.oec", 0xABCDEF, 1234, 1700000000, "FEDCBA9876543210", 0}));

    struct Case {
        std::vector<std::uint8_t> bytes;
        int expected;
        std::size_t entries;
    };
    std::uint32_t chunks = 7;
    const Case cases[] = {
        {ListBytes(R"({"result":0})", false, 0, {}), 0, 0},
        {ListBytes(R"({"result":5})", false, 0, {}), 5, 0},
        {ListBytes(R"({"result":0})", true, 3, two), 13, 0},                 // count promises more
        {ListBytes(R"({"result":0})", false, 0, {1, 0}), 13, 0},             // too few bytes for a count
        {ListBytes(R"({"result":"0"})", true, 1, one), 13, 0},               // result not an integer
        {ListBytes(R"({"result":0)", true, 1, one), 13, 0},                  // JSON cut short
        {ListBytes(R"({"result":0})", true, 1, EntryBytes("p", &chunks)), 13, 0},  // chunk count on a plain list
        {{9, 0, 0, 0, '{', '}'}, 13, 0},
        {{}, 13, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseListReply(c.bytes.data(), c.bytes.size(), false, out), c.expected);
        EXPECT_EQ(out.size(), c.entries);
    }
    bytes = ListBytes(R"({"result":0})", true, 1, EntryBytes("p.oec", &chunks));
    ASSERT_EQ(ParseListReply(bytes.data(), bytes.size(), true, out), 0);
    ASSERT_EQ(out.size(), 1U);
    EXPECT_EQ(out[0].state, 7);
}

TEST(StorageReplies, ALockWithoutAUsableLockIdIsNoLock)
{
    struct Case {
        const char* text;
        std::int64_t lockUid;
        int result;
    };
    const Case cases[] = {
        {R"({"result":0,"lockUid":42})", 42, 0},
        {R"({"result":0,"lockUid":9223372036854775807})", 9223372036854775807LL, 0},
        {R"({"result":0})", 0, 13},
        {R"({"result":0,"lockUid":0})", 0, 13},
        {R"({"result":0,"lockUid":-4})", 0, 13},
        {R"({"result":0,"lockUid":"42"})", 0, 13},
        {R"({"result":0,"lockUid":9223372036854775808})", 0, 13},
        {R"({"result":0,"lockUid":1.5})", 0, 13},
        {R"({"result":1})", 0, 1},
        {R"({"result":2,"lockUid":42})", 0, 2},
        {"not json", 0, 13},
    };
    for (const Case& c : cases) {
        const auto [lockUid, result] = ParseLockReply(c.text);
        EXPECT_EQ(lockUid, c.lockUid) << c.text;
        EXPECT_EQ(result, c.result) << c.text;
    }
}

std::vector<std::uint8_t> Frame(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint8_t> out;
    Tavrik::AppendLE(out, static_cast<std::uint32_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

std::vector<std::uint8_t> Gzip(const std::string& text)
{
    z_stream stream{};
    EXPECT_TRUE(Tavrik::InitGzipDeflate(stream));
    std::vector<std::uint8_t> out;
    out.resize(Tavrik::DeflateToVector(stream, reinterpret_cast<const std::uint8_t*>(text.data()),
                                       static_cast<std::int32_t>(text.size()), out));
    return out;
}

TEST(StorageReplies, DownloadFramesArriveInAnyPiecesAndBadFramesAddNothing)
{
    const std::string json = R"({"result":0})";
    std::vector<std::uint8_t> reply = Frame({json.begin(), json.end()});
    for (const auto& frame : {Frame(Gzip("first ")), Frame({1, 2, 3}), Frame(Gzip("second"))})
        reply.insert(reply.end(), frame.begin(), frame.end());
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, reply.size()}) {
        std::string written;
        DownloadFrameReader reader([&written](const std::uint8_t* data, std::size_t length) {
            written.append(reinterpret_cast<const char*>(data), length);
            return true;
        });
        for (std::size_t at = 0; at < reply.size(); at += piece)
            ASSERT_TRUE(reader.Feed(reply.data() + at, std::min(piece, reply.size() - at)));
        EXPECT_EQ(reader.Result(), 0);
        EXPECT_EQ(written, "first second");
    }
    DownloadFrameReader cut([](const std::uint8_t*, std::size_t) { return true; });
    cut.Feed(reply.data(), reply.size() - 1);
    EXPECT_EQ(cut.Result(), 13);
    DownloadFrameReader refusing([](const std::uint8_t*, std::size_t) { return false; });
    EXPECT_FALSE(refusing.Feed(reply.data(), reply.size()));
    EXPECT_TRUE(refusing.SinkFailed());
}

}  // namespace
