// Lights (the S-52 procedure LIGHTS): a flood, spot or strip light symbol; a flare pointing away
// from the light with its description label; a directional light with its orientation; or a
// sector drawn as two legs and an arc, whose radius tells overlapping sectors of lights at the
// same position apart (the import stored the other lights' sectors with the feature).
#pragma once

#include "presentation/inst_list.h"

namespace Tavrik {

// Appends the instructions of the current light.
void CsLIGHTS(InstList& output);

// SECTR1 and SECTR2 of the current feature; a missing flag is cleared only for a value present
// and not empty (the limit is 0 otherwise).
void CurrentLightSectors(bool& missing1, double& limit1, bool& missing2, double& limit2);

}  // namespace Tavrik
