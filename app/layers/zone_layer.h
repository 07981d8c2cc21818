// ZoneLyr: the 3- or 6-degree longitude zones drawn over the chart window while the foreign-format
// import dialog is open, each strip outlined and labelled with its zone number and central
// meridian, so the user sees in which zone the data to import lie. A paint overlay: drawn on the
// UI thread at every paint, with the transform current at that paint.
#pragma once

#include <cstdint>

#include "portrayal/view/tracking_layer.h"

// Values of ZoneLyr::mode.
inline constexpr std::uint8_t kZonesThreeDegrees = 0;
inline constexpr std::uint8_t kZonesSixDegrees = 1;
inline constexpr std::uint8_t kZonesOff = 2;

class ZoneLyr : public Tavrik::TrackingLayer {
public:
    explicit ZoneLyr(std::uint8_t zoneMode) noexcept : mode(zoneMode) {}

    // Draws in screen pixels; the chart is not used.
    void Draw(Tavrik::Canvas& canvas, Tavrik::Chart& chart, const ViewTransform& transform) override;

    std::uint8_t mode;  // any value but the 3- and 6-degree modes draws nothing
};
