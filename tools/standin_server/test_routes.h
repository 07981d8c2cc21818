// Routes with which the tests of the HTTP clients and of the request encoding exercise the
// transports against a real server:
//   GET|HEAD /test/bytes?size=N[&chunked=1]  N bytes (byte i is i mod 251), length-delimited or chunked
//   GET /test/peer                           the client's port, telling one connection from another
//   GET /test/close                          a short answer, then the server closes the connection
//   GET /test/status?code=N                  that status without a body
//   GET /test/repeated                       two "X-Repeated" headers
//   ANY /test/echo                           the request head as JSON: method, headers, body size
//   POST /test/reply                         deciphers the request field and answers its member
//                                            "reply" (a text) as the body
// Every route honours the failure modes of reply_faults.h.
#pragma once

#include <httplib.h>

namespace Tavrik::Standin {

// Largest body /test/bytes sends.
inline constexpr std::size_t kMaxTestBytes = std::size_t{64} << 20;

void AddTestRoutes(httplib::Server& server);

}  // namespace Tavrik::Standin
