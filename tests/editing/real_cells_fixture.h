// Real cells for the identify and snapping tests: US4MD81M with its updates and three ECDIS
// Chart 1 cells (the band-4 overview and two band-5 cells inside it), converted once per test
// program into the data folder of a workspace session of the test's own, and catalogued in a
// chart library over that folder. GDAL's ogrinfo gives the reference reading of the source cells.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cloud/workspace_session.h"
#include "editing/identify_search.h"
#include "editing/vertex_snap_index.h"
#include "store/chart_library.h"
#include "store/hidden_object_table.h"
#include "store/oec_cell_store.h"
#include "store/oec_file.h"
#include "store/s57_dictionary.h"
#include "store/sqlite_base.h"
#include "tests/s57/converted_cells.h"
#include "tests/s57/s57_test_data.h"
#include "tests/s57/to_oec_support.h"

namespace TavrikTest {

inline constexpr double kRealCellsSnapTolerance = 400;

inline const char* const kEditingCells[] = {"US4MD81M", "AA4C1XMS", "AA5C1AB1", "AA5C1CDE"};

inline std::filesystem::path EditingCellSource(const std::string& name)
{
    return name == "US4MD81M" ? NoaaCell() : SharedS57("ecdis_chart1/ENC_ROOT/" + name + ".000");
}

// What ogrinfo lists of one feature: its layer (class acronym) and its fields as printed.
struct OgrFeature {
    std::string layer;
    std::map<std::string, std::string> fields;
};

// The features that ogrinfo lists inside a longitude/latitude box (of one layer, or of all when
// `layer` is empty), by identity; empty when ogrinfo is not installed or the cell does not open.
inline std::map<Tavrik::FeatureKey, OgrFeature> OgrFeaturesInBox(const std::filesystem::path& cell, double west,
                                                                 double south, double east, double north,
                                                                 const std::string& layer = {})
{
    char command[1024];
    std::snprintf(command, sizeof command,
                  "ogrinfo -ro -q %s -geom=NO -oo UPDATES=APPLY -spat %.9f %.9f %.9f %.9f '%s' %s 2>/dev/null",
                  layer.empty() ? "-al" : "", west, south, east, north, cell.c_str(), layer.c_str());
    std::map<Tavrik::FeatureKey, OgrFeature> features;
    FILE* pipe = popen(command, "r");
    if (pipe == nullptr) return features;
    OgrFeature feature;
    Tavrik::FeatureKey key;
    const auto flush = [&] {
        if (!feature.layer.empty()) features[key] = std::move(feature);
        feature = {};
        key = {};
    };
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        if (text.rfind("OGRFeature(", 0) == 0) {
            flush();
            feature.layer = text.substr(11, text.find(')') - 11);
            continue;
        }
        // "  NAME (Type) = value"
        const std::size_t open = text.find(" (");
        const std::size_t equals = text.find(") = ");
        if (text.rfind("  ", 0) != 0 || open == std::string::npos || equals == std::string::npos) continue;
        const std::string name = text.substr(2, open - 2);
        const std::string value = text.substr(equals + 4);
        feature.fields[name] = value;
        const unsigned long number = std::strtoul(value.c_str(), nullptr, 10);
        if (name == "FIDN") key.id = static_cast<std::uint32_t>(number);
        if (name == "FIDS") key.subdivision = static_cast<std::uint16_t>(number);
        if (name == "AGEN") key.agency = static_cast<std::uint16_t>(number);
    }
    flush();
    pclose(pipe);
    return features;
}

// One suite for the identify and the snapping tests, so that the cells are converted once.
class RealCells : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = std::make_unique<TempFolder>();
        globals_ = std::make_unique<ConverterGlobals>();
        if (!std::filesystem::exists(NoaaCell()) || !globals_->Ready()) return;
        std::vector<std::pair<std::filesystem::path, std::string>> cells;
        for (const char* name : kEditingCells) cells.emplace_back(EditingCellSource(name), name);
        ConvertCellsWithStandin(cells, folder_->Path());
    }
    static void TearDownTestSuite()
    {
        globals_.reset();
        folder_.reset();
    }

    void SetUp() override
    {
        for (const char* name : kEditingCells) {
            if (!std::filesystem::exists(folder_->Path() / (std::string(name) + ".oec")))
                GTEST_SKIP() << "the shared cells, the stand-in or the converter's tables are missing";
        }
        ASSERT_TRUE(config_.OpenConfig(settings_.File("settings.cfg")));
        Session().Reset();
        Session().UseStorage(&config_, folder_->Path().string(), "0123456789ABCDEF");
        Session().name = "workspace";
        Session().state = kSessionUsable;
        Session().editMode = true;
        library_.SetFolder(folder_->Path().string());
        for (const char* name : kEditingCells) ASSERT_NE(library_.AddOecCell(name), nullptr) << name;
        // 2 mm of a 1:2,000 view on 0.2 mm pixels: 4 m.
        state_.snapTolerance = kRealCellsSnapTolerance;
    }
    void TearDown() override
    {
        Session().Reset();
        config_.Close();
    }

    static WorkspaceSession& Session() { return WorkspaceSession::Instance(); }
    const Tavrik::CellEntry& Entry(const std::string& name) { return *library_.FindEntry(name); }

    // World centimetres to longitude and latitude, on the library's projection.
    void ToLonLat(double xFixed, double yFixed, double& longitude, double& latitude) const
    {
        library_.Projection().Inverse(xFixed / 100.0, yFixed / 100.0, longitude, latitude);
    }
    std::map<Tavrik::FeatureKey, OgrFeature> OgrFeatures(const std::string& cell, const Tavrik::IntRect& box,
                                                         const std::string& layer = {}) const
    {
        double west = 0, south = 0, east = 0, north = 0;
        ToLonLat(box.minX, box.minY, west, south);
        ToLonLat(box.maxX, box.maxY, east, north);
        return OgrFeaturesInBox(EditingCellSource(cell), west, south, east, north, layer);
    }

    // The extent of a catalogued cell in world centimetres.
    Tavrik::IntRect Extent(const std::string& name)
    {
        const Tavrik::CellEntry& entry = Entry(name);
        return WorldRect{entry.extent[0], entry.extent[1], entry.extent[2], entry.extent[3]}.ToFixed();
    }
    std::vector<const Tavrik::CellEntry*> Only(const std::string& cell) { return {&Entry(cell)}; }
    // The objects of one class in the whole cell, searched once per test program (a search of a
    // whole cell reads every geometry in it).
    const std::vector<IdentifyHit>& ObjectsOf(const std::string& cell, const char* acronym)
    {
        static std::map<std::string, std::vector<IdentifyHit>> searched;
        const auto [found, added] = searched.try_emplace(cell + "/" + acronym);
        if (added) {
            const std::int32_t code = Tavrik::g_dictionary.ClassCode(acronym);
            SearchObjectsInBox(library_, Only(cell), Extent(cell),
                               [&](std::int32_t classCode, std::uint8_t) { return classCode == code; }, found->second);
        }
        return found->second;
    }
    // Indexes the cell for snapping into `state_`.
    void Index(const std::string& name, std::vector<Tavrik::GeometryI> coverage = {})
    {
        Tavrik::OECFile* cell = library_.CellStore().GetCell(name);
        ASSERT_NE(cell, nullptr);
        ASSERT_TRUE(VertexSnapIndex::AddOecCell(state_, *cell, name, Extent(name), std::move(coverage)));
    }
    SnapResult Snap(const std::string& name, Tavrik::IntPoint cursor)
    {
        return VertexSnapIndex::Snap(state_, name, cursor);
    }

    static inline std::unique_ptr<TempFolder> folder_;
    static inline std::unique_ptr<ConverterGlobals> globals_;
    TempFolder settings_;
    Tavrik::SqliteBase config_;
    Tavrik::ChartLibrary library_;
    GeometryEditState state_;
};

}  // namespace TavrikTest
