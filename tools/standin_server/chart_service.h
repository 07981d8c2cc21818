// The stand-in's chart service ("/chart/2"): for every feature of a request it chooses the S-52
// look-up entries and answers them as presentation rules in their stored form, with the rule
// positions of each feature in the order sent.
#pragma once

#include "s57/chart_rule_request_format.h"
#include "tools/standin_server/s52_lookup_table.h"
#include "store/s57_dictionary.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Tavrik {
class PresentationLibrary;
}

namespace Tavrik::Standin {

// The service's own result codes beside 0 (success).
enum ChartServiceResult : int {
    kChartServiceOk = 0,
    kChartServiceBadHeader = 2,    // the encoded JSON header is missing or malformed
    kChartServiceBadPayload = 5,   // the compressed payload does not inflate or parse
    kChartServiceUnavailable = 6,  // the service has no look-up tables or library
};

class ChartService {
public:
    // Turns every look-up entry into its rule once; the library resolves the instruction names.
    // Instructions that name something the library lacks are left out of the rule; points pass
    // over entries whose symbol the library lacks, and a feature whose entry is left with nothing
    // to draw takes the table's fallback.
    ChartService(const LookupTables& tables, const S57Dictionary& dictionary, PresentationLibrary& library);

    // The reply records for a payload: the rules used, then the positions per feature.
    std::vector<std::uint8_t> BuildRecords(const RulePayload& payload) const;

    // The whole exchange: the request body in, the result and the records out.
    int Answer(const std::string& body, std::vector<std::uint8_t>& records) const;

private:
    // The entry for a feature, passing over the entries `usable` refuses where the class has
    // another that matches.
    const LookupEntry* Choose(LookupTableKind table, const std::string& objectClass, const FeatureAttributes& attributes,
                              const LookupTables::EntryUsable& usable) const;

    const LookupTables& tables_;
    const S57Dictionary& dictionary_;
    std::unordered_map<int, ServiceRule> rules_;  // by look-up entry id
    std::unordered_set<int> lackingSymbol_;       // entries with a symbol the library lacks
    std::unordered_set<int> drawingNothing_;      // entries naming only what the library lacks
};

}  // namespace Tavrik::Standin
