// The shared feature buffers and the procedures' link to them.
#include "portrayal/draw_lists/draw_buffers.h"

#include "portrayal/draw_lists/feature_visibility.h"
#include "portrayal/labels/format_text256.h"
#include "presentation/procedure_link.h"

namespace Tavrik {

OECFile::LineData g_lineData;
OECFile::AreaData g_areaData;
OecPointEntry g_currentPoint;
OecSoundingEntry g_currentSounding;

void LinkConditionalSymbology() {
    ProcedureLink link;
    link.lineData = &g_lineData;
    link.areaData = &g_areaData;
    link.currentPoint = &g_currentPoint;
    link.currentSounding = &g_currentSounding;
    link.isFeatureVisible = &IsFeatureVisible;
    link.formatText256 = &FormatText256;
    SetProcedureLink(link);
}

}  // namespace Tavrik
