// Whole-process workspace transfers through the engine's storage requests, against the stand-in
// at 127.0.0.1:PORT, for workspace_curl_compare.sh to time beside curl sending the very same
// requests. With a record folder the run also writes each request body it sent there
// (NNNN.body, in order) and a curl configuration that sends them in the same order on one
// connection (curl.config), so that the peer moves exactly the engine's bytes.
// Usage:
//   workspace_transfer_run make FILE BYTES                     a file that compresses to about half
//   workspace_transfer_run lock PORT                           takes the edit lock, prints its id
//   workspace_transfer_run upload PORT LOCK FILE [RECORD]      stages FILE in chunks and commits it
//   workspace_transfer_run hash FILE                           prints the file's XXH64 in hexadecimal
//   workspace_transfer_run download PORT NAME HASH OUTPUT [RECORD]
//                                                              downloads the committed file NAME
// An uploaded file keeps its own name in the workspace.
#include "cloud/storage_client.h"
#include "core/mapped_file.h"
#include "net/raw_http.h"
#include "net/request_cipher.h"
#include "net/service_call.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr char kSpace[] = "demo";
constexpr char kUser[] = "editor";
constexpr char kPassword[] = "tavrik";
constexpr char kDevice[] = "BE4C4BE4C4BE4C40";

// The engine's client, writing every request body to the record folder when one is given.
class RecordingHttp : public Tavrik::RawHttp {
public:
    explicit RecordingHttp(std::string folder) : folder_(std::move(folder))
    {
        sendTimeout = 30;
        receiveTimeout = 30;
        firstAnswerTimeout = 60;
        if (!folder_.empty()) config_.open(folder_ + "/curl.config");
    }

    void Perform() override
    {
        if (!folder_.empty()) Record();
        RawHttp::Perform();
    }

private:
    void Record()
    {
        char name[16];
        std::snprintf(name, sizeof name, "%04d.body", count_++);
        const std::string file = folder_ + "/" + name;
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(body.data()),
                                                    static_cast<std::streamsize>(body.size()));
        if (count_ > 1) config_ << "next\n";
        // The engine sends no Expect or Content-Type header; neither does curl here.
        config_ << "url = \"http://" << host << ':' << port << path << "\"\n"
                << "data-binary = \"@" << file << "\"\n"
                << "header = \"Expect:\"\nheader = \"Content-Type:\"\n"
                << "output = \"" << (path == "/storage/2" ? folder_ + "/download.out" : std::string("/dev/null"))
                << "\"\n";
    }

    std::string folder_;
    std::ofstream config_;
    int count_ = 0;
};

// The workspace name of a local file: its own name.
std::string NameOf(const std::string& path)
{
    return path.substr(path.find_last_of('/') + 1);
}

std::uint64_t PasswordHash()
{
    return StorageHash(kPassword, sizeof kPassword - 1);
}

int MakeFile(const char* path, long long size)
{
    std::string out(static_cast<std::size_t>(size), '\0');
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < out.size(); ++i) {
        state = state * 1664525U + 1013904223U;
        out[i] = (i & 1) != 0 ? static_cast<char>(state >> 24) : static_cast<char>(i % 7);
    }
    std::ofstream file(path, std::ios::binary);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    return file ? 0 : 1;
}

int PrintHash(const char* path)
{
    Tavrik::MappedFile file;
    if (!file.Open(path) || !file.Map()) return 1;
    std::printf("%016llx\n", static_cast<unsigned long long>(StorageHash(file.data, static_cast<std::size_t>(file.size))));
    return 0;
}

int Report(const char* what, int code)
{
    if (code != kStorageOk) std::fprintf(stderr, "workspace_transfer_run: %s gave %d\n", what, code);
    return code == kStorageOk ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "make" && argc == 4) return MakeFile(argv[2], std::atoll(argv[3]));
    if (mode == "hash" && argc == 3) return PrintHash(argv[2]);
    if (argc < 3 || (mode != "lock" && mode != "upload" && mode != "download")) {
        std::fprintf(stderr, "usage: workspace_transfer_run make|lock|upload|download ... (see the source)\n");
        return 2;
    }
    Tavrik::InitRequestCipher();
    Tavrik::g_cloudServicePort = static_cast<std::uint16_t>(std::atoi(argv[2]));
    if (mode == "lock") {
        RecordingHttp client("");
        const auto [lockUid, code] = StorageLock(client, kSpace, kDevice, kUser, PasswordHash(), true);
        std::printf("%lld\n", static_cast<long long>(lockUid));
        return Report("lock", code);
    }
    if (argc < (mode == "upload" ? 5 : 6)) return 2;
    if (mode == "upload") {
        const std::int64_t lockUid = std::atoll(argv[3]);
        RecordingHttp client(argc > 5 ? argv[5] : "");
        Tavrik::MappedFile file;
        if (!file.Open(argv[4]) || !file.Map()) return Report("mapping the file", kStorageLocalFileError);
        const std::uint64_t hash = StorageHash(file.data, static_cast<std::size_t>(file.size));
        const int code = StorageUploadFile(client, kSpace, kDevice, lockUid, kUser, PasswordHash(), file.data, file.size,
                                           hash, NameOf(argv[4]), 0);
        if (code != kStorageOk) return Report("upload", code);
        return Report("commit", StorageCommitPending(client, kSpace, kDevice, lockUid, kUser, PasswordHash()));
    }
    // The listed hash is given, as the file list gives it to the program.
    RecordingHttp client(argc > 6 ? argv[6] : "");
    const WorkspaceFileEntry entry{argv[3], std::strtoull(argv[4], nullptr, 16), 0, 0, {}, 0};
    return Report("download", StorageDownloadFile(client, kSpace, entry, argv[5], kDevice));
}
