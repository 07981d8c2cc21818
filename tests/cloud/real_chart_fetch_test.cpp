// The chart display fetching real converted cells through the workspace: a NOAA cell and the
// ECDIS Chart 1 overview cell, converted as the import converts them, are published by one
// client; the other fetches the catalogue, then the cell its view shows, and the chart library
// opens the downloaded cell; moving the view fetches the other one.
#include "portrayal/view/render_thread.h"
#include "s57/chart_rule_request.h"
#include "s57/s57_reader.h"
#include "s57/to_oec.h"
#include "store/oec_cell_store.h"
#include "tests/cloud/fetch_fixture.h"
#include "tests/s57/s57_test_data.h"
#include "tests/s57/to_oec_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using Tavrik::test::DrainTasks;

// Runs real cells through the whole path from conversion to display. SetUp converts both cells
// into A's data folder, catalogues and uploads them, then connects B. The test then alternates
// Show, which aims B's view at a cell, with PassAndWait, which fetches what that view needs. The
// catalogue has to arrive in a first pass, since Show looks up a cell's extent in it.
const char* const kCells[] = {"US4MD81M", "AA4C1XMS"};

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class RealChartFetch : public Tavrik::test::FetchFixture {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so a machine without the cells
        // reports a skip and not a failure.
        if (!std::filesystem::exists(TavrikTest::NoaaCell()))
            GTEST_SKIP() << "the shared S-57 cells are missing";
        TavrikTest::ConverterGlobals globals;
        if (!globals.Ready()) GTEST_SKIP() << "the converter's dictionary or presentation library is missing";
        Tavrik::g_chartServicePort = Tavrik::g_cloudServicePort;
        Tavrik::RawHttp client;
        client.firstAnswerTimeout = 120;
        const std::filesystem::path sources[] = {TavrikTest::NoaaCell(),
                                                 TavrikTest::SharedS57("ecdis_chart1/ENC_ROOT/AA4C1XMS.000")};
        a.Lock();
        for (std::size_t i = 0; i < std::size(kCells); ++i) {
            Tavrik::S57Reader reader(&Tavrik::g_dictionary, 0);
            Tavrik::ToOEC converter(false);
            ASSERT_TRUE(reader.ReadCell(sources[i].string(), true)) << kCells[i];
            ASSERT_TRUE(converter.BuildFeatures(reader, 1, client, "workspace", "tester", 0x5EEDull)) << kCells[i];
            // Each file is marked as changed before it is written, here and for cells.cat below;
            // UploadChanges later sends what was marked.
            ASSERT_TRUE(a.session.MarkFileChanged(std::string(kCells[i]) + ".oec"));
            ASSERT_TRUE(converter.WriteOEC(a.DataFile(std::string(kCells[i]) + ".oec")));
        }
        Tavrik::g_chartServicePort = Tavrik::kDefaultChartServicePort;
        // A library of its own over A's folder, so the program's chart library stays free for B
        // and learns of the cells only through the workspace.
        Tavrik::ChartLibrary publisher;
        publisher.SetFolder(a.folder.File("data"));
        for (const char* name : kCells) ASSERT_NE(publisher.AddOecCell(name), nullptr) << name;
        ASSERT_TRUE(a.session.MarkFileChanged("cells.cat"));
        ASSERT_TRUE(publisher.SaveCatalog());
        ASSERT_EQ(a.session.UploadChanges(), 0);
        // Comes after the upload because B's refresh takes the list as published at that moment.
        ConnectFetcher();
    }

    // A 1600 x 1000 view centred on the cell at the scale.
    void Show(const std::string& cell, double scale)
    {
        Tavrik::ChartLibrary& library = Tavrik::GetChartLibrary();
        const Tavrik::CellEntry* entry = library.FindEntry(cell);
        ASSERT_NE(entry, nullptr);
        const double x = (entry->extent[0] + entry->extent[2]) / 2;
        const double y = (entry->extent[1] + entry->extent[3]) / 2;
        // Starts from a fresh transform, so nothing of the previous view carries over into this
        // one.
        view.transform = ViewTransform();
        view.transform.width = 1600;
        view.transform.height = 1000;
        view.transform.snap = false;
        view.transform.CenterOn(x, y);
        // The scale is set about the same point the view was centred on, with the pixel size that
        // Pass gives the fetch.
        view.transform.SetScaleAt(scale, x, y, library.Projection(), kPixelMm);
    }

    // A pass, and the downloads it started.
    void PassAndWait()
    {
        Pass();
        // Pass only starts the downloads, so file states are worth checking only once the tasks
        // have drained, for which they get up to a minute.
        ASSERT_TRUE(DrainTasks(std::chrono::milliseconds(60000)));
    }
};

TEST_F(RealChartFetch, TheCellsOfTheViewArriveAndOpen)
{
    PassAndWait();
    EXPECT_EQ(b.State("cells.cat"), InSync);
    ASSERT_EQ(Tavrik::GetChartLibrary().Entries().size(), 2U);

    Show("US4MD81M", 80000);
    // Cleared just before the pass, so that finding it set below is due to this cell's arrival.
    Tavrik::g_chartSetChanged = false;
    PassAndWait();
    EXPECT_EQ(b.State("US4MD81M.oec"), InSync);
    // The cell outside the view must stay undownloaded, which shows that the view picks what is
    // fetched.
    EXPECT_EQ(b.State("AA4C1XMS.oec"), NotDownloaded);
    EXPECT_TRUE(Tavrik::g_chartSetChanged);
    EXPECT_EQ(b.ReadDataFile("US4MD81M.oec"), FileText(a.DataFile("US4MD81M.oec")));
    EXPECT_NE(Tavrik::GetChartLibrary().CellStore().GetCell("US4MD81M"), nullptr);

    Show("AA4C1XMS", 60000);
    PassAndWait();
    EXPECT_EQ(b.State("AA4C1XMS.oec"), InSync);
    EXPECT_NE(Tavrik::GetChartLibrary().CellStore().GetCell("AA4C1XMS"), nullptr);

    // A stale cell is closed before its file goes.
    ASSERT_TRUE(a.session.MarkFileChanged("US4MD81M.oec"));
    // The appended text makes A's file differ from the copy B already holds, so the next upload
    // leaves B's cell stale.
    std::ofstream(a.DataFile("US4MD81M.oec"), std::ios::app) << "changed";
    ASSERT_EQ(a.session.UploadChanges(), 0);
    b.Refresh();
    EXPECT_FALSE(Tavrik::GetChartLibrary().CellStore().IsOpen("US4MD81M"));
    EXPECT_FALSE(b.HasDataFile("US4MD81M.oec"));
}

}  // namespace
