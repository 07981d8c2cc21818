// The exchanges the conversion service holds, by token: a drawing's bytes while it goes up, then
// the name of its converted store (kept on disk) while that comes down. Nothing stays for ever:
// the drawing's bytes go as soon as the converter has them, the whole exchange with its store
// once the last block was sent or the conversion failed, and an exchange that no request has
// used for the idle time (a client that went away) is dropped at the next request. The number of
// exchanges, the drawing bytes held by all of them and the conversions running at once are
// bounded; past any of them the service refuses (dxf_conversion_service.h says how).
//
// Not locked: the service calls it under its own lock.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <string>

namespace Tavrik::Standin {

// Conversions running at once, each a converter process that may take the address space and the
// processor time of converter_command.h: four bound what the service's conversions hold together
// to about 1.4 GB (320 MB each, and the 35 MB a converter holds of its own at its start), where
// all 32 exchanges converting at once could hold 12 GB, and still let a few imports convert side
// by side.
inline constexpr std::size_t kMaxConversionsAtOnce = 4;

struct ConversionLimits {
    // Exchanges held at once, the converted ones waiting for their download included.
    std::size_t exchanges = 32;
    // Drawing bytes held by all exchanges together: six drawings of the largest size.
    std::size_t heldBytes = std::size_t{64} << 20;
    // A live client sends its next request within seconds (its replies time out after 60 s).
    std::chrono::milliseconds idle = std::chrono::minutes(2);
    // Conversions running at once.
    std::size_t converting = kMaxConversionsAtOnce;
};

class ConversionExchanges {
public:
    struct Exchange {
        std::string fileName;
        std::string held;       // the drawing's bytes received so far
        std::string converted;  // name of the converted store, once there is one
        bool converting = false;  // the converter has its bytes; not dropped while it runs
        std::chrono::steady_clock::time_point lastUse;
    };

    enum class Added { kAdded, kPastDrawingLimit, kPastHeldLimit };

    // `storeFolder` holds the converted stores, "<token>.ode".
    ConversionExchanges(const ConversionLimits& limits, std::string storeFolder);

    // A new exchange; false when as many are held as the limit allows.
    bool Open(const std::string& token, const std::string& fileName);
    // The exchange of `token`, its use noted; null when there is none (never opened, ended, or
    // dropped for idling).
    Exchange* Find(const std::string& token);
    // Appends a chunk to the drawing unless that takes it past `maxDrawing` bytes or all drawings
    // past the limit of held bytes; nothing is added then.
    Added Add(Exchange& exchange, const std::string& chunk, std::size_t maxDrawing);
    // The drawing's bytes, handed to the converter: they are held here no more. False, with
    // nothing taken, when as many exchanges are converting as the limit allows.
    bool StartConverting(Exchange& exchange, std::string& drawing);
    // Ends the exchange and removes its store, converted or left midway, with its journal.
    void Drop(const std::string& token);
    // Drops every exchange that no request has used for the idle time, unless it is converting.
    void DropIdle();

    std::string StorePath(const std::string& token) const;
    const ConversionLimits& Limits() const noexcept { return limits_; }

private:
    const ConversionLimits limits_;
    const std::string storeFolder_;
    std::map<std::string, Exchange> exchanges_;
    std::size_t heldBytes_ = 0;
};

}  // namespace Tavrik::Standin
