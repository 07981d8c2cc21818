// The folder import: collecting the base cells, the loop's answers to the user (read failures,
// skip or replace, stop) and the job's guarantees (marked before written, a failed write keeps
// the old cell), on the real Chart 1 and NOAA cells and the stand-in chart service.
#include "s57/s57_folder_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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
    bool ContinueAfterReadFailure(const std::string& path, const std::string& reason) override
    {
        readFailures.push_back(Tavrik::PathBaseName(path) + ": " + reason);
        return continueAfterFailure;
    }
    SkipOrReplace AskSkipOrReplace(const std::string& cellName, bool& applyToAll) override
    {
        asked.push_back(cellName);
        applyToAll = answerApplyToAll;
        return answer;
    }

    bool continueAfterFailure = true;
    SkipOrReplace answer = SkipOrReplace::Replace;
    bool answerApplyToAll = false;
    std::vector<std::string> progress;
    std::vector<std::string> readFailures;
    std::vector<std::string> asked;
};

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
    ASSERT_EQ(prompts.readFailures.size(), 1u);
    EXPECT_EQ(prompts.readFailures[0].rfind("BROKEN: BROKEN.000", 0), 0u) << prompts.readFailures[0];
    EXPECT_FALSE(std::filesystem::exists(DataFile("BROKEN.oec")));
    EXPECT_FALSE(Tavrik::GetChartLibrary().HasCell("BROKEN"));

    // Declining to go on ends the import there (the cells come in name order), as completed.
    prompts.continueAfterFailure = false;
    outcome = Import(source.Path(), prompts);
    EXPECT_EQ(outcome.end, S57ImportEnd::Completed);
    EXPECT_TRUE(outcome.imported.empty());
    EXPECT_TRUE(prompts.asked.empty());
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

}  // namespace
}  // namespace TavrikTest
