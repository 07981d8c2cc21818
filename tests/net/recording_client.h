// A client of either transport that records what its callbacks saw: "H<status>" for the
// headers callback, "D" for done, "F" for failure, and the body pieces in order.
#pragma once

#include "net/http_cli.h"

#include <cstdint>
#include <string>

namespace Tavrik::Testing {

template <typename Transport>
struct RecordingClient : Transport {
    explicit RecordingClient(std::uint16_t serverPort, const std::string& target = "/") {
        this->port = serverPort;
        this->path = target;
        this->onHeaders = [this](HttpCli& client) { events += "H" + std::to_string(client.status); };
        this->onData = [this](HttpCli&, const std::uint8_t* data, int size) {
            received.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
        };
        this->onFailure = [this](HttpCli&) { events += "F"; };
        this->onDone = [this](HttpCli&) { events += "D"; };
    }
    std::string events;
    std::string received;
};

}  // namespace Tavrik::Testing
