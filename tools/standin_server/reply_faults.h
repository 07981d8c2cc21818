// Replies of the stand-in services, with the failure modes that tests ask for in request
// headers:
//   X-Standin-Fault: truncate     the body ends one byte early and the connection is dropped
//                    bad-length   Content-Length announces one byte less than is sent
//                    drop         the connection is dropped right after the head
//                    zlib         the chart service compresses with the zlib wrapper, not gzip
//                    delay:N      the answer starts after N seconds
//                    chunked      the whole body, in chunked transfer encoding
//                    unframed     the whole body without Content-Length, ended by closing
//   X-Standin-Result: the JSON text of the "result" value of a service reply (e.g. 1.0, "0")
// The server honours these headers only when the tests started it so (connection_limits.h).
#pragma once

#include "tools/standin_server/body_source.h"

#include <httplib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Tavrik::Standin {

// Longest delay a test may ask for.
inline constexpr int kMaxDelaySeconds = 120;

// The fault named in the request, empty for none.
std::string FaultOf(const httplib::Request& request);

// True when the request carries either header above.
bool AsksForFault(const httplib::Request& request);

// Sleeps for the delay the request asks for.
void ApplyDelay(const httplib::Request& request);

// How a body without Content-Length ends: with its last chunk, or with the connection.
enum class BodyFraming { kChunked, kClose };

// Sends the whole body in pieces, framed so.
void SendWithoutLength(httplib::Response& response, std::string body, const char* contentType, BodyFraming framing);

// Sends the body, spoiled as the request asks.
void SendBody(const httplib::Request& request, httplib::Response& response, std::string body, const char* contentType);

// Sends the body piece by piece as the client takes it, spoiled as the request asks, so that
// what the server holds of it at once is a piece, not the body.
void SendBodyFrom(const httplib::Request& request, httplib::Response& response, BodySource body,
                  const char* contentType);

// A service reply: uint32 length of the JSON text, the JSON text with "result", then the records
// compressed as one gzip member (nothing when there are none).
void SendServiceReply(const httplib::Request& request, httplib::Response& response, int result,
                      const std::vector<std::uint8_t>& records);

}  // namespace Tavrik::Standin
