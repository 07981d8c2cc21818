// What the whole-process conversion programs of this folder share: the import's product and code
// page, and the rule service's client as the import sets it up.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "net/raw_http.h"
#include "s57/chart_rule_request.h"

namespace Tavrik::Bench {

inline constexpr uint8_t kEncProduct = 1;
inline constexpr int32_t kImportCodePage = 0;
// Generous, so that a loaded machine never turns a slow run into a failed one.
inline constexpr int32_t kRequestTimeoutSeconds = 120;

// Points the chart service at the stand-in on 127.0.0.1:`port` and sets the client's time-outs.
inline void SetUpRuleClient(RawHttp& client, const char* port) {
  g_chartServiceHost = "127.0.0.1";
  g_chartServicePort = static_cast<uint16_t>(std::atoi(port));
  client.sendTimeout = kRequestTimeoutSeconds;
  client.receiveTimeout = kRequestTimeoutSeconds;
  client.firstAnswerTimeout = kRequestTimeoutSeconds;
}

// Prints why `program` stopped and returns its exit status.
inline int Fail(const char* program, const char* why) {
  std::fprintf(stderr, "%s: %s\n", program, why);
  return 1;
}

}  // namespace Tavrik::Bench
