/*
 * Turns the tile options of the command line into fault rules, tells callers which rules fit a
 * tile, and keeps the count and the log of tile requests. Accept fills the rules, the maximum age
 * and the delay without taking the mutex, and they are read without it too, so the options must be
 * taken in before requests are answered on other threads. The mutex guards active_ and log_, which
 * change while requests run.
 */
#include "tools/standin_server/tile_faults.h"

#include <cstdio>

#include <nlohmann/json.hpp>

namespace Tavrik::Standin {

namespace {

const std::set<std::string> kKinds = {"expires-only", "404", "500", "empty", "corrupt",
                                      "blank", "chunked", "trickle", "close-idle"};

// The whole text must be a number: strtoll stops at the x of "12x", so *end is not the terminator
// and the value is refused. A number too large for long long comes back as its maximum, which is
// above both limits used here. out is written even on failure, so Accept passes a local.
bool ParseNumber(const std::string& text, long long limit, long long& out) {
    char* end = nullptr;
    out = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && end != nullptr && *end == '\0' && out >= 0 && out <= limit;
}

}  // namespace

bool TileFaults::Accept(const std::string& name, const std::string& value) {
    long long number = 0;
    if (name == "--tile-max-age") {
        if (!ParseNumber(value, 1LL << 40, number)) return false;
        maxAge_ = number;
        return true;
    }
    if (name == "--tile-delay-ms") {
        if (!ParseNumber(value, kMaxTileDelayMs, number)) return false;
        delayMs_ = static_cast<int>(number);
        return true;
    }
    if (name != "--tile-fault") return false;
    Fault fault;
    const std::size_t colon = value.find(':');
    fault.kind = value.substr(0, colon);
    if (kKinds.count(fault.kind) == 0) return false;
    if (colon != std::string::npos) {
        TileAddress tile;
        unsigned zoom = 0;
        char tail = 0;
        // The trailing %c catches surplus text: "3/5/2" converts three fields and passes, "3/5/2a"
        // converts four and "3/5" two, and both are refused.
        if (std::sscanf(value.c_str() + colon + 1, "%u/%u/%u%c", &zoom, &tile.x, &tile.y, &tail) != 3) return false;
        tile.zoom = static_cast<int>(zoom);
        fault.tile = tile;
    }
    faults_.push_back(fault);
    return true;
}

std::set<std::string> TileFaults::For(const TileAddress& tile) const {
    std::set<std::string> kinds;
    for (const Fault& fault : faults_) {
        if (!fault.tile || *fault.tile == tile) kinds.insert(fault.kind);
    }
    return kinds;
}

bool TileFaults::HasGlobal(const std::string& kind) const {
    for (const Fault& fault : faults_) {
        if (!fault.tile && fault.kind == kind) return true;
    }
    return false;
}

int TileFaults::Begin() {
    std::lock_guard lock(mutex_);
    return ++active_;
}

void TileFaults::End() {
    std::lock_guard lock(mutex_);
    --active_;
}

void TileFaults::Log(TileLogEntry entry) {
    std::lock_guard lock(mutex_);
    log_.push_back(std::move(entry));
}

std::string TileFaults::LogJson() const {
    nlohmann::json log = nlohmann::json::array();
    std::lock_guard lock(mutex_);
    for (const TileLogEntry& entry : log_) {
        log.push_back({{"path", entry.path},
                       {"z", entry.tile.zoom},
                       {"x", entry.tile.x},
                       {"y", entry.tile.y},
                       {"conditional", entry.conditional},
                       {"status", entry.status},
                       {"active", entry.active}});
    }
    return log.dump();
}

}  // namespace Tavrik::Standin
