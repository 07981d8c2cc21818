// Upload and download throughput of one large workspace file against the loopback stand-in:
// the chunked, compressed upload of the storage requests (with the commit that makes it count)
// and the framed download with its hash check. The whole-process comparison with curl sending the
// same requests is bench/workspace_curl_compare.sh (with bench/workspace_transfer_run).
// With TAVRIK_STANDIN_PORT set the benchmark uses that stand-in; otherwise it starts its own.
#include "cloud/storage_client.h"
#include "net/raw_http.h"
#include "net/request_cipher.h"
#include "net/service_call.h"
#include "tests/net/standin_process.h"

#include <benchmark/benchmark.h>
#include <xxhash.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// The size the comparison is quoted for.
constexpr std::int64_t kFileBytes = 50 * 1000 * 1000;
constexpr char kSpace[] = "demo";
constexpr char kUser[] = "editor";
constexpr char kPassword[] = "tavrik";
constexpr char kDevice[] = "BE4C4BE4C4BE4C40";

std::string TemporaryFolder()
{
    static const std::string folder = [] {
        const auto path = std::filesystem::temp_directory_path() / ("tavrik-workspace-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return folder;
}

// The stand-in of TAVRIK_STANDIN_PORT, or one of our own on a data folder of its own.
std::uint16_t StandinPort()
{
    static const std::uint16_t port = [] {
        if (const char* given = std::getenv("TAVRIK_STANDIN_PORT")) return static_cast<std::uint16_t>(std::atoi(given));
        static Tavrik::Testing::StandinProcess standin({"--data", TemporaryFolder() + "/service"});
        return standin.Port();
    }();
    return port;
}

// Chart cells compress to about half; so do these bytes: a repeated short pattern with noise.
const std::string& FileBytes()
{
    static const std::string bytes = [] {
        std::string out(static_cast<std::size_t>(kFileBytes), '\0');
        std::uint32_t state = 12345;
        for (std::size_t i = 0; i < out.size(); ++i) {
            state = state * 1664525U + 1013904223U;
            out[i] = (i & 1) != 0 ? static_cast<char>(state >> 24) : static_cast<char>(i % 7);
        }
        return out;
    }();
    return bytes;
}

std::unique_ptr<Tavrik::RawHttp> Client()
{
    auto client = std::make_unique<Tavrik::RawHttp>();
    client->sendTimeout = 30;
    client->receiveTimeout = 30;
    client->firstAnswerTimeout = 60;
    return client;
}

struct Setup {
    std::int64_t lockUid = 0;
    std::uint64_t passwordHash = XXH64(kPassword, sizeof(kPassword) - 1, 0);
    bool ready = false;
};

Setup& Prepare()
{
    static Setup setup = [] {
        Setup made;
        Tavrik::InitRequestCipher();
        Tavrik::g_cloudServicePort = StandinPort();
        if (Tavrik::g_cloudServicePort == 0) return made;
        auto client = Client();
        const auto [lockUid, code] = StorageLock(*client, kSpace, kDevice, kUser, made.passwordHash, true);
        made.lockUid = lockUid;
        made.ready = code == kStorageOk;
        return made;
    }();
    return setup;
}

int UploadAndCommit(const Setup& setup, const std::string& bytes)
{
    auto client = Client();
    const std::uint64_t hash = StorageHash(bytes.data(), bytes.size());
    const int code = StorageUploadFile(*client, kSpace, kDevice, setup.lockUid, kUser, setup.passwordHash,
                                       reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                       static_cast<std::int64_t>(bytes.size()), hash, "bench.oec", 0);
    if (code != kStorageOk) return code;
    return StorageCommitPending(*client, kSpace, kDevice, setup.lockUid, kUser, setup.passwordHash);
}

void BM_WorkspaceUpload(benchmark::State& state)
{
    const Setup& setup = Prepare();
    if (!setup.ready) {
        state.SkipWithError("the stand-in did not give the edit lock");
        return;
    }
    std::string bytes = FileBytes();
    for (auto _ : state) {
        ++bytes[0];  // a new file each time, so the service cannot keep the old one
        if (UploadAndCommit(setup, bytes) != kStorageOk) {
            state.SkipWithError("upload failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void BM_WorkspaceDownload(benchmark::State& state)
{
    const Setup& setup = Prepare();
    if (!setup.ready || UploadAndCommit(setup, FileBytes()) != kStorageOk) {
        state.SkipWithError("the file could not be put in place");
        return;
    }
    const WorkspaceFileEntry file{"bench.oec", StorageHash(FileBytes().data(), FileBytes().size()), 0, 0, {}, 0};
    const std::string target = TemporaryFolder() + "/bench.oec";
    for (auto _ : state) {
        auto client = Client();
        if (StorageDownloadFile(*client, kSpace, file, target, kDevice) != kStorageOk) {
            state.SkipWithError("download failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}

BENCHMARK(BM_WorkspaceUpload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WorkspaceDownload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
