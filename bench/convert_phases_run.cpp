// Where one whole-process conversion of an S-57 cell spends its time: the steps of
// convert_cell_run taken one after the other on the main thread (the rule request not beside the
// containment tests, its compression timed apart), each printed in milliseconds from the start of
// main. The process start before main and the exit after it are what hyperfine's time of
// `convert_cell_run` (without arguments it only prints its usage) adds.
// Usage: convert_phases_run CELL.000 OUTPUT.oec PORT
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/convert_cell_common.h"
#include "bench/embedded_tables.h"
#include "core/compression.h"
#include "core/large_page_heap.h"
#include "core/path.h"
#include "net/raw_http.h"
#include "net/request_cipher.h"
#include "presentation/presentation_library.h"
#include "s57/chart_rule_request.h"
#include "s57/s57_reader.h"
#include "s57/to_oec.h"
#include "store/s57_dictionary.h"

namespace {

using Clock = std::chrono::steady_clock;

// Prints the time since the last mark and since main began.
class PhaseClock {
 public:
  void Mark(const char* phase) {
    const Clock::time_point now = Clock::now();
    std::printf("%-28s %7.2f ms  (at %7.2f)\n", phase, Ms(last_, now), Ms(start_, now));
    last_ = now;
  }

 private:
  static double Ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
  }
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_ = start_;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace Tavrik;
  using namespace Tavrik::Bench;
  constexpr const char* kProgram = "convert_phases_run";
  PhaseClock clock;
  if (argc != 4) {
    std::fprintf(stderr, "usage: convert_phases_run CELL.000 OUTPUT.oec PORT\n");
    return 2;
  }
  ReserveLargePageHeap(kProgramHeapReserveBytes);
  clock.Mark("heap reserve");
  PresentationLibrary library;
  if (const std::string why = LoadEmbeddedTables(library); !why.empty()) return Fail(kProgram, why.c_str());
  InitRequestCipher();
  clock.Mark("dictionary and library");

  S57Reader reader(&g_dictionary, kImportCodePage);
  if (!reader.ReadCell(argv[1], false)) return Fail(kProgram, "the cell does not read");
  clock.Mark("reading the base cell");
  std::vector<std::unique_ptr<S57Reader>> updates;
  const std::string stem = PathWithoutExtension(argv[1]);
  for (int number = 1; number <= kMaxS57UpdateNumber; ++number) {
    char extension[16];  // room for any int, which the compiler cannot rule out
    std::snprintf(extension, sizeof extension, ".%03d", number);
    auto update = std::make_unique<S57Reader>(nullptr, kImportCodePage);
    update->base = &reader;
    if (!update->ReadCell(stem + extension, false)) break;
    updates.push_back(std::move(update));
  }
  clock.Mark("reading the updates");
  for (const auto& update : updates)
    if (!reader.ApplyUpdate(*update)) return Fail(kProgram, "an update does not apply");
  clock.Mark("merging the updates");

  ToOEC converter(false);
  if (!converter.BuildGeometry(reader)) return Fail(kProgram, "no geometry");
  clock.Mark("topology and features");
  const std::vector<uint8_t> payload = converter.RulePayload(kEncProduct);
  clock.Mark("rule payload");
  {
    z_stream stream{};
    std::vector<uint8_t> compressed;
    if (!InitGzipDeflate(stream) ||
        DeflateToVector(stream, payload.data(), static_cast<int32_t>(payload.size()), compressed) == 0)
      return Fail(kProgram, "the payload does not compress");
  }
  clock.Mark("payload compression (apart)");
  RawHttp client;
  SetUpRuleClient(client, argv[3]);
  std::vector<uint8_t> records;
  if (ChartRuleRequest::RequestRules(client, "workspace", "bench", 0x5EEDull, payload.data(), payload.size(),
                                     &records) != kRulesSucceeded)
    return Fail(kProgram, "the rule request failed");
  clock.Mark("rule request (whole)");
  converter.WorkOutDepthContextsAhead();
  clock.Mark("depth contexts ahead");
  converter.FillSoundingTreesAhead();
  clock.Mark("soundings' trees ahead");
  if (!converter.ApplyRules(kEncProduct, records)) return Fail(kProgram, "the rules do not apply");
  clock.Mark("rules, layers and trees");
  if (!converter.WriteOEC(argv[2])) return Fail(kProgram, "the chart cell was not written");
  clock.Mark("writing");
  std::printf("payload %zu bytes, reply %zu bytes\n", payload.size(), records.size());
  return 0;
}
