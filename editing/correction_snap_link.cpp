// The installed reader of the corrections for snapping; see correction_snap_link.h.
#include "editing/correction_snap_link.h"

namespace {

CorrectionShapeReader& InstalledReader()
{
    static CorrectionShapeReader reader;
    return reader;
}

}  // namespace

void SetCorrectionShapeReader(CorrectionShapeReader reader) { InstalledReader() = std::move(reader); }

bool ReadCorrectionShapes(std::vector<CorrectionShape>& shapes)
{
    shapes.clear();
    const CorrectionShapeReader& reader = InstalledReader();
    return reader && reader(shapes);
}
