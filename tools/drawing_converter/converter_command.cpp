/*
 * Turns a conversion and its limits into the text arguments of a converter process, and reads them
 * back there. The two directions agree only by position, so a change to the order or number of
 * arguments must be made in both functions and in kArguments. The wall time is not passed on: the
 * parser leaves wallSeconds as it was.
 */
#include "tools/drawing_converter/converter_command.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace Tavrik::Standin {

namespace {

constexpr int kArguments = 10;

// Seventeen significant digits give the same double back.
std::string ExactText(double value) {
    // The longest result, such as "-1.2345678901234567e-308", takes 24 characters and the
    // terminator.
    char text[32];
    std::snprintf(text, sizeof(text), "%.17g", value);
    return text;
}

bool ParseDouble(const char* text, double& value) {
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it, so an earlier failure would
    // otherwise refuse a good number. With it cleared, "1e999" is refused for its range.
    errno = 0;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && errno == 0;
}

bool ParsePositive(const char* text, long long maximum, long long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' && errno == 0 && value > 0 && value <= maximum;
}

}  // namespace

std::vector<std::string> ConverterArguments(const DrawingConversion& conversion, const ConverterLimits& limits) {
    return {conversion.drawingPath,       conversion.storePath,          conversion.layerBase,
            conversion.sourceDefinition,  conversion.targetDefinition,   ExactText(conversion.xOffset),
            ExactText(conversion.yOffset), std::to_string(limits.addressSpaceMb), std::to_string(limits.cpuSeconds),
            std::to_string(limits.storeMb)};
}

bool ParseConverterArguments(int argc, const char* const* argv, DrawingConversion& conversion,
                             ConverterLimits& limits) {
    // argv[0] is the program's name, so a full command line has argc 11.
    if (argc != kArguments + 1) return false;
    conversion.drawingPath = argv[1];
    conversion.storePath = argv[2];
    conversion.layerBase = argv[3];
    conversion.sourceDefinition = argv[4];
    conversion.targetDefinition = argv[5];
    long long addressSpaceMb = 0;
    long long cpuSeconds = 0;
    long long storeMb = 0;
    // The limits are read into locals and stored only once every number has passed, so a refused
    // command line leaves `limits` unchanged, though `conversion` may be partly filled. The maxima
    // also make the casts below lossless.
    if (!ParseDouble(argv[6], conversion.xOffset) || !ParseDouble(argv[7], conversion.yOffset) ||
        !ParsePositive(argv[8], static_cast<long long>(kConverterMaxAddressSpaceMb), addressSpaceMb) ||
        !ParsePositive(argv[9], kConverterMaxCpuSeconds, cpuSeconds) ||
        !ParsePositive(argv[10], static_cast<long long>(kConverterMaxStoreMb), storeMb))
        return false;
    limits.addressSpaceMb = static_cast<std::uint64_t>(addressSpaceMb);
    limits.cpuSeconds = static_cast<int>(cpuSeconds);
    limits.storeMb = static_cast<std::uint64_t>(storeMb);
    return true;
}

}  // namespace Tavrik::Standin
