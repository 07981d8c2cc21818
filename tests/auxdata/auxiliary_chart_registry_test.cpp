// Registering an auxiliary chart in the catalogue: marked before the entry is touched, a refused
// mark keeps the old entry, a store that cannot be catalogued is a failure with a message.
#include "auxdata/auxiliary_chart_registry.h"

#include "auxdata/shape_import.h"
#include "cloud/restore_advice.h"
#include "core/path.h"
#include "store/chart_library.h"
#include "tests/auxdata/import_fixture.h"
#include "tests/cloud/session_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace Tavrik::test {
namespace {

class AuxiliaryChartRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedAppFolder_ = g_appFolder;
        g_appFolder = session_.folder.Dir();
        session_.session.name = "demo";
        session_.session.editMode = true;
        savedLibraryFolder_ = GetChartLibrary().Folder();
        GetChartLibrary().SetFolder(session_.session.DataFolder());
    }
    void TearDown() override
    {
        GetChartLibrary().SetFolder(savedLibraryFolder_);
        g_appFolder = savedAppFolder_;
    }

    // A one-point auxiliary chart named `name` in the data folder.
    void MakeChart(const std::string& name)
    {
        const std::string shp = session_.folder.File(name + ".shp");
        SHPHandle handle = SHPCreate(shp.c_str(), SHPT_POINT);
        double x = 121.5;
        double y = 31.2;
        SHPObject* point = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
        SHPWriteObject(handle, -1, point);
        SHPDestroyObject(point);
        SHPClose(handle);
        std::string message;
        ASSERT_TRUE(CExchanger().ImportShapefile(shp, name, kLonLatWgs84, true, true, message)) << message;
    }

    int State(const std::string& name) const
    {
        WorkspaceFileEntry entry;
        return session_.session.LookupFile(name, entry) ? entry.state : -1;
    }

    SessionFixture session_;
    std::string savedAppFolder_;
    std::string savedLibraryFolder_;
};

TEST_F(AuxiliaryChartRegistry, CataloguesTheStoreAndMarksBothFiles)
{
    MakeChart("harbour");
    ASSERT_EQ(RegisterAuxiliaryChartJob(session_.session, "harbour"), "");
    const CellEntry* entry = GetChartLibrary().FindEntry("harbour");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->kind, kCellKindOde);
    EXPECT_EQ(entry->band, kAuxiliaryChartBand);
    EXPECT_EQ(entry->scale, kAuxiliaryChartScale);
    EXPECT_GT(entry->Width(), 0.0);
    EXPECT_EQ(State("harbour.ode"), Added);
    EXPECT_EQ(State("cells.cat"), Added);
    ChartLibrary reloaded;
    reloaded.SetFolder(session_.session.DataFolder());
    ASSERT_TRUE(reloaded.LoadCatalog());
    EXPECT_TRUE(reloaded.HasCell("harbour"));
    // Registering again replaces the entry.
    EXPECT_EQ(RegisterAuxiliaryChartJob(session_.session, "harbour"), "");
    EXPECT_TRUE(GetChartLibrary().HasCell("harbour"));
}

TEST_F(AuxiliaryChartRegistry, ARefusedMarkKeepsTheOldEntry)
{
    MakeChart("harbour");
    ASSERT_EQ(RegisterAuxiliaryChartJob(session_.session, "harbour"), "");
    session_.session.editMode = false;
    EXPECT_EQ(RegisterAuxiliaryChartJob(session_.session, "harbour"), std::string("更新harbour状态") + kRestoreAdvice);
    EXPECT_TRUE(GetChartLibrary().HasCell("harbour"));
}

TEST_F(AuxiliaryChartRegistry, AStoreThatCannotBeCataloguedIsAFailure)
{
    EXPECT_EQ(RegisterAuxiliaryChartJob(session_.session, "ghost"), std::string("添加ghost到海图目录") + kRestoreAdvice);
    EXPECT_FALSE(GetChartLibrary().HasCell("ghost"));
    EXPECT_FALSE(std::filesystem::exists(session_.session.DataFolder() + "cells.cat"));
}

}  // namespace
}  // namespace Tavrik::test
