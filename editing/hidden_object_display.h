// The hidden objects as the chart draws them: the table of global.ftb that the hidden-object
// layer marks with crosses on the render thread. The UI thread loads and publishes it when the
// layer is switched on and after every hide or show; the layer takes one copy per frame.
#pragma once

#include <string>

#include "portrayal/frames/frame_snapshot.h"
#include "store/hidden_object_table.h"

// The one snapshot of the program, created on first use.
Tavrik::FrameSnapshot<Tavrik::HiddenObjectTable>& HiddenObjectDisplaySnapshot();

// Reads <dataFolder>global.ftb and publishes it (an empty table when the file does not exist).
// False when the file exists but cannot be read: then an empty table is published and the file
// is left as it is, for the user (or a newer program) to deal with.
bool LoadHiddenObjectsForDisplay(const std::string& dataFolder);
