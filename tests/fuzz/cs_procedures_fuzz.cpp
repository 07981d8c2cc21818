// Feeds arbitrary attribute values (texts and numbers), geometry extension records and edge
// flags to every conditional symbology procedure. Each input becomes one feature record, read
// through the cell reader like a chart cell's, and is drawn as a point, a line and an area of
// each class a procedure tells apart, with the mariner's settings the input chooses. The
// procedures must neither crash nor trip a sanitizer, whatever the values.
//
// Input: a settings byte, a length byte L and L bytes of geometry extension record, a count byte
// E and E edge flags, then attribute values separated by line feeds, in the order of kAcronyms.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/byte_buffer.h"
#include "core/reader.h"
#include "platform/resources.h"
#include "presentation/cs_soundings.h"
#include "presentation/display_settings.h"
#include "presentation/shipped_library.h"
#include "tests/support/procedure_runner.h"

namespace {

using namespace Tavrik;

constexpr const char* kAcronyms[] = {
    "DRVAL1", "DRVAL2", "VALSOU", "VALDCO", "CATLIT", "COLOUR", "ORIENT", "SECTR1", "SECTR2", "LITVIS",
    "VALNMR", "SIGGRP", "LITCHR", "SIGPER", "HEIGHT", "STATUS", "RESTRN", "CATREA", "CATOBS", "CATWRK",
    "WATLEV", "EXPSOU", "QUASOU", "TECSOU", "CONDTN", "CATSLC", "CONRAD", "TOPSHP", "SYMINS",
};
constexpr const char* kClasses[] = {"DEPARE", "DRGARE", "OBSTRN", "UWTROC", "WRECKS", "LIGHTS", "COALNE", "LNDARE"};
constexpr std::uint8_t kCodes[] = {kCsDEPARE, kCsDEPCNT, kCsLIGHTS, kCsOBSTRN, kCsQUAPOS, kCsRESARE,
                                   kCsRESTRN, kCsSLCONS, kCsSYMINS, kCsTOPMAR, kCsWRECKS};

struct Globals {
    PresentationLibrary library;
    std::string path;
    bool ready = false;

    Globals() {
        const auto bytes = FindResource("IDR_TAVRIK_DICT");
        MemReader reader(bytes);
        ready = !bytes.empty() && g_dictionary.Load(&reader) && LoadShippedPresentationLibrary(library);
        g_presentationLibrary = &library;
        InitConditionalSymbology();
        // Every input is written and read back: memory-backed files keep the runs fast.
        const std::filesystem::path folder =
            std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
        path = (folder / ("cs_procedures_fuzz_" + std::to_string(::getpid()))).string();
    }
    ~Globals() { std::remove(path.c_str()); }
};

Globals& Once() {
    static Globals globals;
    return globals;
}

void ApplySettings(std::uint8_t bits) {
    DisplaySettings& settings = g_displaySettings;
    settings.twoShades = bits & 0x01;
    settings.shallowPattern = (bits >> 1) & 0x01;
    settings.shallowDangers = (bits >> 2) & 0x01;
    settings.symbolizedBoundaries = (bits >> 3) & 0x01;
    settings.dangerNoScaleMin = (bits >> 4) & 0x01;
    settings.viewingGroups[33022] = ((bits >> 5) & 0x01) != 0;
    settings.displayCategory = static_cast<std::uint8_t>(1 + (bits >> 6) % 3);
}

// The feature record, a line block and an area block; false when the input is too short.
bool Build(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& bytes, std::int32_t& lineAt,
           std::int32_t& areaAt) {
    std::size_t at = 0;
    if (size < 2) return false;
    ApplySettings(data[at++]);
    const std::size_t extensionSize = std::min<std::size_t>(data[at], size - at - 1);
    ++at;
    const std::vector<std::uint8_t> extension(data + at, data + at + extensionSize);
    at += extensionSize;
    std::size_t edges = 0;
    if (at < size) {
        edges = std::min<std::size_t>(data[at], size - at - 1);
        ++at;
    }
    const std::vector<std::uint8_t> flags(data + at, data + at + edges);
    at += edges;

    std::vector<std::string> values;
    std::string value;
    for (; at < size; ++at) {
        if (data[at] == '\n') {
            values.push_back(value);
            value.clear();
        } else {
            value += static_cast<char>(data[at]);
        }
    }
    values.push_back(value);

    std::vector<std::uint8_t> body;
    AppendOecFeatureKey(1, body);
    const std::size_t count = std::min(values.size(), std::size(kAcronyms));
    AppendLE(body, static_cast<std::uint16_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        AppendLE(body, g_dictionary.AttributeCode(kAcronyms[i])->code);
        const std::size_t length = std::min<std::size_t>(values[i].size(), 0xFFFF);
        AppendLE(body, static_cast<std::uint16_t>(length));
        body.insert(body.end(), values[i].begin(), values[i].begin() + static_cast<std::ptrdiff_t>(length));
    }
    AppendLE(body, std::uint16_t{0});
    AppendLE(body, std::uint16_t{0});
    body.insert(body.end(), extension.begin(), extension.end());
    AppendLE(bytes, static_cast<std::int32_t>(body.size()));
    bytes.insert(bytes.end(), body.begin(), body.end());

    std::vector<OecEdgeRef> runs;
    for (std::size_t i = 0; i < flags.size(); ++i) runs.push_back({static_cast<std::int32_t>(64 + 16 * i), 16});
    lineAt = static_cast<std::int32_t>(bytes.size());
    AppendOecGeometryBlock(0, flags, runs, nullptr, bytes);
    areaAt = static_cast<std::int32_t>(bytes.size());
    const std::vector<std::int32_t> rings = {static_cast<std::int32_t>(flags.size())};
    AppendOecGeometryBlock(0, flags, runs, &rings, bytes);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Globals& globals = Once();
    if (!globals.ready) return 0;
    std::vector<std::uint8_t> bytes;
    std::int32_t lineAt = 0;
    std::int32_t areaAt = 0;
    if (!Build(data, size, bytes, lineAt, areaAt)) return 0;
    std::FILE* file = std::fopen(globals.path.c_str(), "wb");
    if (file == nullptr) return 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    std::fclose(file);
    OecStream stream;
    if (!written || !stream.Open(globals.path)) return 0;
    if (!g_currentFeature.Read(stream, 0)) return 0;
    g_lineData.Read(stream, lineAt, areaAt - lineAt);
    g_areaData.Read(stream, areaAt, static_cast<std::int32_t>(bytes.size()) - areaAt);
    g_currentPoint = OecPointEntry{0, 0, static_cast<std::uint8_t>(data[0] & 0x0F), 0};

    PresentationRule rule;
    rule.displayPriority = 4;
    rule.displayCategory = 2;
    auto text = std::make_unique<InstTX>();
    text->text = kLightDescriptionMarker;
    rule.instructions.push_back(std::move(text));
    S57Draw draw;
    for (const char* acronym : kClasses) {
        const std::int32_t classCode = g_dictionary.ClassCode(acronym);
        for (std::uint8_t primitive = 1; primitive <= 3; ++primitive) {
            for (std::uint8_t code : kCodes) {
                if (test::ProcedureName(code, primitive, classCode).empty()) continue;
                test::ProcedureOutput output;
                test::RunProcedure(code, primitive, classCode, 0, 0, rule, draw, output);
            }
        }
        draw.Reset();
    }
    std::string description;
    CsLITDSN(description);
    std::vector<std::int16_t> glyphs;
    double depth = 0;
    if (CurrentAttrReal("VALSOU", depth)) CsSNDFRM(depth, true, true, glyphs);
    if (CurrentAttrReal("VALDCO", depth)) ContourLabelGlyphs(depth, glyphs);
    g_currentSounding = OecSoundingEntry{0, 0, static_cast<std::int32_t>(size * 977), data[0], 0};
    CurrentSoundingGlyphs(data[1], glyphs);
    return 0;
}
