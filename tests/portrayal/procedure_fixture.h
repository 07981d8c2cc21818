// What the tests of the conditional symbology procedures share: the shipped presentation library
// and dictionary installed as the program's globals with the procedures' table built from them;
// a current feature made from attribute texts and a geometry extension, with its edge tables,
// read through the cell reader from a small file; and instruction lists written as text with
// the library's names, so that expectations read like S-52 instructions.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/byte_buffer.h"
#include "core/reader.h"
#include "platform/resources.h"
#include "portrayal/draw_lists/draw_buffers.h"
#include "portrayal/draw_lists/s57_draw.h"
#include "presentation/conditional_symbology.h"
#include "presentation/display_settings.h"
#include "presentation/library_refs.h"
#include "presentation/presentation_library.h"
#include "presentation/shipped_library.h"
#include "store/geom_ext.h"
#include "store/oec_file.h"
#include "store/oec_layout.h"
#include "store/s57_dictionary.h"
#include "tests/support/temp_folder.h"

namespace Tavrik::testing {

using AttributeTexts = std::vector<std::pair<std::string, std::string>>;

// The shipped library and dictionary as g_presentationLibrary and g_dictionary, and the
// procedures' table, for the life of the object. The display settings are put back as found.
class ShippedPresentation {
public:
    ShippedPresentation() {
        dictionaryLoadedHere_ = g_dictionary.Classes().empty();
        if (dictionaryLoadedHere_) {
            const auto bytes = FindResource("IDR_TAVRIK_DICT");
            MemReader reader(bytes);
            ready_ = !bytes.empty() && g_dictionary.Load(&reader);
        } else {
            ready_ = true;
        }
        ready_ = LoadShippedPresentationLibrary(library_, std::string(TAVRIK_BINARY_DIR) + "/tavrik.pslb") && ready_;
        previous_ = g_presentationLibrary;
        g_presentationLibrary = &library_;
        InitConditionalSymbology();
        saved_ = Snapshot();
    }
    ~ShippedPresentation() {
        Restore(saved_);
        g_presentationLibrary = previous_;
        InitConditionalSymbology();
        if (dictionaryLoadedHere_) g_dictionary.Clear();
    }
    ShippedPresentation(const ShippedPresentation&) = delete;
    ShippedPresentation& operator=(const ShippedPresentation&) = delete;

    bool Ready() const noexcept { return ready_; }

private:
    struct Settings {
        std::uint8_t twoShades, shallowPattern, shallowDangers, symbolizedBoundaries, dangerNoScaleMin, displayCategory;
        double safetyDepth, shallowContour, safetyContour, deepContour;
        std::map<std::int32_t, bool> viewingGroups;
    };
    static Settings Snapshot() {
        const DisplaySettings& s = g_displaySettings;
        return {s.twoShades, s.shallowPattern, s.shallowDangers, s.symbolizedBoundaries, s.dangerNoScaleMin,
                s.displayCategory, s.safetyDepth, s.shallowContour, s.safetyContour, s.deepContour, s.viewingGroups};
    }
    static void Restore(const Settings& saved) {
        DisplaySettings& s = g_displaySettings;
        s.twoShades = saved.twoShades;
        s.shallowPattern = saved.shallowPattern;
        s.shallowDangers = saved.shallowDangers;
        s.symbolizedBoundaries = saved.symbolizedBoundaries;
        s.dangerNoScaleMin = saved.dangerNoScaleMin;
        s.displayCategory = saved.displayCategory;
        s.safetyDepth = saved.safetyDepth;
        s.shallowContour = saved.shallowContour;
        s.safetyContour = saved.safetyContour;
        s.deepContour = saved.deepContour;
        s.viewingGroups = saved.viewingGroups;
    }

    PresentationLibrary library_;
    PresentationLibrary* previous_ = nullptr;
    bool dictionaryLoadedHere_ = false;
    bool ready_ = false;
    Settings saved_;
};

// Edge run offsets of the made edge tables: edge i starts at kFirstRun + i * kRunStep.
inline constexpr std::int32_t kFirstRun = 1000;
inline constexpr std::int32_t kRunStep = 100;

// Makes g_currentFeature, g_lineData and g_areaData from hand-made bytes, read back through the
// cell reader.
class CurrentFeatureMaker {
public:
    // Attributes by acronym (an unknown acronym fails the test), an optional geometry extension,
    // and the flags bytes of the line and area edges (one edge per byte).
    void Make(const AttributeTexts& attributes, const GeomExtRecord* extension = nullptr,
              const std::vector<std::uint8_t>& lineFlags = {}, const std::vector<std::uint8_t>& areaFlags = {}) {
        std::vector<std::uint8_t> body;
        AppendOecFeatureKey(0x0102030405060708ull, body);
        AppendLE(body, static_cast<std::uint16_t>(attributes.size()));
        for (const auto& [acronym, value] : attributes) {
            const S57AttrDef* attribute = g_dictionary.AttributeCode(acronym);
            ASSERT_NE(attribute, nullptr) << acronym;
            AppendLE(body, attribute->code);
            AppendLE(body, static_cast<std::uint16_t>(value.size()));
            body.insert(body.end(), value.begin(), value.end());
        }
        AppendLE(body, std::uint16_t{0});
        AppendLE(body, std::uint16_t{0});
        if (extension != nullptr) extension->AppendTo(body);

        std::vector<std::uint8_t> bytes;
        AppendLE(bytes, static_cast<std::int32_t>(body.size()));
        bytes.insert(bytes.end(), body.begin(), body.end());
        const auto lineAt = static_cast<std::int32_t>(bytes.size());
        AppendOecGeometryBlock(0, lineFlags, Runs(lineFlags.size()), nullptr, bytes);
        const auto areaAt = static_cast<std::int32_t>(bytes.size());
        const std::vector<std::int32_t> rings = {static_cast<std::int32_t>(areaFlags.size())};
        AppendOecGeometryBlock(0, areaFlags, Runs(areaFlags.size()), &rings, bytes);
        const auto end = static_cast<std::int32_t>(bytes.size());

        const std::string path = (folder_.Path() / "feature.bin").string();
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        std::fclose(file);
        OecStream stream;
        ASSERT_TRUE(stream.Open(path));
        ASSERT_TRUE(g_currentFeature.Read(stream, 0));
        ASSERT_TRUE(g_lineData.Read(stream, lineAt, areaAt - lineAt));
        ASSERT_TRUE(g_areaData.Read(stream, areaAt, end - areaAt));
    }

private:
    static std::vector<OecEdgeRef> Runs(std::size_t count) {
        std::vector<OecEdgeRef> runs;
        for (std::size_t i = 0; i < count; ++i) runs.push_back({kFirstRun + static_cast<std::int32_t>(i) * kRunStep, 16});
        return runs;
    }

    Tavrik::test::TempFolder folder_;
};

// The name of a reference, or "?" with the index for one the library does not hold.
inline std::string NameOf(LibraryTable table, std::int16_t index) {
    const std::string* name = ItemNameAt(g_presentationLibrary, table, index);
    return name != nullptr ? *name : "?" + std::to_string(index);
}
inline std::string ColourName(std::int16_t index) {
    const std::string* name = ColorNameAt(g_presentationLibrary, index);
    return name != nullptr ? *name : "?" + std::to_string(index);
}

inline std::string Glyphs(const std::vector<std::int16_t>& glyphs) {
    std::string text;
    for (std::int16_t glyph : glyphs) text += (text.empty() ? "" : ",") + NameOf(LibraryTable::kSymbols, glyph);
    return text;
}

// One instruction as S-52-like text, e.g. "LS(DASH,2,CHMGD)", "SYD(LIGHTS13,45)".
inline std::string Describe(const InstBS& instruction) {
    static const char* const kDashes[] = {"SOLD", "DASH", "DOTT"};
    switch (instruction.type) {
        case kInstSY: return "SY(" + NameOf(LibraryTable::kSymbols, static_cast<const InstSY&>(instruction).symbol) + ")";
        case kInstSYA: {
            const auto& s = static_cast<const InstSYA&>(instruction);
            return "SYA(" + NameOf(LibraryTable::kSymbols, s.symbol) + "," + s.attribute + ")";
        }
        case kInstSYD: {
            const auto& s = static_cast<const InstSYD&>(instruction);
            return "SYD(" + NameOf(LibraryTable::kSymbols, s.symbol) + "," + std::to_string(static_cast<int>(s.rotation)) + ")";
        }
        case kInstSYS: return "SYS(" + Glyphs(static_cast<const InstSYS&>(instruction).symbols) + ")";
        case kInstLS: {
            const auto& l = static_cast<const InstLS&>(instruction);
            return std::string("LS(") + (l.dash < 3 ? kDashes[l.dash] : "?") + "," + std::to_string(l.width) + "," +
                   ColourName(l.color) + ")";
        }
        case kInstLC: return "LC(" + NameOf(LibraryTable::kLinestyles, static_cast<const InstLC&>(instruction).linestyle) + ")";
        case kInstAC: return "AC(" + ColourName(static_cast<const InstAC&>(instruction).color) + ")";
        case kInstAP: return "AP(" + NameOf(LibraryTable::kPatterns, static_cast<const InstAP&>(instruction).pattern) + ")";
        case kInstTX: return "TX(" + static_cast<const InstTX&>(instruction).text + ")";
        case kInstTE: return "TE(" + static_cast<const InstTE&>(instruction).text + ")";
        case kInstDIR: {
            const auto& d = static_cast<const InstDIR&>(instruction);
            return "DIR(" + std::to_string(static_cast<int>(d.length)) + "," + std::to_string(static_cast<int>(d.orientation)) + ")";
        }
        case kInstSEC: {
            const auto& s = static_cast<const InstSEC&>(instruction);
            char text[96];
            std::snprintf(text, sizeof text, "SEC(%g,%g,%g,%d,%s)", s.length, s.bearing1, s.bearing2, s.arcRadius,
                          ColourName(s.color).c_str());
            return text;
        }
        case kInstCS: return "CS(" + std::to_string(static_cast<const InstCS&>(instruction).procedure) + ")";
        default: return "kind" + std::to_string(instruction.type);
    }
}

inline std::string Describe(const InstList& list) {
    std::string text;
    for (const auto& instruction : list) text += (text.empty() ? "" : ";") + Describe(*instruction);
    return text;
}

// The edges a draw list holds, as "run offset:description" in offset order.
inline std::string DescribeEdges(const S57Draw& draw) {
    std::string text;
    for (const auto& [offset, edge] : draw.Edges()) {
        text += (text.empty() ? "" : " ") + std::to_string((offset - kFirstRun) / kRunStep) + ":" +
                (edge.instructions != nullptr ? Describe(*edge.instructions) : "null");
    }
    return text;
}

// Base of the procedure tests: skips without the built library and dictionary.
class ProcedureTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!shipped_.Ready()) GTEST_SKIP() << "the shipped presentation library or dictionary was not built";
    }
    void Feature(const AttributeTexts& attributes, const GeomExtRecord* extension = nullptr,
                 const std::vector<std::uint8_t>& lineFlags = {}, const std::vector<std::uint8_t>& areaFlags = {}) {
        maker_.Make(attributes, extension, lineFlags, areaFlags);
    }

    ShippedPresentation shipped_;
    CurrentFeatureMaker maker_;
    S57Draw draw_;
};

}  // namespace Tavrik::testing
