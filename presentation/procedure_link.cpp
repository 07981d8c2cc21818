// The installed procedure link and its empty stand-ins.
#include "presentation/procedure_link.h"

#include <string>

namespace Tavrik {
namespace {

constinit ProcedureLink installed;

const OECFile::LineData& EmptyLineData() noexcept {
    static const OECFile::LineData empty;
    return empty;
}

const OECFile::AreaData& EmptyAreaData() noexcept {
    static const OECFile::AreaData empty;
    return empty;
}

}  // namespace

void SetProcedureLink(const ProcedureLink& link) noexcept {
    if (!(installed == link)) {
        installed = link;
    }
}

const OECFile::LineData& CurrentLineData() noexcept {
    return installed.lineData != nullptr ? *installed.lineData() : EmptyLineData();
}

const OECFile::AreaData& CurrentAreaData() noexcept {
    return installed.areaData != nullptr ? *installed.areaData() : EmptyAreaData();
}

OecPointEntry CurrentPointEntry() noexcept {
    return installed.currentPoint != nullptr ? *installed.currentPoint() : OecPointEntry{};
}

OecSoundingEntry CurrentSoundingEntry() noexcept {
    return installed.currentSounding != nullptr ? *installed.currentSounding() : OecSoundingEntry{};
}

bool FeatureVisible(std::uint8_t category, std::int32_t scaleMinimum, std::int32_t viewingGroup) {
    return installed.isFeatureVisible == nullptr || installed.isFeatureVisible(category, scaleMinimum, viewingGroup);
}

std::string FormatNumber(const char* format, double value) {
    char buffer[256];
    if (installed.formatText256 == nullptr || installed.formatText256(buffer, format, value) < 0) {
        return {};
    }
    return buffer;
}

}  // namespace Tavrik
