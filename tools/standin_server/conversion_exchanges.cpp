#include "tools/standin_server/conversion_exchanges.h"

#include "core/file_system.h"

#include <utility>

namespace Tavrik::Standin {

ConversionExchanges::ConversionExchanges(const ConversionLimits& limits, std::string storeFolder)
    : limits_(limits), storeFolder_(std::move(storeFolder)) {}

std::string ConversionExchanges::StorePath(const std::string& token) const {
    return storeFolder_ + token + ".ode";
}

bool ConversionExchanges::Open(const std::string& token, const std::string& fileName) {
    if (exchanges_.size() >= limits_.exchanges) return false;
    Exchange& exchange = exchanges_[token];
    exchange.fileName = fileName;
    exchange.lastUse = std::chrono::steady_clock::now();
    return true;
}

ConversionExchanges::Exchange* ConversionExchanges::Find(const std::string& token) {
    const auto it = exchanges_.find(token);
    if (it == exchanges_.end()) return nullptr;
    it->second.lastUse = std::chrono::steady_clock::now();
    return &it->second;
}

ConversionExchanges::Added ConversionExchanges::Add(Exchange& exchange, const std::string& chunk,
                                                    std::size_t maxDrawing) {
    if (exchange.held.size() + chunk.size() > maxDrawing) return Added::kPastDrawingLimit;
    if (heldBytes_ + chunk.size() > limits_.heldBytes) return Added::kPastHeldLimit;
    exchange.held += chunk;
    heldBytes_ += chunk.size();
    return Added::kAdded;
}

bool ConversionExchanges::StartConverting(Exchange& exchange, std::string& drawing) {
    std::size_t converting = 0;
    for (const auto& [token, other] : exchanges_) converting += other.converting ? 1 : 0;
    if (converting >= limits_.converting) return false;
    exchange.converting = true;
    heldBytes_ -= exchange.held.size();
    drawing = std::exchange(exchange.held, std::string());
    return true;
}

void ConversionExchanges::Drop(const std::string& token) {
    const auto it = exchanges_.find(token);
    if (it == exchanges_.end()) return;
    heldBytes_ -= it->second.held.size();
    exchanges_.erase(it);
    // A converter ended midway (past a limit) may leave its store's journal beside it.
    const std::string store = StorePath(token);
    RemoveFile(store);
    RemoveFile(store + "-journal");
}

void ConversionExchanges::DropIdle() {
    const auto now = std::chrono::steady_clock::now();
    for (auto it = exchanges_.begin(); it != exchanges_.end();) {
        const std::string token = it->first;
        const bool idle = !it->second.converting && now - it->second.lastUse >= limits_.idle;
        ++it;
        if (idle) Drop(token);
    }
}

}  // namespace Tavrik::Standin
