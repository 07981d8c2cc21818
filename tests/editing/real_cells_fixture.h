// Real cells for the identify and snapping tests: US4MD81M with its updates and three ECDIS
// Chart 1 cells (the band-4 overview and two band-5 cells inside it), converted once per test
// program into the data folder of a workspace session of the test's own, and catalogued in a
// chart library over that folder. GDAL's ogrinfo gives the reference reading of the source cells.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cloud/workspace_session.h"
#include "net/raw_http.h"
#include "net/request_cipher.h"
#include "s57/chart_rule_request.h"
#include "s57/s57_reader.h"
#include "s57/to_oec.h"
#include "store/chart_library.h"
#include "store/hidden_object_table.h"
#include "store/sqlite_base.h"
#include "tests/net/standin_process.h"
#include "tests/s57/s57_test_data.h"
#include "tests/s57/to_oec_support.h"

namespace TavrikTest {

inline const char* const kEditingCells[] = {"US4MD81M", "AA4C1XMS", "AA5C1AB1", "AA5C1CDE"};

inline std::filesystem::path EditingCellSource(const std::string& name)
{
    return name == "US4MD81M" ? NoaaCell() : SharedS57("ecdis_chart1/ENC_ROOT/" + name + ".000");
}

// The feature identities that ogrinfo lists inside a longitude/latitude box, with the layer
// (class acronym) of each; empty when ogrinfo is not installed or the cell does not open.
inline std::map<Tavrik::FeatureKey, std::string> OgrFeaturesInBox(const std::filesystem::path& cell, double west,
                                                                  double south, double east, double north)
{
    char command[1024];
    std::snprintf(command, sizeof command,
                  "ogrinfo -ro -q -al -geom=NO -oo UPDATES=APPLY -spat %.9f %.9f %.9f %.9f '%s' 2>/dev/null", west,
                  south, east, north, cell.c_str());
    std::map<Tavrik::FeatureKey, std::string> features;
    FILE* pipe = popen(command, "r");
    if (pipe == nullptr) return features;
    std::string layer;
    Tavrik::FeatureKey key;
    char line[4096];
    const auto flush = [&] {
        if (!layer.empty()) features[key] = layer;
        key = {};
    };
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        const std::string text(line);
        unsigned long value = 0;
        if (text.rfind("OGRFeature(", 0) == 0) {
            flush();
            layer = text.substr(11, text.find(')') - 11);
        } else if (std::sscanf(line, "  FIDN (Integer) = %lu", &value) == 1) {
            key.id = static_cast<std::uint32_t>(value);
        } else if (std::sscanf(line, "  FIDS (Integer) = %lu", &value) == 1) {
            key.subdivision = static_cast<std::uint16_t>(value);
        } else if (std::sscanf(line, "  AGEN (Integer) = %lu", &value) == 1) {
            key.agency = static_cast<std::uint16_t>(value);
        }
    }
    flush();
    pclose(pipe);
    return features;
}

class RealCellsTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = std::make_unique<TempFolder>();
        globals_ = std::make_unique<ConverterGlobals>();
        if (!std::filesystem::exists(NoaaCell()) || !globals_->Ready()) return;
        Tavrik::Testing::StandinProcess standin;
        if (!standin.Started()) return;
        Tavrik::InitRequestCipher();
        Tavrik::g_chartServiceHost = "127.0.0.1";
        Tavrik::g_chartServicePort = standin.Port();
        Tavrik::RawHttp client;
        client.sendTimeout = 30;
        client.receiveTimeout = 30;
        client.firstAnswerTimeout = 120;
        for (const char* name : kEditingCells) {
            Tavrik::S57Reader reader(&Tavrik::g_dictionary, 0);
            Tavrik::ToOEC converter(false);
            if (reader.ReadCell(EditingCellSource(name).string(), true) &&
                converter.BuildFeatures(reader, 1, client, "workspace", "tester", 0x5EEDull))
                converter.WriteOEC(folder_->File(std::string(name) + ".oec"));
        }
        Tavrik::g_chartServicePort = Tavrik::kDefaultChartServicePort;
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
    std::map<Tavrik::FeatureKey, std::string> OgrFeatures(const std::string& cell, const Tavrik::IntRect& box) const
    {
        double west = 0, south = 0, east = 0, north = 0;
        ToLonLat(box.minX, box.minY, west, south);
        ToLonLat(box.maxX, box.maxY, east, north);
        return OgrFeaturesInBox(EditingCellSource(cell), west, south, east, north);
    }

    static inline std::unique_ptr<TempFolder> folder_;
    static inline std::unique_ptr<ConverterGlobals> globals_;
    TempFolder settings_;
    Tavrik::SqliteBase config_;
    Tavrik::ChartLibrary library_;
};

}  // namespace TavrikTest
