// What a start finds of a program killed while writing workspace files: the temporaries of the
// data folder are removed, finished files stay, and an import that did not finish is told.
#include "cloud/interrupted_import.h"
#include "store/sqlite_base.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

}  // namespace
