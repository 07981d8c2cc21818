// The portrayal engine's shared state as the conditional symbology procedures see it.
//
// The procedures run inside the engine's drawing pass and read what the engine prepared for the
// feature being drawn: its edge tables, its point or sounding entry, the feature display filter
// and the engine's bounded text formatter. The engine is built above this library, so it
// installs a link to them (Tavrik::LinkConditionalSymbology in the portrayal engine). Without a
// link the edge tables are empty, there is no current point or sounding, every feature passes the
// filter and no number is formatted.
#pragma once

#include <cstdint>
#include <string>

#include "store/oec_file.h"

namespace Tavrik {

struct ProcedureLink {
    // The calling thread's buffers: every thread that draws has its own.
    const OECFile::LineData* (*lineData)() = nullptr;
    const OECFile::AreaData* (*areaData)() = nullptr;
    const OecPointEntry* (*currentPoint)() = nullptr;
    const OecSoundingEntry* (*currentSounding)() = nullptr;
    bool (*isFeatureVisible)(std::uint8_t category, std::int32_t scaleMinimum, std::int32_t viewingGroup) = nullptr;
    int (*formatText256)(char (&buffer)[256], const char* format, ...) = nullptr;

    bool operator==(const ProcedureLink&) const = default;
};

// Installed by the engine before its threads call a procedure; read on every drawing thread.
// Installing the link already installed writes nothing, so draw lists made on the drawing threads
// may install it again.
void SetProcedureLink(const ProcedureLink& link) noexcept;

// The installed state, or the empty stand-ins above.
const OECFile::LineData& CurrentLineData() noexcept;
const OECFile::AreaData& CurrentAreaData() noexcept;
OecPointEntry CurrentPointEntry() noexcept;
OecSoundingEntry CurrentSoundingEntry() noexcept;
bool FeatureVisible(std::uint8_t category, std::int32_t scaleMinimum, std::int32_t viewingGroup);
// The formatted number, or an empty text when there is no formatter or it refused.
std::string FormatNumber(const char* format, double value);

}  // namespace Tavrik
