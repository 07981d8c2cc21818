// The depth over an obstruction, rock or wreck and whether it is an isolated danger (the S-52
// procedures DEPVAL and UDWHAZ). The depth areas around the object are not searched while
// drawing: the import stored their DRVAL1 values with the object.
#pragma once

#include <cstdint>
#include <memory>

#include "presentation/inst_list.h"

namespace Tavrik {

// What the engine passes to the obstruction and wreck procedures: the rule's display priority,
// category and viewing group and the feature's scale minimum, possibly changed by them, and the
// point or area instructions they make (owned by the record).
struct HazardPortrayal {
    std::uint8_t priority = 0;
    std::uint8_t category = 0;
    std::int32_t viewingGroup = 0;
    std::int32_t scaleMinimum = 0;
    InstList instructions;
};

// The result of CsUDWHAZ; every field starts at its no-change value.
struct HazardOverride {
    static constexpr std::uint8_t kNoByte = 255;
    static constexpr std::int32_t kNoValue = 2147483647;

    std::uint8_t isolatedDanger = 0;
    std::uint8_t priority = kNoByte;
    std::uint8_t category = kNoByte;
    std::int32_t viewingGroup = kNoValue;
    std::int32_t scaleMinimum = kNoValue;
    std::unique_ptr<InstBS> symbol;  // SY ISODGR01 of an isolated danger, owned by the caller

    // Replaces each field of the record that is not at its no-change value.
    void ApplyTo(HazardPortrayal& record) const noexcept;
};

// The least depth and the seabed depth from the stored depth areas; each with a known flag.
void CsDEPVAL(double& leastDepth, bool& leastUnknown, double& seabedDepth, bool& seabedUnknown);

// Tests `depth` against the safety contour and fills `result` for an isolated danger or a hazard
// in deep water (it starts from the no-change values).
void CsUDWHAZ(double depth, HazardOverride& result);

}  // namespace Tavrik
