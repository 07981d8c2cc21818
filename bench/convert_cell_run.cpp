// One whole-process conversion of an S-57 cell with its updates into a chart cell, as an import
// does it: the dictionary and presentation library loaded, the cell read, its rules asked of the
// chart service at 127.0.0.1:PORT (the stand-in), the features built and the cell written, on
// the heap reserve the program starts on. The peer is `ogr2ogr -f GPKG` on the same cell
// (compare_peers.sh).
// Usage: convert_cell_run CELL.000 OUTPUT.oec PORT
#include <cstdio>
#include <string>

#include "bench/convert_cell_common.h"
#include "bench/embedded_tables.h"
#include "core/large_page_heap.h"
#include "net/raw_http.h"
#include "net/request_cipher.h"
#include "presentation/presentation_library.h"
#include "s57/s57_reader.h"
#include "s57/to_oec.h"
#include "store/s57_dictionary.h"

int main(int argc, char** argv) {
  using namespace Tavrik;
  using namespace Tavrik::Bench;
  constexpr const char* kProgram = "convert_cell_run";
  if (argc != 4) {
    std::fprintf(stderr, "usage: convert_cell_run CELL.000 OUTPUT.oec PORT\n");
    return 2;
  }
  ReserveLargePageHeap(kProgramHeapReserveBytes);
  PresentationLibrary library;
  if (const std::string why = LoadEmbeddedTables(library); !why.empty()) return Fail(kProgram, why.c_str());

  InitRequestCipher();
  RawHttp client;
  SetUpRuleClient(client, argv[3]);

  S57Reader reader(&g_dictionary, kImportCodePage);
  if (!reader.ReadCell(argv[1], true)) return Fail(kProgram, "the cell does not read");
  ToOEC converter(false);
  if (!converter.BuildFeatures(reader, kEncProduct, client, "workspace", "bench", 0x5EEDull)) {
    return Fail(kProgram, "the conversion failed");
  }
  if (!converter.WriteOEC(argv[2])) return Fail(kProgram, "the chart cell was not written");
  std::printf("%zu layers, %zu rules\n", converter.layers.size(), converter.rules.size());
  return 0;
}
