// A data folder for imports in a temporary application folder, and shapefiles written with
// shapelib for the cases that the shared files do not hold.
#pragma once

#include "core/file_system.h"
#include "store/config_db.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <string>
#include <utility>
#include <vector>

namespace Tavrik::test {

using Ring = std::vector<std::pair<double, double>>;
// One record: its parts (a single vertex for a point record).
using ShapeParts = std::vector<Ring>;

class ImportFixture : public ::testing::Test {
protected:
    void SetUp() override {
        savedAppFolder_ = g_appFolder;
        g_appFolder = folder_.Dir();
        ASSERT_TRUE(MakeDirectory(folder_.File("data"), false));
    }
    void TearDown() override { g_appFolder = savedAppFolder_; }

    std::string StorePath(const std::string& dataset) const { return folder_.File("data/" + dataset + ".ode"); }
    std::string SourcePath(const std::string& name) const { return folder_.File(name); }

    // Writes "<name>.shp" and ".shx" with one record per entry of `records`; returns the .shp path.
    std::string WriteShapes(const std::string& name, int shapeType, const std::vector<ShapeParts>& records) const {
        const std::string path = SourcePath(name + ".shp");
        SHPHandle handle = SHPCreate(path.c_str(), shapeType);
        for (const ShapeParts& parts : records) {
            std::vector<double> x;
            std::vector<double> y;
            std::vector<int> starts;
            for (const Ring& part : parts) {
                starts.push_back(static_cast<int>(x.size()));
                for (const auto& [px, py] : part) {
                    x.push_back(px);
                    y.push_back(py);
                }
            }
            SHPObject* shape = SHPCreateObject(shapeType, -1, static_cast<int>(starts.size()), starts.data(), nullptr,
                                               static_cast<int>(x.size()), x.data(), y.data(), nullptr, nullptr);
            SHPWriteObject(handle, -1, shape);
            SHPDestroyObject(shape);
        }
        SHPClose(handle);
        return path;
    }

    TempFolder folder_;

private:
    std::string savedAppFolder_;
};

// The PROJ.4 definitions the tests use as sources.
inline constexpr char kLonLatWgs84[] = "+proj=longlat +datum=WGS84 +no_defs";
inline constexpr char kWebMercatorSource[] =
    "+proj=merc +a=6378137 +b=6378137 +lat_ts=0.0 +lon_0=0.0 +x_0=0.0 +y_0=0 +k=1.0 +units=m +nadgrids=@null +wktext  +no_defs";

}  // namespace Tavrik::test
