// The chart-service rule request: the class codes and attributes of every feature of a cell go
// to the chart service in one request, and the reply gives a table of presentation rules and,
// per feature in the order sent, the positions of its rules in that table (records in
// chart_rule_request_format.h).
#pragma once

#include "net/http_cli.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Tavrik {

// Where the chart service listens: program-wide settings, loopback by default.
extern std::string g_chartServiceHost;
extern std::uint16_t g_chartServicePort;

inline constexpr std::uint16_t kDefaultChartServicePort = 8089;
inline constexpr char kChartRulePath[] = "/chart/2";

enum ChartRuleResult : std::int32_t {
    kRulesSucceeded = 0,
    kRulesPreconditionFailed = 3,  // nothing was sent
    kRulesExchangeFailed = 13,     // the exchange failed or the reply was unusable
};

// User names are 3 to 32 UTF-8 characters.
inline constexpr unsigned kMinUserNameCharacters = 3;
inline constexpr unsigned kMaxUserNameCharacters = 32;

struct ChartRuleRequest {
    // Sends the payload (see chart_rule_request_format.h) on the client, whose time-outs the
    // caller has set, and fills `out` with the inflated reply records. Returns 0 on success, 3
    // when a precondition failed, 13 when the exchange failed or the reply was unusable, or the
    // service's own "result".
    static std::int32_t RequestRules(HttpCli& client, const std::string& workspaceName, const std::string& userName,
                                     std::uint64_t passwordHash, const std::uint8_t* payload, std::size_t length,
                                     std::vector<std::uint8_t>* out);

    // The client's completion: checks status and length, splits the JSON text from the
    // compressed records, inflates them into `out` and takes "result" from the JSON.
    static void OnRulesReply(const std::vector<std::uint8_t>& reply, std::int32_t& result,
                             std::vector<std::uint8_t>& out, const HttpCli& client);
};

}  // namespace Tavrik
