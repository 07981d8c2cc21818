// The command line of render_view.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Tavrik::RenderView {

struct Options {
    std::string dataFolder;
    double centerLon = 0;
    double centerLat = 0;
    double scale = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string out;
    std::uint8_t scheme = 0;  // 0 day, 1 dusk, 2 night
    std::optional<double> shallow;
    std::optional<double> safetyContour;
    std::optional<double> deep;
    std::optional<double> safetyDepth;
    bool twoShades = false;
    std::optional<std::uint8_t> category;      // 1 base, 2 standard, 3 all
    std::optional<bool> symbolizedBoundaries;
    std::optional<bool> simplifiedPoints;
    bool dataQuality = false;   // show the data-quality zones, hidden after start-up
    bool noDateFilter = false;  // show features whatever their dates and periods
    bool noSoundings = false;   // hide the soundings' viewing group
    bool noText = false;        // hide every text group
    std::optional<float> pixelSizeMm;
    std::vector<std::pair<double, double>> probes;  // longitude, latitude
    bool timings = false;
};

// Reads the arguments (without the program name); false with a one-line reason.
bool ParseOptions(const std::vector<std::string>& arguments, Options& options, std::string& error);

extern const char* const kUsage;

}  // namespace Tavrik::RenderView
