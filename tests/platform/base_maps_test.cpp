// The embedded world base maps: each is a feature store that opens, holds the land, countries
// and coastline layers with their styles, and spans the world in its own Mercator; SQLite and
// GDAL read the same file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "store/data_source.h"
#include "tests/support/temp_folder.h"

namespace Tavrik::testing {
namespace {

// Half the width of the Mercator world in the stores' centimetres.
constexpr double kHalfWorldCm = 20037508.34 * 100;

std::string WriteResource(const test::TempFolder& folder, const char* name)
{
    const std::span<const std::uint8_t> bytes = FindResource(name);
    const std::string path = (folder.Path() / (std::string(name) + ".ode")).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
}

std::string CommandOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

bool HaveCommand(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0; }

struct Layout {
    const char* name;
    std::uint8_t type;
};
constexpr Layout kLayers[] = {{"land", kLayerArea}, {"countries", kLayerArea}, {"coastline", kLayerLine}};

TEST(BaseMaps, StoresHoldTheWorldsLayersWithStyles)
{
    test::TempFolder folder;
    IntRect extents[2];
    const char* names[] = {"IDR_TAVRIK_WORLD", "IDR_TAVRIK_WEB"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        const std::span<const std::uint8_t> bytes = FindResource(names[i]);
        ASSERT_FALSE(bytes.empty());
        // Embedded twice in every window program: kept well under what a download of the
        // program would notice.
        EXPECT_LT(bytes.size(), 6u << 20);
        DataSource store;
        ASSERT_TRUE(store.Open(WriteResource(folder, names[i])));
        ASSERT_EQ(store.LayerCount(), 3);
        for (std::int32_t position = 0; position < 3; ++position) {
            DataLayer* layer = store.LayerAt(position);
            EXPECT_EQ(layer->Name(), kLayers[position].name);
            EXPECT_EQ(layer->Type(), kLayers[position].type);
            EXPECT_GT(layer->Count(), 200) << layer->Name();
            std::vector<std::uint8_t> style;
            EXPECT_TRUE(layer->GetStyle(style)) << layer->Name();
        }
        const IntRect extent = store.GetMetaExtent();
        EXPECT_LT(extent.minX, -0.99 * kHalfWorldCm);
        EXPECT_GT(extent.maxX, 0.99 * kHalfWorldCm);
        EXPECT_GT(extent.maxY, 0.85 * kHalfWorldCm);  // the islands of the Arctic, near 83° N
        EXPECT_LT(extent.minY, -0.9 * kHalfWorldCm);  // Antarctica, cut at Mercator's limit
        extents[i] = store.ComputeExtent();
    }
    // The ellipsoid puts a northern latitude lower than the sphere does.
    EXPECT_LT(extents[0].maxY, extents[1].maxY);
}

TEST(BaseMaps, FieldToolsReadTheStore)
{
    test::TempFolder folder;
    const std::string path = WriteResource(folder, "IDR_TAVRIK_WORLD");
    if (HaveCommand("sqlite3")) {
        EXPECT_EQ(CommandOutput("sqlite3 '" + path + "' \"SELECT COUNT(DISTINCT NAME) FROM countries WHERE NAME IN "
                                "('China', 'Brazil', 'Australia', 'Côte d''Ivoire')\""),
                  "4\n");
        EXPECT_EQ(CommandOutput("sqlite3 '" + path + "' 'PRAGMA integrity_check'"), "ok\n");
    } else {
        GTEST_LOG_(INFO) << "sqlite3 missing: the store is not checked with it";
    }
    if (HaveCommand("ogrinfo")) {
        const std::string listing = CommandOutput("ogrinfo -ro -q '" + path + "' 2>&1");
        for (const Layout& layer : kLayers) EXPECT_NE(listing.find(layer.name), std::string::npos) << listing;
    } else {
        GTEST_LOG_(INFO) << "ogrinfo missing: the store is not checked with GDAL";
    }
}

}  // namespace
}  // namespace Tavrik::testing
