// Converts S-57 cells into chart cells (.oec) of a folder as the import does: with their updates,
// and with the portrayal rules of a stand-in chart service started for the call. The caller has
// loaded the dictionary and the presentation library the converter uses. Shared by tests and
// benchmarks that need real converted cells.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "net/raw_http.h"
#include "net/request_cipher.h"
#include "s57/chart_rule_request.h"
#include "s57/s57_reader.h"
#include "s57/to_oec.h"
#include "store/s57_dictionary.h"
#include "tests/net/standin_process.h"

namespace TavrikTest {

// Each (source cell, name) becomes <folder>/<name>.oec; a cell that fails is left out (it is
// written under another name first, so no partial file takes its place). False when the stand-in
// does not start.
inline bool ConvertCellsWithStandin(const std::vector<std::pair<std::filesystem::path, std::string>>& cells,
                                    const std::filesystem::path& folder)
{
    // Long enough for the stand-in's first reply under the sanitizers.
    constexpr int kTimeoutSeconds = 120;
    constexpr std::uint8_t kEncProduct = 1;
    Tavrik::Testing::StandinProcess standin;
    if (!standin.Started()) return false;
    Tavrik::InitRequestCipher();
    Tavrik::g_chartServiceHost = "127.0.0.1";
    Tavrik::g_chartServicePort = standin.Port();
    Tavrik::RawHttp client;
    client.sendTimeout = kTimeoutSeconds;
    client.receiveTimeout = kTimeoutSeconds;
    client.firstAnswerTimeout = kTimeoutSeconds;
    for (const auto& [source, name] : cells) {
        Tavrik::S57Reader reader(&Tavrik::g_dictionary, 0);
        Tavrik::ToOEC converter(false);
        const std::filesystem::path partial = folder / (name + ".part");
        if (reader.ReadCell(source.string(), true) &&
            converter.BuildFeatures(reader, kEncProduct, client, "workspace", "tester", 0x5EEDull) &&
            converter.WriteOEC(partial.string())) {
            std::filesystem::rename(partial, folder / (name + ".oec"));
        } else {
            std::filesystem::remove(partial);
        }
    }
    Tavrik::g_chartServicePort = Tavrik::kDefaultChartServicePort;
    return true;
}

}  // namespace TavrikTest
