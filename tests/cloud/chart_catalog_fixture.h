// A workspace in edit mode whose data folder holds a chart catalogue made by the test: entries
// with chosen names, kinds, scales and extents, each with a small local file listed in sync.
#pragma once

#include "cloud/storage_client.h"
#include "cloud/workspace_session.h"
#include "store/cell_entry.h"
#include "store/chart_library.h"
#include "tests/cloud/session_fixture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Tavrik::test {

struct CatalogChart {
    std::string name;
    std::uint8_t kind = kCellKindOec;
    std::int32_t scale = 50000;
    double extent[4] = {0, 0, 1000, 1000};
};

// cells.cat bytes for the entries, on the ellipsoid.
inline std::vector<std::uint8_t> CatalogBytesOf(const std::vector<CatalogChart>& charts)
{
    std::vector<std::uint8_t> bytes{'C', 'A', 'T', 0};
    auto appendInt = [&](std::int32_t value) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i)));
    };
    appendInt(ChartLibrary::kCatalogVersion);
    appendInt(static_cast<std::int32_t>(charts.size()));
    for (const CatalogChart& chart : charts) {
        CellEntry entry;
        entry.name = chart.name;
        entry.kind = chart.kind;
        entry.scale = chart.scale;
        for (int i = 0; i < 4; ++i) entry.extent[i] = chart.extent[i];
        AppendCellEntry(entry, bytes);
    }
    return bytes;
}

inline std::string FileOf(const CatalogChart& chart)
{
    return chart.name + (chart.kind == kCellKindOde ? ".ode" : ".oec");
}

class ChartCatalogFixture : public SessionFixture {
public:
    // Catalogues the charts in `library` over the session's data folder, writes each chart's
    // file and cells.cat, and lists them all in sync with the session in edit mode.
    void Build(const std::vector<CatalogChart>& charts, const std::vector<std::string>& extraFiles = {})
    {
        std::vector<WorkspaceFileEntry> files;
        // Listed with its own size and hash: the local copy is the workspace's.
        auto list = [&](const std::string& name, const std::string& bytes) {
            WriteDataFile(name, bytes);
            WorkspaceFileEntry entry;
            entry.name = name;
            entry.hash = StorageHash(bytes.data(), bytes.size());
            entry.size = static_cast<std::int32_t>(bytes.size());
            entry.state = InSync;
            files.push_back(entry);
        };
        for (const CatalogChart& chart : charts) list(FileOf(chart), "bytes of " + FileOf(chart));
        for (const std::string& name : extraFiles) list(name, "bytes of " + name);
        const auto catalog = CatalogBytesOf(charts);
        list(ChartLibrary::kCatalogFileName, std::string(catalog.begin(), catalog.end()));
        Seed("demo", files, WorkspaceEditData{true, 7, "editor", 1});
        session.refreshPending = false;
        library.SetFolder(session.DataFolder());
        ASSERT_TRUE(library.LoadCatalog());
    }

    int StateOf(const std::string& name) const
    {
        WorkspaceFileEntry entry;
        return session.LookupFile(name, entry) ? entry.state : -1;
    }

    ChartLibrary library;
};

}  // namespace Tavrik::test
