// A loopback HTTP server between the conversion client and the stand-in: every request is passed
// on and answered with the stand-in's reply, and kept as the client sent it with the body and the
// status field of that reply, so that a test sees what went over the wire (the header fields of
// each chunk and block request, their bodies and the blocks that came back). A test may also act
// on the service just before a request reaches it.
#pragma once

#include "net/connection_pool.h"

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Tavrik::test {

class RecordingProxy {
public:
    struct Request {
        std::string path;
        httplib::Headers headers;
        std::string body;
        std::string replyBody;
        std::string replyStatus;  // the reply's "status" header field, empty without one

        // The header field's value; `present` tells an empty value from a missing field.
        std::string Header(const char* name, bool* present = nullptr) const {
            const auto found = headers.find(name);
            if (present != nullptr) *present = found != headers.end();
            return found != headers.end() ? found->second : std::string();
        }
    };

    explicit RecordingProxy(int upstreamPort) : upstream_("127.0.0.1", upstreamPort) {
        // The service answers a drawing's last chunk once it has converted the drawing, which
        // under the sanitizers on a loaded machine takes longer than the HTTP library's default
        // 5 s; the program itself waits up to a minute for that answer.
        upstream_.set_read_timeout(std::chrono::seconds(60));
        const auto pass = [this](const httplib::Request& request, httplib::Response& response) {
            httplib::Headers fields;
            for (const char* name : kRequestFields)
                if (request.has_header(name)) fields.emplace(name, request.get_header_value(name));
            if (beforePassing) beforePassing(request);
            const httplib::Result reply = upstream_.Post(request.path, fields, request.body, "application/octet-stream");
            {
                std::lock_guard lock(mutex_);
                requests_.push_back({request.path, request.headers, request.body, reply ? reply->body : "",
                                     reply ? reply->get_header_value("status") : ""});
            }
            if (!reply) {
                response.status = 502;
                return;
            }
            response.status = reply->status;
            for (const char* name : {"status", "file"})
                if (reply->has_header(name)) response.set_header(name, reply->get_header_value(name));
            response.set_content(reply->body, reply->get_header_value("Content-Type").c_str());
        };
        server_.Post("/files/upload", pass);
        server_.Post("/files/download", pass);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (port_ > 0 && !server_.is_running()) std::this_thread::yield();
    }
    ~RecordingProxy() {
        // The program's client keeps its connections for reuse, and the server ends only once
        // each has been idle for its keep-alive time (5 s): closed, they let it end at once.
        ConnectionPool::Instance().SweepAt(std::numeric_limits<std::int64_t>::max());
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    RecordingProxy(const RecordingProxy&) = delete;
    RecordingProxy& operator=(const RecordingProxy&) = delete;

    int Port() const noexcept { return port_; }

    // Called on the proxy's thread with each request before it is passed on; set it before the
    // exchange starts.
    std::function<void(const httplib::Request&)> beforePassing;

    // The requests to `path`, in the order they came.
    std::vector<Request> Requests(const std::string& path) {
        std::lock_guard lock(mutex_);
        std::vector<Request> found;
        for (const Request& request : requests_)
            if (request.path == path) found.push_back(request);
        return found;
    }

private:
    // The header fields of the conversion protocol, passed on as they came.
    static constexpr const char* kRequestFields[] = {"file", "fileToken", "status", "pos",
                                                     "srcPrj", "destPrj", "xOffset", "yOffset"};

    httplib::Client upstream_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
    std::mutex mutex_;
    std::vector<Request> requests_;
};

}  // namespace Tavrik::test
