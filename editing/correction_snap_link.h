// What snapping needs of the user's corrections, and who provides it.
//
// The correction store is built above this library, so snapping cannot read it directly: the
// overlay library installs a reader here when the program starts (InstallCorrectionSnapReader),
// and without one there are no corrections to snap to.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/int_geometry.h"

// One correction as snapping sees it: its kind (PRIM: 1 point, 2 line, 3 area) and its vertices
// in hundredths of a metre.
struct CorrectionShape {
    std::int32_t prim = 0;
    std::vector<Tavrik::IntPoint> vertices;
};

// Fills the list with the corrections of correct.lst in their order (OrderNumber); false when the
// store cannot be opened or read.
using CorrectionShapeReader = std::function<bool(std::vector<CorrectionShape>&)>;

// Installed and removed on the UI thread; an empty reader removes it.
void SetCorrectionShapeReader(CorrectionShapeReader reader);
// Through the installed reader; false without one.
bool ReadCorrectionShapes(std::vector<CorrectionShape>& shapes);
