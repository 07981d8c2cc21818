// What the clients of the web host and of the conversion service share: the time-outs of their
// raw HTTP client and the collection of a reply body of bounded size.
#pragma once

#include "net/raw_http.h"

#include <cstddef>
#include <string>

namespace Tavrik {

// Host, port and the "Host" header field, and the time-outs: 30 s without sending progress,
// 30 s between received pieces once the reply flows, 60 s until the reply begins.
void ConfigureServiceClient(RawHttp& client, const std::string& host, std::uint16_t port);

// Makes the client append every received piece to `body`. A reply that would pass `maxBytes`
// is abandoned with the body left empty. The body must outlive the exchange.
void CollectReplyBody(HttpCli& client, std::string& body, std::size_t maxBytes);

}  // namespace Tavrik
