#include "net/web_map_task.h"

#include <cstdlib>
#include <ctime>

#include "core/task_manager.h"
#include "net/curl_http.h"
#include "net/http_cache_headers.h"
#include "net/raw_http.h"
#include "net/tile_image_check.h"
#include "net/web_map.h"

namespace Tavrik {

namespace {

// The entity tag of a reply, as ReadCacheHeaders reads it.
std::string TagOf(const HttpHeaders& headers) {
    TileRecord record;
    ReadCacheHeaders(record, &headers, 0);
    return record.tag;
}

}  // namespace

// A download ahead that was cancelled unseen ends here; one that completed, in OnComplete.
WebMapTask::~WebMapTask() { EndAhead(); }

void WebMapTask::EndAhead() {
    if (ahead && source && !aheadEnded_) {
        aheadEnded_ = true;
        source->AheadDownloadEnded();
    }
}

std::int32_t WebMapTask::TypeId() const { return kWebMapTaskType; }

std::int32_t WebMapTask::MaxRunning() const { return WebMapRegistry::kTileTaskLimit; }

bool WebMapTask::IsSameAs(const AsyncTask* other) const {
    if (other == nullptr || !source || other->TypeId() != kWebMapTaskType) {
        return false;
    }
    const auto* task = static_cast<const WebMapTask*>(other);
    return task->source == source && task->tile == tile;
}

void WebMapTask::Cancel() {
    if (HttpCli* client = published_.load()) {
        client->abort.exchange(true);
    }
}

bool WebMapTask::IsCancelled() const {
    const HttpCli* client = published_.load();
    return client == nullptr || client->abort.load();
}

std::unique_ptr<HttpCli> WebMapTask::MakeClient() const {
    const WebMapDef& def = source->def;
    if (def.domain.empty() || def.pathTemplate.empty()) {
        return nullptr;
    }
    if (def.secure) {
        auto client = std::make_unique<CurlHttp>();
        client->connectTimeoutMs = kSecureConnectTimeoutMs;
        return client;
    }
    auto client = std::make_unique<RawHttp>();
    client->sendTimeout = kSendTimeoutSeconds;
    client->receiveTimeout = kReceiveTimeoutSeconds;
    client->firstAnswerTimeout = kFirstAnswerTimeoutSeconds;
    return client;
}

void WebMapTask::Run() {
    done = false;
    if (!source) {
        return;
    }
    published_ = nullptr;
    client_ = MakeClient();
    if (!client_) {
        return;
    }
    published_ = client_.get();
    const WebMapDef& def = source->def;
    std::string path;
    if (!ExpandTilePath(def.pathTemplate, tile, path)) {
        return;
    }
    HttpCli& client = *client_;
    client.host = def.domain;
    if (!def.serverLabels.empty()) {
        // Any uniform choice spreads the load; rand is enough for that.
        client.host = def.serverLabels[static_cast<std::size_t>(std::rand()) % def.serverLabels.size()] + "." + def.domain;
    }
    client.port = def.port;
    client.secure = def.secure;
    client.requestHeaders = def.headers;
    TileRecord cached;
    if (source->LoadTile(tile, cached)) {
        if (ahead && cached.expiry >= static_cast<std::int64_t>(std::time(nullptr))) {
            return;
        }
        AddConditionalHeaders(cached, client);
    }
    if (client.requestHeaders.count("Host") == 0) {
        client.requestHeaders.emplace("Host", client.host);
    }
    client.path = path;
    client.responseHeaders = &responseHeaders;
    client.onHeaders = [this](HttpCli& answer) {
        if (answer.contentLength > 0 && static_cast<std::size_t>(answer.contentLength) > kMaxTileBytes) {
            oversized = true;
            answer.abort = true;
        }
    };
    client.onData = [this](HttpCli& answer, const std::uint8_t* data, int length) {
        if (data == nullptr || length <= 0 || oversized) {
            return;
        }
        if (body.size() + static_cast<std::size_t>(length) > kMaxTileBytes) {
            oversized = true;
            answer.abort = true;
            return;
        }
        body.insert(body.end(), data, data + length);
    };
    client.onDone = [this](HttpCli&) { done = !oversized; };
    client.Perform();
    // A body that no decoder reads would be stored, drawn as a hole and fetched again forever;
    // it is judged here, on the worker, rather than on the UI thread that stores it.
    if (done && client.status == 200 && !body.empty() && def.blankTags.count(TagOf(responseHeaders)) == 0) {
        undecodable = !IsWholeTileImage(body.data(), body.size());
        // A tile no chart waits for any more (its view moved on) is decoded by the frame that
        // draws it, if one ever does; one fetched ahead is decoded here, for the pan coming to it.
        // Opaque pictures are composed by copying their rows.
        auto decoded = std::make_shared<Image>();
        if (!undecodable && (ahead || source->AChartWaitsFor(tile)) &&
            decoded->LoadFromMemory(body.data(), body.size())) {
            decoded->ScanOpaque();
            picture = std::move(decoded);
        }
    }
}

void WebMapTask::StoreReply(HttpCli& client) {
    if (client.status == 200 && !body.empty() && !undecodable) {
        TileRecord record;
        ReadCacheHeaders(record, client);
        const bool blank = source->def.blankTags.count(record.tag) != 0;
        if (!blank) {
            record.image = std::move(body);
        }
        source->StoreTile(tile, record, !blank, blank ? nullptr : std::move(picture));
    } else if (client.status == 304) {
        TileRecord record;
        if (source->LoadTile(tile, record)) {
            std::vector<std::uint8_t> image = std::move(record.image);
            ReadCacheHeaders(record, client);
            record.image = std::move(image);
            source->StoreTile(tile, record, false);
        }
    }
}

void WebMapTask::OnComplete() {
    if (!source) {
        return;
    }
    if (ahead) {
        EndAhead();
        source->AheadDownloadDone();
    }
    if (done && client_) {
        StoreReply(*client_);
    } else if (!oversized && !ahead) {
        // No reply: the engine pump asks the charts for a new frame, which asks again.
        WebMapRegistry::Instance().changed = true;
    }
    source->ForgetPending(tile);
}

void SubmitTileTask(const std::shared_ptr<WebMap>& source, const TileKey& tile, bool ahead) {
    auto* task = new WebMapTask();
    task->key = ahead ? AheadTaskKey(source->id) : source->id;
    task->source = source;
    task->tile = tile;
    task->ahead = ahead;
    TaskManager::Instance().Submit(task);
}

}  // namespace Tavrik
