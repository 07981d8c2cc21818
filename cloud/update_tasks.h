// The two background jobs of the self-update: the check, which fetches the update manifest from
// the update host, and the download of the executable that a manifest names. Their Run touches
// only the job's own members; their completion, on the UI thread, hands the outcome to the
// window through a callback, since showing forms is the window's business.
//
// Both are abortable: Cancel stops a running exchange at once, so that a program closing while
// the update host does not answer is not held up by the time-outs.
#pragma once

#include "core/async_task.h"
#include "net/raw_http.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace OP {

inline constexpr std::int32_t kUpdateTaskType = 101;
inline constexpr char kUpdateManifestPath[] = "/download/updeditor64.json";

inline constexpr char16_t kUpToDateText[] = u"已经是最新版本";
// A check that got no manifest is not "up to date" either: it is said so.
inline constexpr char16_t kCheckFailedText[] = u"检查更新失败";
inline constexpr char16_t kDownloadStartedText[] = u"开始下载,请稍候";
// A download that did not arrive whole is not "up to date": it is said so.
inline constexpr char16_t kDownloadFailedText[] = u"更新下载失败";

// One GET of the update host with the storage requests' time-outs, collecting the body up to a
// limit. Only a 200 answer counts, whatever its framing: a Content-Length and exactly that many
// body bytes, chunks up to the last one, or a body that the closing of the connection ends.
class UpdateExchangeTask : public Tavrik::AsyncTask {
public:
    UpdateExchangeTask();
    std::int32_t TypeId() const override { return kUpdateTaskType; }
    void Cancel() override;
    bool IsCancelled() const override;

    Tavrik::RawHttp client;
    std::string body;

protected:
    // How the body arrived: whole by its own framing, ended by the closing of the connection
    // (whole unless the connection broke, which only a check of the body can tell), or not.
    enum class Arrival { kNone, kWhole, kEndedByClose };

    // Runs the exchange on the calling thread; a body past `limit` bytes aborts it.
    void Fetch(const std::string& host, std::uint16_t port, const std::string& path, std::size_t limit);
    Arrival arrival = Arrival::kNone;

private:
    std::atomic<bool> cancelled_{false};
};

// The check at start-up. When the manifest names a version other than the running one (older
// ones included), `offer` gets the manifest; when it names the running one, "已经是最新版本" is
// posted; when no manifest arrived (no answer, a status other than 200, an empty or cut-short
// body, one past the limit), "检查更新失败"; for a malformed manifest nothing happens.
class UpdateTask : public UpdateExchangeTask {
public:
    using Offer = std::function<void(const nlohmann::json& manifest)>;
    // A manifest is a short text; more is no manifest.
    static constexpr std::size_t kMaxManifestBytes = std::size_t{1} << 20;

    UpdateTask(std::string currentVersion, Offer offer);
    void Run() override;
    void OnComplete() override;

    std::string currentVersion;

private:
    Offer offer_;
};

// The download of the executable the manifest names ("host" on the update host's port, "path").
// `done` gets the complete body when it arrived whole and matches the manifest's "sha256" where
// the manifest gives one; otherwise "更新下载失败" is posted and `done` is not called. A body
// ended by the closing of the connection counts as whole only when the hash vouches for it.
class DownLoadTask : public UpdateExchangeTask {
public:
    using Done = std::function<void(const nlohmann::json& manifest, const std::string& executable)>;
    // Larger than any build of the program, sanitizer builds included.
    static constexpr std::size_t kMaxExecutableBytes = std::size_t{1} << 30;

    DownLoadTask(nlohmann::json manifest, Done done);
    void Run() override;
    void OnComplete() override;

    nlohmann::json manifest;

private:
    Done done_;
};

// What a manifest body says to a program of `currentVersion`: nothing to do, nothing readable
// (a text that is not JSON, or an object without the string members "version" and "note"), or an
// offer of `manifest`.
enum class ManifestVerdict { kUpToDate, kMalformed, kOffer };
ManifestVerdict ReadUpdateManifest(const std::string& body, const std::string& currentVersion, nlohmann::json& manifest);

// Lower-case hexadecimal SHA-256 of the bytes.
std::string Sha256Hex(const std::string& bytes);

}  // namespace OP
