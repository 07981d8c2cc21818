// The folder import: collecting the base cells, the loop's answers to the user (read failures,
// skip or replace, stop) and the job's guarantees (marked before written, a failed write keeps
// the old cell), on the real Chart 1 and NOAA cells and the stand-in chart service.
#include "s57/s57_folder_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cloud/workspace_session.h"
#include "core/path.h"
#include "s57/s57_import_job.h"
#include "store/chart_library.h"
#include "tests/s57/s57_import_fixture.h"

namespace TavrikTest {
namespace {

using Tavrik::S57ImportEnd;
using Tavrik::SkipOrReplace;

// Answers as scripted and remembers what it was asked.
class ScriptedPrompts : public Tavrik::S57ImportPrompts {
public:
    void CellStarting(int index, int count, const std::string& cellName) override
    {
        progress.push_back(std::to_string(index + 1) + "/" + std::to_string(count) + " " + cellName);
    }
    bool ContinueAfterReadFailure(const std::string& path) override
    {
        readFailures.push_back(Tavrik::PathBaseName(path));
        return continueAfterFailure;
    }
    SkipOrReplace AskSkipOrReplace(const std::string& cellName, bool& applyToAll) override
    {
        asked.push_back(cellName);
        applyToAll = answerApplyToAll;
        return answer;
    }
    bool ImportWithUpdatesMissing(const std::string& cellName, const std::string& report) override
    {
        updateReports.push_back(cellName + ": " + report);
        return importWithUpdatesMissing;
    }

    bool continueAfterFailure = true;
    SkipOrReplace answer = SkipOrReplace::Replace;
    bool answerApplyToAll = false;
    bool importWithUpdatesMissing = false;
    std::vector<std::string> progress;
    std::vector<std::string> readFailures;
    std::vector<std::string> asked;
    std::vector<std::string> updateReports;
};

// GDAL's reading of a cell with its updates: the update number it reached (DSID_UPDN), empty
// when it refuses the cell, nothing without ogrinfo. `scratch` is a file its report goes to.
std::optional<std::string> GdalUpdateReached(const std::filesystem::path& cell, const std::filesystem::path& scratch)
{
    if (std::system("ogrinfo --version >/dev/null 2>&1") != 0) return std::nullopt;
    const std::string command =
        "ogrinfo -ro -oo UPDATES=APPLY '" + cell.string() + "' DSID >'" + scratch.string() + "' 2>&1";
    static_cast<void>(std::system(command.c_str()));
    std::ifstream report(scratch);
    const std::string field = "DSID_UPDN (String) = ";
    for (std::string line; std::getline(report, line);) {
        const auto at = line.find(field);
        if (at != std::string::npos) return line.substr(at + field.size());
    }
    return std::string();
}

// The lines of a text.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(S57CellCollection, RefusesWhatIsNoFolderOfCellsAndDescendsOnlyWhenAsked)
{
    TempFolder folder;
    folder.Write("top.000", "x");
    folder.Write("sub/deep.000", "x");
    folder.Write("sub/other.001", "x");
    folder.Write("empty/readme.txt", "x");
    std::vector<std::string> cells;
    EXPECT_EQ(Tavrik::CollectS57Cells("", true, cells), "输入目录不能为空！");
    EXPECT_EQ(Tavrik::CollectS57Cells(folder.File("missing"), true, cells), "输入目录非法！");
    EXPECT_EQ(Tavrik::CollectS57Cells(folder.File("top.000"), true, cells), "输入目录非法！");
    EXPECT_EQ(Tavrik::CollectS57Cells(folder.File("empty"), true, cells), "输入目录中没有S57文件！");
    EXPECT_TRUE(cells.empty());

    ASSERT_EQ(Tavrik::CollectS57Cells(folder.Path().string(), false, cells), "");
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(Tavrik::PathBaseName(cells[0]), "top");
    ASSERT_EQ(Tavrik::CollectS57Cells(folder.Path().string(), true, cells), "");
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(Tavrik::PathBaseName(cells[0]), "top");  // the folder's own cells come first
    EXPECT_EQ(Tavrik::PathBaseName(cells[1]), "deep");
}

TEST(S57CellCollection, AcceptsOnlyTheCodePagesTheReaderDecodes)
{
    for (const int accepted : {0, 936, 1252, 65001}) EXPECT_TRUE(Tavrik::IsImportCodePage(accepted)) << accepted;
    for (const int refused : {-1, 1, 437, 950, 1250, 20936, 65000}) EXPECT_FALSE(Tavrik::IsImportCodePage(refused)) << refused;
}

class S57FolderImport : public S57ImportFixture {
protected:
    Tavrik::S57ImportOutcome Import(const std::filesystem::path& folder, ScriptedPrompts& prompts)
    {
        std::vector<std::string> cells;
        EXPECT_EQ(Tavrik::CollectS57Cells(folder.string(), true, cells), "");
        return Tavrik::ImportS57Cells(cells, Tavrik::S57ImportOptions{}, session_.session, prompts);
    }
    int State(const std::string& name) const
    {
        WorkspaceFileEntry entry;
        return session_.session.LookupFile(name, entry) ? entry.state : -1;
    }
};

TEST_F(S57FolderImport, ImportsEveryCellAsTheConverterWritesItAndAsksBeforeReplacing)
{
    TAVRIK_REQUIRE_FILE(Chart1Folder());
    TAVRIK_REQUIRE_FILE(NoaaFolder());
    const auto sources = Chart1AndNoaaCells();
    const std::filesystem::path reference = ReferenceCells(sources);

    ScriptedPrompts prompts;
    for (const auto& folder : {Chart1Folder(), NoaaFolder()}) {
        const auto outcome = Import(folder, prompts);
        EXPECT_EQ(outcome.end, S57ImportEnd::Completed) << outcome.message;
    }
    EXPECT_TRUE(prompts.readFailures.empty());
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_TRUE(prompts.updateReports.empty());  // US4MD81M's three updates all apply
    ASSERT_EQ(prompts.progress.size(), sources.size());
    EXPECT_EQ(prompts.progress.back(), "1/1 US4MD81M");

    Tavrik::ChartLibrary& library = Tavrik::GetChartLibrary();
    for (const auto& [source, name] : sources) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(library.HasCell(name));
        EXPECT_EQ(State(name + ".oec"), Added);
        ASSERT_TRUE(std::filesystem::exists(reference / (name + ".oec")));
        EXPECT_TRUE(FileBytes(DataFile(name + ".oec")) == FileBytes(reference / (name + ".oec")));
    }
    EXPECT_EQ(State("cells.cat"), Added);
    // The saved catalogue holds what the library holds.
    Tavrik::ChartLibrary reloaded;
    reloaded.SetFolder(dataFolder_);
    ASSERT_TRUE(reloaded.LoadCatalog());
    EXPECT_EQ(reloaded.Entries().size(), sources.size());

    // Again: the workspace holds the cell now. Skip with "apply to all" asks once.
    prompts.answer = SkipOrReplace::Skip;
    prompts.answerApplyToAll = true;
    auto outcome = Import(Chart1Folder(), prompts);
    EXPECT_EQ(outcome.end, S57ImportEnd::Completed);
    EXPECT_EQ(prompts.asked.size(), 1u);
    EXPECT_TRUE(outcome.imported.empty());

    // Replace without "apply to all" asks for every cell; stop ends at once.
    prompts.asked.clear();
    prompts.answer = SkipOrReplace::Replace;
    prompts.answerApplyToAll = false;
    outcome = Import(NoaaFolder(), prompts);
    EXPECT_EQ(outcome.imported, std::vector<std::string>{"US4MD81M"});
    EXPECT_EQ(prompts.asked, std::vector<std::string>{"US4MD81M"});
    EXPECT_TRUE(FileBytes(DataFile("US4MD81M.oec")) == FileBytes(reference / "US4MD81M.oec"));

    prompts.answer = SkipOrReplace::Stop;
    outcome = Import(Chart1Folder(), prompts);
    EXPECT_EQ(outcome.end, S57ImportEnd::Stopped);
    EXPECT_TRUE(outcome.imported.empty());
}

TEST_F(S57FolderImport, RefusesADamagedCellWithItsReasonAndImportsTheOthers)
{
    TAVRIK_REQUIRE_FILE(NoaaCell());
    TempFolder source;
    std::filesystem::copy_file(NoaaCell(), source.Path() / "GOOD.000");
    auto bytes = FileBytes(NoaaCell());
    bytes.resize(bytes.size() / 3);
    source.Write("BROKEN.000", std::string(bytes.begin(), bytes.end()));

    ScriptedPrompts prompts;
    auto outcome = Import(source.Path(), prompts);
    EXPECT_EQ(outcome.end, S57ImportEnd::Completed);
    EXPECT_EQ(outcome.imported, std::vector<std::string>{"GOOD"});
    EXPECT_EQ(prompts.readFailures, std::vector<std::string>{"BROKEN"});
    EXPECT_FALSE(std::filesystem::exists(DataFile("BROKEN.oec")));
    EXPECT_FALSE(Tavrik::GetChartLibrary().HasCell("BROKEN"));

    // Declining to go on ends the import there (the cells come in name order), as completed.
    prompts.continueAfterFailure = false;
    outcome = Import(source.Path(), prompts);
    EXPECT_EQ(outcome.end, S57ImportEnd::Completed);
    EXPECT_TRUE(outcome.imported.empty());
    EXPECT_TRUE(prompts.asked.empty());
}

// A cell whose updates stop short (an update cut, damaged, or missing before the next) is put to
// the user with each update not applied and why, and imported only on yes, with the updates
// before the stop; GDAL applies the same updates to the same files, or refuses the cell.
TEST_F(S57FolderImport, ACellWhoseUpdatesStopShortIsImportedOnlyWhenTheUserSaysSo)
{
    TAVRIK_REQUIRE_FILE(NoaaCell("003"));
    using Files = std::map<std::string, std::vector<char>>;
    struct Case {
        const char* what;
        std::function<void(Files&)> damage;
        std::string head;                 // the report's first line
        std::vector<std::string> lines;   // how the next ones begin
        std::string gdalReached;          // GDAL's DSID_UPDN, empty where it refuses the cell
    };
    const std::vector<std::string> noneApplied = {"US4MD81M.001：无法读取：", "US4MD81M.002：顺序中断：它前面的US4MD81M.001未应用",
                                                  "US4MD81M.003：顺序中断：它前面的US4MD81M.001未应用"};
    const Case cases[] = {
        {".001 cut in half", [](Files& f) { f["001"].resize(f["001"].size() / 2); }, "所有更新均未应用：", noneApplied, ""},
        // The first digit of the length of its descriptive record: the record runs past the file.
        {".001 with one byte flipped", [](Files& f) { f["001"][0] ^= 1; }, "所有更新均未应用：", noneApplied, "0"},
        {".001 missing", [](Files& f) { f.erase("001"); }, "所有更新均未应用：",
         {"US4MD81M.002：顺序不符：其UPDN为2，而下一个应为第1号更新", "US4MD81M.003：顺序中断：它前面的US4MD81M.002未应用"}, "0"},
        {".002 cut to 100 bytes", [](Files& f) { f["002"].resize(100); }, "只应用到第1号更新，以下更新未应用：",
         {"US4MD81M.002：无法读取：", "US4MD81M.003：顺序中断：它前面的US4MD81M.002未应用"}, "1"},
        {".002 missing", [](Files& f) { f.erase("002"); }, "只应用到第1号更新，以下更新未应用：",
         {"US4MD81M.002：缺失：文件夹中没有该更新文件", "US4MD81M.003：顺序中断：它前面的US4MD81M.002未应用"}, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder source;
        Files files;
        for (const char* extension : {"000", "001", "002", "003"}) files[extension] = FileBytes(NoaaCell(extension));
        c.damage(files);
        for (const auto& [extension, bytes] : files) source.Write("US4MD81M." + extension, std::string(bytes.begin(), bytes.end()));

        ScriptedPrompts prompts;
        const auto outcome = Import(source.Path(), prompts);
        EXPECT_EQ(outcome.end, S57ImportEnd::Completed);
        EXPECT_TRUE(outcome.imported.empty());
        EXPECT_EQ(outcome.skipped, std::vector<std::string>{"US4MD81M"});
        EXPECT_FALSE(std::filesystem::exists(DataFile("US4MD81M.oec")));
        EXPECT_FALSE(Tavrik::GetChartLibrary().HasCell("US4MD81M"));
        ASSERT_EQ(prompts.updateReports.size(), 1u);
        const auto lines = Lines(prompts.updateReports[0]);
        ASSERT_EQ(lines.size(), 1 + c.lines.size()) << prompts.updateReports[0];
        EXPECT_EQ(lines[0], "US4MD81M: " + c.head);
        for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(lines[i + 1].rfind(c.lines[i], 0), 0u) << lines[i + 1];

        const auto gdal = GdalUpdateReached(source.Path() / "US4MD81M.000", source.Path() / "gdal.txt");
        if (gdal.has_value()) {
            EXPECT_EQ(*gdal, c.gdalReached);
        } else {
            std::cout << "ogrinfo is not installed: the updates applied are not compared with GDAL's\n";
        }
    }

    // Yes imports the cell as the converter writes the base with the updates before the stop,
    // whether the update after them is cut or missing.
    TempFolder applied;
    CopyNoaaFiles(applied.Path(), {"000", "001"});
    const std::filesystem::path reference = ReferenceCells({{applied.Path() / "US4MD81M.000", "US4MD81M"}});
    TempFolder cut;
    CopyNoaaFiles(cut.Path(), {"000", "001", "002", "003"}, "002", 100);
    TempFolder gap;
    CopyNoaaFiles(gap.Path(), {"000", "001", "003"});
    for (const TempFolder* source : {&cut, &gap}) {
        ScriptedPrompts prompts;  // the second import replaces the first one's cell
        prompts.importWithUpdatesMissing = true;
        const auto outcome = Import(source->Path(), prompts);
        EXPECT_EQ(outcome.imported, std::vector<std::string>{"US4MD81M"});
        EXPECT_EQ(prompts.updateReports.size(), 1u);
        EXPECT_TRUE(Tavrik::GetChartLibrary().HasCell("US4MD81M"));
        EXPECT_TRUE(FileBytes(DataFile("US4MD81M.oec")) == FileBytes(reference / "US4MD81M.oec"));
        std::filesystem::remove(DataFile("US4MD81M.oec"));  // so that the next one must write it again
    }
}

// An applied update whose record instructions do not all fit is put to the user as well.
TEST_F(S57FolderImport, AnUpdateWithRecordInstructionsThatFailIsPutToTheUser)
{
    // S-58 check 35: two record versions out of sequence in the cell's update.
    const std::filesystem::path folder = SharedS57("s58/AA400010/ENC_ROOT");
    TAVRIK_REQUIRE_FILE(folder);
    ScriptedPrompts prompts;
    const auto outcome = Import(folder, prompts);
    EXPECT_TRUE(outcome.imported.empty());
    ASSERT_EQ(prompts.updateReports.size(), 1u);
    const auto lines = Lines(prompts.updateReports[0]);
    // Two modify instructions that give the version the records have, not the one after it.
    const std::vector<std::string> expected = {"AA400010: 已应用到第1号更新，但有2条记录更新未能执行：",
                                               "AA400010.001：边记录8（RUIN 3，RVER 0）：记录的版本为1",
                                               "AA400010.001：要素记录10（RUIN 3，RVER 0）：记录的版本为1"};
    EXPECT_EQ(lines, expected);
}

TEST_F(S57FolderImport, WritesNothingWhenTheWorkspaceRefusesTheMark)
{
    TAVRIK_REQUIRE_FILE(NoaaCell());
    session_.session.editMode = false;
    ScriptedPrompts prompts;
    const auto outcome = Import(NoaaFolder(), prompts);
    EXPECT_EQ(outcome.end, S57ImportEnd::Failed);
    EXPECT_EQ(outcome.message, std::string("更新US4MD81M.oec状态") + kRestoreAdvice);
    EXPECT_FALSE(std::filesystem::exists(DataFile("US4MD81M.oec")));
    EXPECT_TRUE(Tavrik::GetChartLibrary().Entries().empty());
}

TEST_F(S57FolderImport, AFailedWriteKeepsTheCellImportedBefore)
{
    TAVRIK_REQUIRE_FILE(NoaaCell());
    ScriptedPrompts prompts;
    ASSERT_EQ(Import(NoaaFolder(), prompts).end, S57ImportEnd::Completed);
    const auto good = FileBytes(DataFile("US4MD81M.oec"));
    ASSERT_FALSE(good.empty());

    // A folder where the writer's temporary file would go makes the write fail.
    std::filesystem::create_directories(DataFile("US4MD81M.oec.tmp") / "blocker");
    const auto outcome = Import(NoaaFolder(), prompts);
    EXPECT_EQ(outcome.end, S57ImportEnd::Failed);
    EXPECT_EQ(outcome.message, std::string("保存US4MD81M.oec") + kRestoreAdvice);
    EXPECT_TRUE(FileBytes(DataFile("US4MD81M.oec")) == good);
    EXPECT_TRUE(Tavrik::GetChartLibrary().HasCell("US4MD81M"));
}

// A kill while a cell is written leaves the file list as the write found it, which a write that
// fails where the writer's temporary file would go shows. The cell is listed as changed here
// before a byte of it is written, new or not: so a new cell that a kill leaves in place but not
// catalogued is one the next synchronisation asks about, and one cut off before it was in place
// is named by the next start as gone with no copy on the server, which is true.
TEST_F(S57FolderImport, ACellIsListedAsChangedBeforeItsFileIsWritten)
{
    const std::filesystem::path cell = Chart1Folder() / "AA5C1MNS.000";
    TAVRIK_REQUIRE_FILE(cell);
    TempFolder source;
    std::filesystem::copy_file(cell, source.Path() / cell.filename());
    std::filesystem::create_directories(DataFile("AA5C1MNS.oec.tmp") / "blocker");
    ScriptedPrompts prompts;
    auto outcome = Import(source.Path(), prompts);
    EXPECT_EQ(outcome.message, std::string("保存AA5C1MNS.oec") + kRestoreAdvice);
    EXPECT_EQ(State("AA5C1MNS.oec"), Added);

    ASSERT_TRUE(session_.config.SetConfigText(kWorkspaceNameKey, "demo"));
    WorkspaceSession restarted;
    restarted.UseStorage(&session_.config, dataFolder_, Tavrik::test::kTestDeviceId);
    std::vector<std::string> told;
    restarted.localDamageCallbacks.Add([&](const LocalDamage& damage) { told.push_back(LocalDamageMessage(damage)); });
    restarted.Load();
    TaskManager::Instance().CancelAll();
    Tavrik::test::DrainTasks();
    EXPECT_EQ(told, std::vector<std::string>{"数据文件 AA5C1MNS.oec 已不在数据文件夹中，其中未同步的修改已无法使用；服务器上没有它的副本。"});
    WorkspaceFileEntry entry;
    EXPECT_FALSE(restarted.LookupFile("AA5C1MNS.oec", entry)) << "a file that never was is not listed again";

    session_.WriteDataFile("AA5C1MNS.oec", "the workspace's copy");
    session_.session.ReplaceFiles({{"AA5C1MNS.oec", 1, 20, 1, "A", InSync}});
    outcome = Import(source.Path(), prompts);
    EXPECT_EQ(outcome.message, std::string("保存AA5C1MNS.oec") + kRestoreAdvice);
    EXPECT_EQ(State("AA5C1MNS.oec"), Modified);
}

}  // namespace
}  // namespace TavrikTest
