/*
 * Keeps one queue of faults per request path, where each entry stands for one coming request. The
 * POST handler fills a queue, Take pops one entry per call, and the GET handler reports how many
 * are left. WithFault puts a taken fault into a request header, and FaultValue splits a fault that
 * carries a value. The queues are touched only under mutex_, as the HTTP library runs handlers on
 * several threads.
 */
#include "tools/standin_server/armed_faults.h"

#include "tools/standin_server/reply_faults.h"

#include <algorithm>
#include <cstdlib>

namespace Tavrik::Standin {

namespace {

// More would only let a mistyped test hang the server's memory.
constexpr int kMaxArmedRequests = 1000;

int CountParam(const httplib::Request& request, const char* name, int fallback) {
    if (!request.has_param(name)) return fallback;
    // Text that is not a number counts as 0, not as the fallback, which serves only an absent
    // parameter.
    return std::clamp(std::atoi(request.get_param_value(name).c_str()), 0, kMaxArmedRequests);
}

}  // namespace

std::string ArmedFaults::Take(const std::string& path) {
    std::lock_guard lock(mutex_);
    const auto it = pending_.find(path);
    if (it == pending_.end() || it->second.empty()) return {};
    std::string fault = std::move(it->second.front());
    it->second.pop_front();
    return fault;
}

void ArmedFaults::AddRoute(httplib::Server& server) {
    server.Post("/test/arm-fault", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string path = request.get_param_value("path");
        const std::string fault = request.get_param_value("fault");
        if (path.empty() || fault.empty()) {
            response.status = 400;
            return;
        }
        const int after = CountParam(request, "after", 0);
        const int times = CountParam(request, "times", 1);
        std::lock_guard lock(mutex_);
        auto& queue = pending_[path];
        // Arming replaces what was still queued for the path. With after=2 and times=1 the queue
        // is two empty texts and the fault, so the third Take returns it.
        queue.assign(static_cast<std::size_t>(after), std::string());
        queue.insert(queue.end(), static_cast<std::size_t>(times), fault);
        response.set_content("armed", "text/plain");
    });
    server.Get("/test/arm-fault", [this](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex_);
        const auto it = pending_.find(request.get_param_value("path"));
        response.set_content(std::to_string(it == pending_.end() ? 0 : it->second.size()), "text/plain");
    });
}

httplib::Request WithFault(const httplib::Request& request, const std::string& fault) {
    httplib::Request faulted = request;
    if (!fault.empty() && FaultOf(request).empty()) faulted.set_header("X-Standin-Fault", fault);
    return faulted;
}

bool FaultValue(const std::string& fault, const std::string& name, std::string& value) {
    // The colon must follow the name directly: "delay:50" gives "50" for "delay", while
    // "delayed:50" does not match.
    if (fault.size() <= name.size() || fault.compare(0, name.size(), name) != 0 || fault[name.size()] != ':') return false;
    value = fault.substr(name.size() + 1);
    return true;
}

}  // namespace Tavrik::Standin
