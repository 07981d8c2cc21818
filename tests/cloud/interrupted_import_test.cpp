// What a start finds of a program killed while writing workspace files: the temporaries of the
// data folder are removed, finished files stay, and an import that did not finish is told.
#include "cloud/interrupted_import.h"
#include "store/data_file.h"
#include "store/sqlite_base.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace {

namespace fs = std::filesystem;

class InterruptedImport : public ::testing::Test {
protected:
    InterruptedImport()
    {
        fs::create_directories(folder.Path() / "data");
        EXPECT_TRUE(config.OpenConfig(folder.File(".tavrik.cfg")));
    }

    void Write(const std::string& name) const { std::ofstream(folder.File("data/" + name)) << "bytes"; }
    bool Has(const std::string& name) const { return fs::exists(folder.File("data/" + name)); }
    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        for (const auto& file : fs::directory_iterator(folder.Path() / "data")) names.insert(file.path().filename());
        return names;
    }
    std::string Recover() { return RecoverInterruptedImport(config, folder.File("data") + "/"); }

    Tavrik::test::TempFolder folder;
    Tavrik::SqliteBase config;
};

TEST_F(InterruptedImport, TemporariesGoAndFinishedFilesStay)
{
    const char* temporaries[] = {"US4MD81M.oec.tmp", "harbour.ode.importing", ".download-0123456789ABCDEF"};
    const char* kept[] = {"US5MD22M.oec", "cells.cat", "route.lst", "harbour.ode", "notes.tmp",
                          "route.lst.本地修改-20261215-000107"};
    for (const char* name : temporaries) Write(name);
    for (const char* name : kept) Write(name);
    EXPECT_NE(Recover(), "") << "a cell left unfinished tells of an interrupted import";
    for (const char* name : temporaries) EXPECT_FALSE(Has(name)) << name;
    for (const char* name : kept) EXPECT_TRUE(Has(name)) << name;
    EXPECT_EQ(Recover(), "") << "told once";
}

TEST_F(InterruptedImport, TheMarkOfAKilledImportIsToldOnceWithItsFolder)
{
    {
        const RunningImportMark running(config, "/charts/noaa");
        EXPECT_EQ(config.GetConfigText(kRunningImportKey), "/charts/noaa");
    }
    EXPECT_EQ(Recover(), "") << "an import that ended leaves no mark";

    // Killed between two cells: no temporary, only the mark the import never cleared.
    ASSERT_TRUE(config.SetConfigText(kRunningImportKey, "/charts/noaa"));
    const std::string message = Recover();
    EXPECT_NE(message.find("“/charts/noaa”"), std::string::npos) << message;
    EXPECT_EQ(Recover(), "");

    // Only a download was cut short: nothing of an import to tell.
    Write(".download-FFFFFFFFFFFFFFFF");
    EXPECT_EQ(Recover(), "");
    EXPECT_FALSE(Has(".download-FFFFFFFFFFFFFFFF"));
}

// A drawing's import killed while its converted store came down leaves the store it was appending
// to, cut off anywhere: it goes at the next start, which names the chart whose import did not
// finish, once. Charts stay whatever their names, also one that looks like such a store (a
// shapefile or drawing named so, or a chart fetched under that name): only what the program
// itself left is taken, and only its drawings are named.
TEST_F(InterruptedImport, AKilledDrawingsImportGoesAndItsChartIsNamed)
{
    const char* kept[] = {"harbour.ode", "~converting~harbour.ode", "~converting~pier.ode", "converting-pier.ode",
                          ".converting-notes.txt"};
    for (const char* name : {".converting-harbour.ode", ".converting-渤海 2024.ode"}) Write(name);
    for (const char* name : kept) Write(name);
    EXPECT_EQ(Recover(), "上次导入AutoCAD图纸“harbour”、“渤海 2024”时程序被中断，导入没有完成，请重新导入。");
    EXPECT_EQ(Names(), std::set<std::string>(std::begin(kept), std::end(kept)));
    EXPECT_EQ(Recover(), "") << "told once, and the charts are no leftovers";
    EXPECT_EQ(Names(), std::set<std::string>(std::begin(kept), std::end(kept)));

    // Both kinds of import cut short: each is told.
    Write(".converting-harbour.ode");
    ASSERT_TRUE(config.SetConfigText(kRunningImportKey, "/charts/noaa"));
    const std::string message = Recover();
    EXPECT_NE(message.find("“/charts/noaa”"), std::string::npos) << message;
    EXPECT_NE(message.find("AutoCAD图纸“harbour”"), std::string::npos) << message;
    EXPECT_FALSE(Has(".converting-harbour.ode"));
}

// A shapefile import killed inside a transaction leaves the store it was building with SQLite's
// rollback journal beside it: both go at the next start. The journal of a store in use stays: it
// holds what SQLite rolls back when that store is opened next.
TEST_F(InterruptedImport, AKilledAuxiliaryChartGoesWithItsJournalAndALiveStoreKeepsItsOwn)
{
    const std::string building = folder.File("data/harbour.ode.importing");
    const std::string live = folder.File("data/harbour.ode");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // Both stores with a committed row, then a transaction each that the kill cuts short.
        Tavrik::SqliteBase stores[2];
        for (Tavrik::SqliteBase* store : {&stores[0], &stores[1]}) {
            const bool written = store->Open(store == &stores[0] ? building : live) &&
                                 store->Exec("CREATE TABLE rows(x)") && store->Exec("INSERT INTO rows VALUES(1)") &&
                                 store->Begin() && store->Exec("INSERT INTO rows VALUES(2)");
            if (!written) _exit(1);
        }
        if (write(ready[1], "x", 1) != 1) _exit(2);
        for (;;) pause();
    }
    close(ready[1]);
    char byte = 0;
    const bool inside = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    ASSERT_TRUE(inside) << "the writer failed before its transactions";
    ASSERT_TRUE(Has("harbour.ode.importing-journal"));
    ASSERT_TRUE(Has("harbour.ode-journal"));

    EXPECT_EQ(Recover(), "") << "no folder import to tell of";
    EXPECT_EQ(Names(), (std::set<std::string>{"harbour.ode", "harbour.ode-journal"}));
    Tavrik::SqliteBase store;
    ASSERT_TRUE(store.Open(live));
    Tavrik::SqliteStatement rows = store.PrepareStatement("SELECT COUNT(*) FROM rows");
    ASSERT_TRUE(rows.StepRow());
    EXPECT_EQ(rows.ColumnInt(0), 1) << "the open transaction is rolled back";
}

// The small files (cells.cat, the global tables, the base map) are replaced by writing beside them
// and renaming: a writer killed in between leaves its temporary, which the next start removes.
// The file itself and names that only look like a leftover stay (earlier builds' "<file>.XXXXXX"
// cannot be told from a user's "cells.cat.backup").
TEST_F(InterruptedImport, WhatAKilledReplacementLeftGoesAtTheNextStart)
{
    const std::string path = folder.File("data/cells.cat");
    const std::vector<std::uint8_t> bytes(4U << 20, 7);
    ASSERT_TRUE(Tavrik::ReplaceDataFile(path, bytes));
    // On a busy machine a kill may land between two writes: kill again, later each time, until
    // one landed in the middle of a write.
    for (int attempt = 0; attempt < 60 && Names().size() == 1; ++attempt) {
        const pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0)
            for (;;) Tavrik::ReplaceDataFile(path, bytes);
        usleep(static_cast<useconds_t>(1000 + 500 * attempt));
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
    }
    ASSERT_GT(Names().size(), 1U) << "no kill landed in the middle of a write";

    const char* kept[] = {"cells.cat.damaged", "cells.cat.backup", "cells.cat.Ab12Cd", "writing-cells.cat", "world.ode"};
    for (const char* name : kept) Write(name);
    EXPECT_EQ(Recover(), "") << "no import to tell of";
    std::set<std::string> expected(std::begin(kept), std::end(kept));
    expected.insert("cells.cat");
    EXPECT_EQ(Names(), expected);
    EXPECT_EQ(Tavrik::ReadDataFile(path), bytes);
}

}  // namespace
