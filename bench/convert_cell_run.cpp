// One whole-process conversion of an S-57 cell with its updates into a chart cell, as an import
// does it: the dictionary and presentation library loaded, the cell read, its rules asked of the
// chart service at 127.0.0.1:PORT (the stand-in), the features built and the cell written, on
// the heap reserve the program starts on. The peer is `ogr2ogr -f GPKG` on the same cell
// (compare_peers.sh).
// Usage: convert_cell_run CELL.000 OUTPUT.oec PORT
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/embedded_tables.h"
#include "core/large_page_heap.h"
#include "net/raw_http.h"
#include "net/request_cipher.h"
#include "presentation/presentation_library.h"
#include "s57/chart_rule_request.h"
#include "s57/s57_reader.h"
#include "s57/to_oec.h"
#include "store/s57_dictionary.h"

namespace {

constexpr uint8_t kEncProduct = 1;
constexpr int32_t kImportCodePage = 0;
constexpr int32_t kRequestTimeoutSeconds = 120;

int Fail(const char* why) {
  std::fprintf(stderr, "convert_cell_run: %s\n", why);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace Tavrik;
  if (argc != 4) {
    std::fprintf(stderr, "usage: convert_cell_run CELL.000 OUTPUT.oec PORT\n");
    return 2;
  }
  ReserveLargePageHeap(kProgramHeapReserveBytes);
  PresentationLibrary library;
  if (const std::string why = Bench::LoadEmbeddedTables(library); !why.empty()) return Fail(why.c_str());

  InitRequestCipher();
  g_chartServiceHost = "127.0.0.1";
  g_chartServicePort = static_cast<uint16_t>(std::atoi(argv[3]));
  RawHttp client;
  client.sendTimeout = kRequestTimeoutSeconds;
  client.receiveTimeout = kRequestTimeoutSeconds;
  client.firstAnswerTimeout = kRequestTimeoutSeconds;

  S57Reader reader(&g_dictionary, kImportCodePage);
  if (!reader.ReadCell(argv[1], true)) return Fail("the cell does not read");
  ToOEC converter(false);
  if (!converter.BuildFeatures(reader, kEncProduct, client, "workspace", "bench", 0x5EEDull)) {
    return Fail("the conversion failed");
  }
  if (!converter.WriteOEC(argv[2])) return Fail("the chart cell was not written");
  std::printf("%zu layers, %zu rules\n", converter.layers.size(), converter.rules.size());
  return 0;
}
