// The corrections as snapping reads them: kind and vertices of every row of correct.lst in
// OrderNumber order, straight from the file (snapping indexes what is stored).
#include "overlays/correction_snap_reader.h"

#include "editing/correction_snap_link.h"
#include "overlays/correction_store.h"
#include "overlays/overlay_store.h"
#include "overlays/vertex_blob.h"

namespace {

bool ReadStoredCorrections(std::vector<CorrectionShape>& shapes)
{
    std::vector<OverlayRow> rows;
    if (!ReadOverlayRows(kCorrectionFileName, rows)) return false;
    for (const OverlayRow& row : rows) shapes.push_back({row.prim, VerticesFromBlob(row.geom.data(), row.geom.size())});
    return true;
}

}  // namespace

void InstallCorrectionSnapReader() { SetCorrectionShapeReader(ReadStoredCorrections); }
