// The style of a feature-store layer as an instruction list. The store keeps a layer's STYLE as
// the stored bytes of a list because it cannot see the presentation library; this is the one
// place where those bytes become a list and back, for the overlays and the auxiliary charts.
#pragma once

#include "presentation/inst_list.h"

namespace Tavrik {

class DataLayer;
class PresentationLibrary;

// Stores the list as the layer's STYLE; false when the registry cannot be written.
bool SetStyle(DataLayer& layer, const InstList& style, const PresentationLibrary* library);
// Reads the layer's STYLE into the list (emptied first); false, with the list empty, when the
// layer has no style or the stored list is broken.
bool GetStyle(DataLayer& layer, InstList& style, const PresentationLibrary* library);

}  // namespace Tavrik
