// The per-feature buffers of each drawing thread: before it calls a conditional
// procedure, the engine reads the feature's edge block into g_lineData or g_areaData, and copies
// the point or sounding entry being drawn into g_currentPoint or g_currentSounding. Used by the
// drawing thread only, without locks.
#pragma once

#include "store/oec_file.h"

namespace Tavrik {

extern thread_local OECFile::LineData g_lineData;
extern thread_local OECFile::AreaData g_areaData;
extern thread_local OecPointEntry g_currentPoint;
extern thread_local OecSoundingEntry g_currentSounding;

// Points the conditional procedures at these buffers, the feature display filter and the text
// formatter. Every draw list calls it when it is made; calling it again changes nothing.
void LinkConditionalSymbology();

}  // namespace Tavrik
