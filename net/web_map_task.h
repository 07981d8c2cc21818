// The download of one web-map tile: a background task that requests the tile on a worker
// thread (conditionally when a cached copy exists) and stores the answer with its HTTP cache
// metadata when it completes on the UI thread.
//
// The task holds its source by shared pointer, so a source removed from the registry lives until
// its last task has completed. The HTTP client is made by Run and published atomically, because
// the task manager may call Cancel and IsCancelled on another thread while Run executes.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/async_task.h"
#include "net/http_cli.h"
#include "net/web_map_def.h"

namespace Tavrik {

class Image;
class WebMap;

class WebMapTask : public AsyncTask {
public:
    // The largest tile body accepted; a larger one ends the download and stores nothing. Real
    // tiles are tens of kilobytes; the cap only keeps a broken or hostile server from filling
    // memory.
    static constexpr std::size_t kMaxTileBytes = 16u << 20;
    // Connect time-out of the TLS transport, and the socket transport's time-outs (seconds).
    static constexpr std::int32_t kSecureConnectTimeoutMs = 5000;
    static constexpr std::int32_t kSendTimeoutSeconds = 30;
    static constexpr std::int32_t kReceiveTimeoutSeconds = 30;
    static constexpr std::int32_t kFirstAnswerTimeoutSeconds = 60;

    // An empty task; the creator sets key, source and tile before submitting it. A task with
    // only source and tile set is a probe for TaskManager::Cancel.
    WebMapTask() = default;
    ~WebMapTask() override;

    std::int32_t TypeId() const override;
    std::int32_t MaxRunning() const override;
    bool IsSameAs(const AsyncTask* other) const override;
    void Cancel() override;
    bool IsCancelled() const override;
    void Run() override;
    void OnComplete() override;

    std::shared_ptr<WebMap> source;
    TileKey tile;
    // A download ahead of the view (WebMap::FetchAhead): it asks nothing of a tile cached and
    // fresh, and decodes the tile it gets on the worker although no chart waits for it yet.
    bool ahead = false;

    // What the exchange left: whether the reply completed, its headers and body.
    bool done = false;
    bool oversized = false;     // the body passed kMaxTileBytes: the download was abandoned
    bool undecodable = false;   // a 200 reply whose body is no image
    HttpHeaders responseHeaders;
    std::vector<std::uint8_t> body;
    // The body decoded on the worker where a chart waits for the tile, so that the frame that
    // first draws it does not.
    std::shared_ptr<const Image> picture;

private:
    // Makes the client of the source's transport; null when the source names no service.
    std::unique_ptr<HttpCli> MakeClient() const;
    void StoreReply(HttpCli& client);

    // Tells the source once that this download ahead ended.
    void EndAhead();

    std::unique_ptr<HttpCli> client_;
    std::atomic<HttpCli*> published_{nullptr};
    bool aheadEnded_ = false;
};

// The task key of a source's downloads ahead: apart from the key of those a chart waits for,
// so that a frame waiting for its base map's tiles does not wait for them too.
constexpr std::int32_t AheadTaskKey(std::int32_t sourceId) noexcept { return -sourceId; }

// Creates the download of the source's tile, `ahead` of the view or not, and hands it to the task
// manager.
void SubmitTileTask(const std::shared_ptr<WebMap>& source, const TileKey& tile, bool ahead = false);

}  // namespace Tavrik
