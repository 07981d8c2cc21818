// The feature buffers of each drawing thread and the procedures' link to them.
#include "portrayal/draw_lists/draw_buffers.h"

#include "portrayal/draw_lists/feature_visibility.h"
#include "portrayal/labels/format_text256.h"
#include "presentation/procedure_link.h"

namespace Tavrik {

thread_local OECFile::LineData g_lineData;
thread_local OECFile::AreaData g_areaData;
thread_local OecPointEntry g_currentPoint;
thread_local OecSoundingEntry g_currentSounding;

void LinkConditionalSymbology() {
    ProcedureLink link;
    // The lambda runs on the calling thread and so returns that thread's own buffer; storing
    // &g_lineData here would hand every thread the linking thread's copy.
    link.lineData = []() -> const OECFile::LineData* { return &g_lineData; };
    link.areaData = []() -> const OECFile::AreaData* { return &g_areaData; };
    link.currentPoint = []() -> const OecPointEntry* { return &g_currentPoint; };
    link.currentSounding = []() -> const OecSoundingEntry* { return &g_currentSounding; };
    link.isFeatureVisible = &IsFeatureVisible;
    link.formatText256 = &FormatText256;
    // The link is filled in locally first and handed over in this single call.
    SetProcedureLink(link);
}

}  // namespace Tavrik
