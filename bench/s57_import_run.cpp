// One whole-process import of a folder of S-57 cells as the import dialog runs it: the tables
// loaded, a workspace session in edit mode on a scratch data folder, the cells collected (sub-folders
// included, updates applied) and each one read, converted with the stand-in's rules, written and
// catalogued through the pause bracket. s57_import_compare.sh times it against the conversion
// tool run on the same cells.
// Usage: s57_import_run FOLDER DATA_FOLDER PORT
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/embedded_tables.h"
#include "cloud/workspace_session.h"
#include "core/large_page_heap.h"
#include "net/request_cipher.h"
#include "presentation/presentation_library.h"
#include "s57/chart_rule_request.h"
#include "s57/s57_folder_import.h"
#include "store/chart_library.h"
#include "store/sqlite_base.h"

namespace {

// Answers as a user importing a new folder does: go on, replace, and import a cell whose updates
// stop short as far as they went, which it tells on the standard error with the report the
// window's question shows.
class Unattended : public Tavrik::S57ImportPrompts {
 public:
  void CellStarting(int, int, const std::string&) override {}
  bool ContinueAfterReadFailure(const std::string& path) override {
    std::fprintf(stderr, "s57_import_run: %s not read\n", path.c_str());
    return true;
  }
  Tavrik::SkipOrReplace AskSkipOrReplace(const std::string&, bool& applyToAll) override {
    applyToAll = true;
    return Tavrik::SkipOrReplace::Replace;
  }
  bool ImportWithUpdatesMissing(const std::string& cellName, const std::string& report) override {
    std::fprintf(stderr, "s57_import_run: %s imported without all its updates: %s\n", cellName.c_str(), report.c_str());
    ++withUpdatesMissing;
    return true;
  }

  int withUpdatesMissing = 0;
};

int Fail(const std::string& why) {
  std::fprintf(stderr, "s57_import_run: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace Tavrik;
  if (argc != 4) {
    std::fprintf(stderr, "usage: s57_import_run FOLDER DATA_FOLDER PORT\n");
    return 2;
  }
  ReserveLargePageHeap(kProgramHeapReserveBytes);
  PresentationLibrary library;
  if (const std::string why = Bench::LoadEmbeddedTables(library); !why.empty()) return Fail(why);
  InitRequestCipher();
  g_chartServiceHost = "127.0.0.1";
  g_chartServicePort = static_cast<uint16_t>(std::atoi(argv[3]));

  const std::filesystem::path data = argv[2];
  std::filesystem::create_directories(data);
  SqliteBase settings;
  if (!settings.OpenConfig((data / ".settings").string())) return Fail("the settings do not open");
  WorkspaceSession& session = WorkspaceSession::Instance();
  session.UseStorage(&settings, data.string(), "BENCH0123456789A");
  session.name = "bench";
  session.user = "bench";
  session.editMode = true;
  GetChartLibrary().SetFolder(data.string());

  std::vector<std::string> cells;
  if (const std::string refusal = CollectS57Cells(argv[1], true, cells); !refusal.empty()) return Fail(refusal);
  Unattended prompts;
  const S57ImportOutcome outcome = ImportS57Cells(cells, S57ImportOptions{}, session, prompts);
  if (outcome.end != S57ImportEnd::Completed) return Fail(outcome.message);
  std::printf("%zu cells imported, %d of them without all their updates\n", outcome.imported.size(),
              prompts.withUpdatesMissing);
  return 0;
}
