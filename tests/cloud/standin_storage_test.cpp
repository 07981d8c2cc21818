// What the stand-in's workspace storage refuses of a client. Only plain file names: names that
// would make a path elsewhere in a client's data folder ("../../../escape.txt", "/etc/passwd",
// "a/b/c.lst"), or that hold a NUL, are refused when staged, removed or asked for, and a name of
// that kind kept in its data folder from before is neither listed nor committed. A request
// whose JSON is far longer than any client's is refused unread. Uploads are staged within the
// workspace's quota, and nothing staged stays on the disk past a refused commit, the end of the
// lock it was staged under or a removal staged over it; a commit leaves only the contents its
// list names, and what a commit killed midway left goes at the next start. The requests are made
// here by hand, past the program's own checks, as any other client could make them.
#include "cloud/storage_client.h"
#include "core/byte_buffer.h"
#include "core/compression.h"
#include "net/raw_http.h"
#include "net/request_cipher.h"
#include "net/service_call.h"
#include "tests/cloud/standin_workspace.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <xxhash.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>
#include <string>
#include <tuple>
#include <vector>

namespace Tavrik::test {
namespace {

using nlohmann::json;

constexpr char kDevice[] = "0123456789ABCDEF";
// The service's result for a request it cannot take.
constexpr int kRefused = 4;
const std::string kContents = "the workspace's own copy";

const std::vector<std::string> kUnsafeNames = {
    "../../../escape.txt", "/etc/passwd", "a/b/c.lst", "..\\..\\escape.txt", std::string("route\0.lst", 10),
    "tab\there.lst", "..", "",
};

// One storage request with the body a client sends: the enciphered JSON, then the raw bytes.
// Returns the reply's body.
std::string Post(const std::string& path, const json& members, const std::vector<std::uint8_t>& raw = {})
{
    RawHttp client;
    client.method = HttpMethod::Post;
    client.port = g_cloudServicePort;
    client.path = path;
    client.firstAnswerTimeout = 30;
    AppendRequestField(members.dump(), client.body, raw.data(), static_cast<std::int64_t>(raw.size()));
    std::string reply;
    client.onData = [&reply](HttpCli&, const std::uint8_t* data, int size) {
        reply.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
    };
    client.Perform();
    EXPECT_EQ(client.status, 200) << path;
    return reply;
}

// The "result" of a reply that is JSON text alone (locks, uploads, removals, commits).
int ResultOf(const std::string& reply)
{
    const json parsed = json::parse(reply, nullptr, false);
    return parsed.is_object() && parsed.contains("result") ? parsed["result"].get<int>() : -1;
}

// The "result" of a framed reply (lists and downloads): the JSON text after its uint32 length.
int FramedResultOf(const std::string& reply)
{
    if (reply.size() < 4) return -1;
    const auto length = LoadLE<std::uint32_t>(reinterpret_cast<const std::uint8_t*>(reply.data()));
    return length > reply.size() - 4 ? -1 : ResultOf(reply.substr(4, length));
}

// The one chunk of a small file, framed as uploads carry it.
std::vector<std::uint8_t> OneChunk(const std::string& bytes)
{
    z_stream stream{};
    EXPECT_TRUE(InitGzipDeflate(stream));
    std::vector<std::uint8_t> packed;
    const std::uint32_t size = DeflateToVector(stream, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                               static_cast<std::int32_t>(bytes.size()), packed);
    std::vector<std::uint8_t> framed;
    AppendLE(framed, size);
    framed.insert(framed.end(), packed.begin(), packed.begin() + size);
    return framed;
}

std::string HexKey(const std::string& text)
{
    char key[17];
    std::snprintf(key, sizeof(key), "%016llX", static_cast<unsigned long long>(XXH64(text.data(), text.size(), 0)));
    return key;
}

// Adds to a list of the stand-in's data folder (its staged set or its committed files, one entry
// each) a copy of its entry under each unsafe name, as a folder written before the check might
// hold them.
void AddUnsafeNames(const std::string& path)
{
    json list = json::parse(std::ifstream(path), nullptr, false);
    ASSERT_TRUE(list.is_array() && list.size() == 1u) << path;
    for (const std::string& name : kUnsafeNames) {
        json unsafe = list[0];
        unsafe["name"] = name;
        list.push_back(unsafe);
    }
    std::ofstream(path, std::ios::trunc) << list.dump();
}

class StandinStorage : public ::testing::Test {
protected:
    explicit StandinStorage(std::int64_t quota = std::int64_t{1} << 30) : service_(quota) {}

    void SetUp() override
    {
        RawHttp client;
        std::tie(lockUid_, std::ignore) = StorageLock(client, kSpace, kDevice, kUser, password_, false);
        ASSERT_NE(lockUid_, 0);
    }

    json Locked(json members) const
    {
        members.update(json{{"spaceName", kSpace}, {"user", kUser}, {"hash", password_}, {"hwid", kDevice},
                            {"lockUid", lockUid_}});
        return members;
    }

    int Upload(const std::string& name) const
    {
        const json members = Locked({{"name", name}, {"size", kContents.size()},
                                     {"fileHash", XXH64(kContents.data(), kContents.size(), 0)}, {"fromNum", 0}});
        return ResultOf(Post("/storage/5", members, OneChunk(kContents)));
    }

    // The names a list reply gives, read by the program's own reader of lists.
    std::set<std::string> Listed(bool pending) const
    {
        RawHttp client;
        std::vector<WorkspaceFileEntry> entries;
        const int result = pending ? StorageListPending(client, kSpace, kUser, password_, &entries)
                                   : StorageListFiles(client, kSpace, &entries, kDevice);
        EXPECT_EQ(result, 0);
        std::set<std::string> names;
        for (const WorkspaceFileEntry& entry : entries) names.insert(entry.name);
        return names;
    }

    std::string SpaceFolder() const { return service_.folder.File("data/" + HexKey(kSpace)); }

    // A whole file sent as the program sends it, announced with `hash`.
    int UploadFile(const std::string& name, const std::string& bytes, std::uint64_t hash) const
    {
        RawHttp client;
        return StorageUploadFile(client, kSpace, kDevice, lockUid_, kUser, password_,
                                 reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                 static_cast<std::int64_t>(bytes.size()), hash, name, 0);
    }
    int UploadFile(const std::string& name, const std::string& bytes) const
    {
        return UploadFile(name, bytes, XXH64(bytes.data(), bytes.size(), 0));
    }
    int Commit() const { return ResultOf(Post("/storage/9", Locked({}))); }
    int StageRemoval(const std::string& name) const { return ResultOf(Post("/storage/6", Locked({{"name", name}}))); }

    // The file names of the committed contents the service keeps, temporaries among them.
    std::set<std::string> BlobsOnDisk() const
    {
        std::set<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(SpaceFolder() + "/blobs", error))
            names.insert(entry.path().filename().string());
        return names;
    }
    static std::string BlobName(const std::string& bytes)
    {
        char name[48];
        std::snprintf(name, sizeof(name), "%016llX-%zu", static_cast<unsigned long long>(XXH64(bytes.data(), bytes.size(), 0)),
                      bytes.size());
        return name;
    }
    // Downloads a committed file as the program does; its bytes, empty when it did not come.
    std::string Download(const std::string& name, const std::string& bytes) const
    {
        RawHttp client;
        WorkspaceFileEntry listed;
        listed.name = name;
        listed.hash = XXH64(bytes.data(), bytes.size(), 0);
        listed.size = static_cast<std::int32_t>(bytes.size());
        const std::string path = service_.folder.File("downloaded-" + name);
        if (StorageDownloadFile(client, kSpace, listed, path, kDevice) != 0) return {};
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The bytes the service keeps on its disk of what every user has staged.
    std::uintmax_t StagedOnDisk() const
    {
        std::uintmax_t bytes = 0;
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(SpaceFolder() + "/staging", error))
            if (entry.is_regular_file() && entry.path().extension() == ".part") bytes += entry.file_size();
        return bytes;
    }

    StandinWorkspace service_;
    const std::uint64_t password_ = XXH64(kPassword, sizeof(kPassword) - 1, 0);
    std::int64_t lockUid_ = 0;
};

TEST_F(StandinStorage, UnsafeNamesAreRefusedAndNeverListedOrCommitted)
{
    for (const std::string& name : kUnsafeNames) {
        EXPECT_EQ(Upload(name), kRefused) << name;
        EXPECT_EQ(ResultOf(Post("/storage/6", Locked({{"name", name}}))), kRefused) << name;
        const json download{{"spaceName", kSpace}, {"hwid", kDevice}, {"name", name}, {"fileHash", 1}};
        EXPECT_EQ(FramedResultOf(Post("/storage/2", download)), kRefused) << name;
    }
    EXPECT_EQ(Upload("route.lst"), 0);
    EXPECT_EQ(Listed(true), std::set<std::string>{"route.lst"});

    // A staged set kept from before the check, with unsafe names beside the good one: the
    // commit leaves them out.
    AddUnsafeNames(SpaceFolder() + "/staging/" + HexKey(kUser) + "/stage.json");
    EXPECT_EQ(Listed(true), std::set<std::string>{"route.lst"});
    EXPECT_EQ(ResultOf(Post("/storage/9", Locked({}))), 0);
    EXPECT_EQ(Listed(false), std::set<std::string>{"route.lst"});

    // A committed list kept from before the check: only the plain name is listed and served.
    AddUnsafeNames(SpaceFolder() + "/manifest.json");
    EXPECT_EQ(Listed(false), std::set<std::string>{"route.lst"});
    EXPECT_EQ(Download("route.lst", kContents), kContents);
}

// A member of 5 MB in a lock request: the request is refused before its text is deciphered and
// parsed, and the lock stays as it was.
TEST_F(StandinStorage, AHugeJsonTextIsRefusedUnread)
{
    const json huge = Locked({{"padding", std::string(std::size_t{5} << 20, 'x')}});
    EXPECT_EQ(ResultOf(Post("/storage/3", huge)), kRefused);
    EXPECT_EQ(ResultOf(Post("/storage/9", Locked({}))), 0) << "the lock is still this test's";
}

// A workspace of 1 MiB, the size of the one a user staged 250 MB into.
constexpr std::int64_t kSmallQuota = std::int64_t{1} << 20;
// Six chunks: two such files do not fit the small workspace together.
constexpr std::size_t kPartBytes = 6 * 102400;

class SmallStandinStorage : public StandinStorage {
protected:
    SmallStandinStorage() : StandinStorage(kSmallQuota) {}
};

TEST_F(SmallStandinStorage, AnUploadPastTheQuotaIsRefusedBeforeItIsStaged)
{
    EXPECT_EQ(UploadFile("a.lst", NoiseBytes(kPartBytes, 1)), 0);
    EXPECT_EQ(UploadFile("b.lst", NoiseBytes(kPartBytes, 2)), kStorageNoRoom);
    // One chunk of a file announced far past the quota, as a client could send it by hand.
    const std::string chunk = NoiseBytes(102400, 3);
    const json huge = Locked({{"name", "huge.oec"}, {"size", 250000000}, {"fileHash", 1}, {"fromNum", 0}});
    EXPECT_EQ(ResultOf(Post("/storage/5", huge, OneChunk(chunk))), kStorageNoRoom);
    EXPECT_EQ(Listed(true), std::set<std::string>{"a.lst"});
    EXPECT_EQ(StagedOnDisk(), kPartBytes);

    // A staged file sent again in another size counts in its new size alone.
    EXPECT_EQ(UploadFile("a.lst", NoiseBytes(kSmallQuota, 4)), 0);
    EXPECT_EQ(Commit(), 0);
    EXPECT_EQ(Listed(false), std::set<std::string>{"a.lst"});
}

// A commit refused, for a staged upload that does not match its hash or for the quota the
// committed files would pass, leaves nothing of its staged set.
TEST_F(SmallStandinStorage, ARefusedCommitLeavesNothingStaged)
{
    const std::string bytes = NoiseBytes(kPartBytes, 5);
    EXPECT_EQ(UploadFile("a.lst", bytes, XXH64(bytes.data(), bytes.size(), 0) + 1), 0);
    EXPECT_EQ(Commit(), kStorageCommitRefused);
    EXPECT_EQ(StagedOnDisk(), 0u);
    EXPECT_TRUE(Listed(true).empty());

    EXPECT_EQ(UploadFile("a.lst", bytes), 0);
    EXPECT_EQ(Commit(), 0);
    EXPECT_EQ(UploadFile("b.lst", NoiseBytes(kPartBytes, 6)), 0);
    EXPECT_EQ(Commit(), kStorageNoRoom);
    EXPECT_EQ(StagedOnDisk(), 0u);
    EXPECT_TRUE(Listed(true).empty());
}

// The staged set of a session outlives its session's own taking of the lock again (a program
// that ended midway resumes its upload), not the lock: neither a lock taken over by another
// session nor a lock given back leaves it on the disk.
TEST_F(StandinStorage, AnEndedLockLeavesNothingStaged)
{
    RawHttp client;
    EXPECT_EQ(Upload("route.lst"), 0);
    std::tie(lockUid_, std::ignore) = StorageLock(client, kSpace, kDevice, kUser, password_, false);
    ASSERT_NE(lockUid_, 0);
    EXPECT_EQ(Listed(true), std::set<std::string>{"route.lst"});

    constexpr char kOtherDevice[] = "FEDCBA9876543210";
    const std::uint64_t secondPassword = XXH64(kSecondPassword, sizeof(kSecondPassword) - 1, 0);
    const auto [secondLock, taken] = StorageLock(client, kSpace, kOtherDevice, kSecondUser, secondPassword, true);
    ASSERT_EQ(taken, 0);
    EXPECT_EQ(StagedOnDisk(), 0u) << "the staged set of the session whose lock was taken over";
    EXPECT_TRUE(Listed(true).empty());

    const std::string bytes = NoiseBytes(kPartBytes, 7);
    EXPECT_EQ(StorageUploadFile(client, kSpace, kOtherDevice, secondLock, kSecondUser, secondPassword,
                                reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                static_cast<std::int64_t>(bytes.size()), XXH64(bytes.data(), bytes.size(), 0),
                                "chart.oec", 0),
              0);
    EXPECT_EQ(StagedOnDisk(), kPartBytes);
    EXPECT_EQ(StorageUnlock(client, kSpace, kSecondUser, secondPassword, kOtherDevice, secondLock), 0);
    EXPECT_EQ(StagedOnDisk(), 0u) << "the staged set of the session that gave its lock back";
}

// A file staged and its removal staged over it, again and again under new names: the removal
// takes the bytes of the upload it replaces, so that nothing of them stays on the disk, and the
// set commits.
TEST_F(SmallStandinStorage, ARemovalStagedOverAnUploadTakesItsBytes)
{
    for (std::uint32_t cycle = 0; cycle < 12; ++cycle) {
        const std::string name = "chart-" + std::to_string(cycle) + ".oec";
        ASSERT_EQ(UploadFile(name, NoiseBytes(kPartBytes, 2 * cycle + 1)), 0) << name;
        EXPECT_EQ(StagedOnDisk(), kPartBytes) << name;
        ASSERT_EQ(StageRemoval(name), 0) << name;
        EXPECT_EQ(StagedOnDisk(), 0u) << name;
    }
    EXPECT_EQ(Commit(), 0);
}

// A file changed and committed ten times keeps one blob, its last; contents that two listed files
// share stay while either names them, and go with the last of them.
TEST_F(StandinStorage, ACommitLeavesOnlyTheContentsItsListNames)
{
    const std::string kept = NoiseBytes(300000, 101);
    ASSERT_EQ(UploadFile("a.lst", kept), 0);
    ASSERT_EQ(UploadFile("copy.lst", kept), 0);
    std::string chart;
    for (std::uint32_t version = 0; version < 10; ++version) {
        chart = NoiseBytes(300000, 2 * version + 1);  // odd seeds: NoiseBytes makes every seed odd
        ASSERT_EQ(UploadFile("chart.oec", chart), 0) << version;
        ASSERT_EQ(Commit(), 0) << version;
        EXPECT_EQ(BlobsOnDisk(), (std::set<std::string>{BlobName(kept), BlobName(chart)})) << version;
    }
    EXPECT_EQ(Download("chart.oec", chart), chart);

    ASSERT_EQ(StageRemoval("a.lst"), 0);
    ASSERT_EQ(Commit(), 0);
    EXPECT_EQ(BlobsOnDisk(), (std::set<std::string>{BlobName(kept), BlobName(chart)}));
    EXPECT_EQ(Download("copy.lst", kept), kept);
    ASSERT_EQ(StageRemoval("copy.lst"), 0);
    ASSERT_EQ(Commit(), 0);
    EXPECT_EQ(BlobsOnDisk(), std::set<std::string>{BlobName(chart)});
}

// A service killed in the middle of a commit, its new contents written and its list not yet,
// leaves blobs no list names, and one killed while it wrote a blob or the list leaves their
// temporaries: the next start removes them all, and the committed files stay whole.
TEST_F(StandinStorage, WhatAKilledCommitLeftGoesAtTheNextStart)
{
    const std::string committed = NoiseBytes(300000, 201);
    ASSERT_EQ(UploadFile("a.lst", committed), 0);
    ASSERT_EQ(Commit(), 0);
    const std::string cut = NoiseBytes(300000, 203);
    ASSERT_EQ(UploadFile("b.lst", cut), 0);
    service_.SetFaults(json::array({{{"path", "/storage/9"}, {"stallCommitMs", 60000}}}));
    std::thread stalled([this] {
        RawHttp client;
        client.method = HttpMethod::Post;
        client.port = g_cloudServicePort;
        client.path = "/storage/9";
        client.firstAnswerTimeout = 90;
        const std::string text = Locked({}).dump();
        AppendRequestField(text, client.body, nullptr, 0);
        client.Perform();
    });
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
         !BlobsOnDisk().contains(BlobName(cut)) && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(BlobsOnDisk().contains(BlobName(cut))) << "the commit did not write its contents";
    service_.Kill();
    stalled.join();
    std::ofstream(SpaceFolder() + "/blobs/" + BlobName(cut) + ".tmp") << "cut off";
    std::ofstream(SpaceFolder() + "/manifest.json.tmp") << "[";

    service_.Start();
    EXPECT_EQ(BlobsOnDisk(), std::set<std::string>{BlobName(committed)});
    EXPECT_FALSE(std::filesystem::exists(SpaceFolder() + "/manifest.json.tmp"));
    EXPECT_EQ(Listed(false), std::set<std::string>{"a.lst"});
    EXPECT_EQ(Download("a.lst", committed), committed);
}

}  // namespace
}  // namespace Tavrik::test
