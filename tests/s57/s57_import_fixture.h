// What a test of the S-57 import needs around it: the dictionary and presentation library, the
// stand-in chart service, a workspace session in edit mode on a data folder of its own, and the
// program's chart library over that folder. The reference cells come from the conversion helper
// the converter's tests use, so an imported cell can be compared with them byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/request_cipher.h"
#include "s57/chart_rule_request.h"
#include "store/chart_library.h"
#include "tests/cloud/session_fixture.h"
#include "tests/net/standin_process.h"
#include "tests/s57/converted_cells.h"
#include "tests/s57/s57_test_data.h"
#include "tests/s57/to_oec_support.h"

namespace TavrikTest {

inline std::vector<char> FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copies of the NOAA cell's files of the given extensions into `folder`, the one named `cut` cut
// to its first `cutTo` bytes: a cell whose updates stop short.
inline void CopyNoaaFiles(const std::filesystem::path& folder, std::initializer_list<const char*> extensions,
                          const std::string& cut = "", std::size_t cutTo = 0)
{
    for (const char* extension : extensions) {
        std::vector<char> bytes = FileBytes(NoaaCell(extension));
        if (extension == cut) bytes.resize(std::min(bytes.size(), cutTo));
        std::ofstream(folder / ("US4MD81M." + std::string(extension)), std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

// The two folders of real cells the import is tried on: the ECDIS Chart 1 cells and the NOAA
// cell with its three updates.
inline std::filesystem::path Chart1Folder() { return SharedS57("ecdis_chart1/ENC_ROOT"); }
inline std::filesystem::path NoaaFolder() { return SharedS57("noaa_US4MD81M"); }

class S57ImportFixture : public testing::Test {
protected:
    static void SetUpTestSuite() { standin_ = std::make_unique<Tavrik::Testing::StandinProcess>(); }
    static void TearDownTestSuite() { standin_.reset(); }

    void SetUp() override
    {
        if (!globals_.Ready()) GTEST_SKIP() << "the dictionary or the presentation library was not built";
        if (!standin_->Started()) GTEST_SKIP() << "the stand-in server did not start";
        Tavrik::InitRequestCipher();
        Tavrik::g_chartServiceHost = "127.0.0.1";
        Tavrik::g_chartServicePort = standin_->Port();
        session_.session.name = "demo";
        session_.session.user = "editor";
        session_.session.editMode = true;
        dataFolder_ = session_.session.DataFolder();
        previousFolder_ = Tavrik::GetChartLibrary().Folder();
        Tavrik::GetChartLibrary().SetFolder(dataFolder_);
    }
    void TearDown() override
    {
        Tavrik::GetChartLibrary().SetFolder(previousFolder_);
        Tavrik::g_chartServicePort = Tavrik::kDefaultChartServicePort;
    }

    // What the conversion helper writes for `cells` (source, name), in a folder of its own.
    std::filesystem::path ReferenceCells(const std::vector<std::pair<std::filesystem::path, std::string>>& cells)
    {
        const std::filesystem::path folder = reference_.Path();
        EXPECT_TRUE(ConvertCellsWithStandin(cells, folder));
        // The helper points the chart service back at its default when it is done.
        Tavrik::g_chartServicePort = standin_->Port();
        return folder;
    }

    std::filesystem::path DataFile(const std::string& name) const { return std::filesystem::path(dataFolder_) / name; }

    ConverterGlobals globals_;
    Tavrik::test::SessionFixture session_;
    TempFolder reference_;
    std::string dataFolder_;
    std::string previousFolder_;
    static inline std::unique_ptr<Tavrik::Testing::StandinProcess> standin_;
};

// The base cells of a folder with the names the import gives them.
inline std::vector<std::pair<std::filesystem::path, std::string>> CellsOf(const std::filesystem::path& folder)
{
    std::vector<std::pair<std::filesystem::path, std::string>> cells;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".000") cells.emplace_back(entry.path(), entry.path().stem().string());
    }
    return cells;
}

// The cells of both folders, Chart 1 first.
inline std::vector<std::pair<std::filesystem::path, std::string>> Chart1AndNoaaCells()
{
    auto cells = CellsOf(Chart1Folder());
    const auto noaa = CellsOf(NoaaFolder());
    cells.insert(cells.end(), noaa.begin(), noaa.end());
    return cells;
}

}  // namespace TavrikTest
