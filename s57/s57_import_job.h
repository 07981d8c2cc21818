// The work of importing one decoded S-57 cell: convert it (with the chart service's portrayal
// rules), write it as "<name>.oec" into the data folder and register it in the chart catalogue.
// Run it through UpdateAndRedrawAll, so that the render thread stands between frames while the
// catalogue and the cell files change.
#pragma once

#include <cstdint>
#include <string>

#include "cloud/restore_advice.h"

class WorkspaceSession;

namespace Tavrik {

class S57Reader;

// Product specification bytes of the rule request: ENC, and the Yangtze inland ENC (CJ-57).
inline constexpr std::uint8_t kProductEnc = 1;
inline constexpr std::uint8_t kProductInlandEnc = 8;

// Time-outs in seconds of the rule request: sending, between reply pieces, until the first reply.
inline constexpr std::int32_t kRuleRequestSendTimeout = 30;
inline constexpr std::int32_t kRuleRequestReceiveTimeout = 30;
inline constexpr std::int32_t kRuleRequestFirstAnswerTimeout = 60;

// A plain value built per cell; nothing is owned. The reader and the session outlive Run.
struct S57ImportJob {
    WorkspaceSession* session = nullptr;
    std::string cellName;                 // UTF-8, the base cell's file name without extension
    const S57Reader* reader = nullptr;    // the decoded cell, its updates merged
    std::uint8_t productSpec = kProductEnc;
    bool sphere = false;                  // spherical Mercator
    std::string* resultText = nullptr;    // UTF-8 failure message; left empty on success

    // Converts, writes and registers the cell. The cell file and the catalogue are each marked
    // changed in the workspace before they are written, and nothing is written when the marking
    // is refused. The cell is written to a temporary file and renamed into place, so a failed
    // conversion or write leaves a cell imported earlier as it was.
    void Run() const;
};

}  // namespace Tavrik
