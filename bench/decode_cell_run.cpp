// One whole-process decoding of an S-57 cell with its update files merged, as an import reads
// it: the window's import reads on the program's main thread, which starts on the heap reserve,
// so this run starts on it too. The peer is `ogrinfo -ro -oo UPDATES=APPLY -al -so` on the same
// cell (compare_peers.sh).
// Usage: decode_cell_run CELL.000
#include <cstdio>

#include "core/large_page_heap.h"
#include "s57/s57_reader.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: decode_cell_run CELL.000\n");
    return 2;
  }
  Tavrik::ReserveLargePageHeap(Tavrik::kProgramHeapReserveBytes);
  // The code page the import offers by default.
  Tavrik::S57Reader reader(nullptr, 0);
  if (!reader.ReadCell(argv[1], true)) {
    std::fprintf(stderr, "decode_cell_run: %s does not read\n", argv[1]);
    return 1;
  }
  std::printf("%zu features, %zu edges, update %s\n", reader.features.size(), reader.edges.size(),
              reader.dsid.UPDN.c_str());
  return 0;
}
