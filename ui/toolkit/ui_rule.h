// Layout rules: how a view's edge, centre or size along one axis is found.
//
// A rule either places one point of a view (the self fraction: 0 its left or top edge, 0.5 its
// centre, 1 its right or bottom edge) relative to other views, or gives the view's size. The
// pack's layout resolves rules in passes as the views they refer to are placed. One record holds
// the fields of every kind; each kind reads only its own.
#pragma once

#include <cstdint>

namespace Tavrik {

class uiView;

// A point of another view along the axis of the rule: its low edge plus its extent times the
// fraction. Id 0 is the root group of the pack. When `view` is null the id is looked up in the
// pack each time the rule is evaluated.
struct uiAnchor {
    float fraction = 0;
    std::uint32_t id = 0;
    uiView* view = nullptr;
};

// Length units of rules: millimetres are divided by the host's pixel size; any other unit is
// pixels.
inline constexpr std::int32_t kUnitPixels = 0;
inline constexpr std::int32_t kUnitMm = 1;

struct uiRule {
    enum Kind : std::int32_t {
        kAnchored = 0,      // a coordinate: anchor point + offset
        kInterpolated = 1,  // a coordinate: between two anchor points by factor, + offset
        kSpan = 2,          // a size: (second − first anchor point) × factor, within min and max
        kFixed = 3,         // a size: `size` in `unit`
        kMeasured = 4,      // a size: asked of the view's measure handler
    };

    std::int32_t kind = kAnchored;
    float value = 0;  // the result in pixels, once resolved
    std::uint8_t resolved = 0;

    float selfFraction = 0;
    uiAnchor first;
    uiAnchor second;
    float factor = 0;
    std::int32_t unit = kUnitPixels;  // of `offset`, or of `size` for a fixed rule
    float offset = 0;
    float size = 0;
    std::int32_t minimumUnit = kUnitPixels;
    float minimum = 0;  // 0: no minimum
    std::int32_t maximumUnit = kUnitPixels;
    float maximum = 0;  // 0: no maximum

    bool IsPosition() const noexcept { return kind == kAnchored || kind == kInterpolated; }

    // Fill caller-provided storage with an anchored position (no offset), an anchored position
    // with offset, or a fixed size; value 0 and not resolved.
    static uiRule& MakeRelative(uiRule& rule, float selfFraction, const uiAnchor& anchor);
    static uiRule& MakeRelativeTo(uiRule& rule, float selfFraction, const uiAnchor& anchor, std::int32_t unit,
                                  float offset);
    static uiRule& MakeFixed(uiRule& rule, std::int32_t unit, float size);

    // The same as values, for building views in one expression.
    static uiRule Relative(float selfFraction, float anchorFraction, std::uint32_t anchorId,
                           std::int32_t unit = kUnitPixels, float offset = 0);
    static uiRule Fixed(std::int32_t unit, float size);
    static uiRule Measured();
};

}  // namespace Tavrik
