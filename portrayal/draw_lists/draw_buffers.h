// The shared per-feature buffers of the drawing thread: before it calls a conditional
// procedure, the engine reads the feature's edge block into g_lineData or g_areaData, and copies
// the point or sounding entry being drawn into g_currentPoint or g_currentSounding. Used by the
// drawing thread only, without locks.
#pragma once

#include "store/oec_file.h"

namespace Tavrik {

extern OECFile::LineData g_lineData;
extern OECFile::AreaData g_areaData;
extern OecPointEntry g_currentPoint;
extern OecSoundingEntry g_currentSounding;

// Points the conditional procedures at these buffers, the feature display filter and the text
// formatter. Every draw list calls it when it is made; calling it again changes nothing.
void LinkConditionalSymbology();

}  // namespace Tavrik
