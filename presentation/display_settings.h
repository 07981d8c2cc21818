// The mariner's parameters and display switches of the S-52 portrayal.
//
// One object, `g_displaySettings`, constructed with its defaults before the application starts.
// The conditional procedures and the render thread read its fields without a lock; every change
// after start-up is made by the setters below through the portrayal link's UpdateAndRedrawAll,
// which applies it while the render thread stands between frames and then redraws every chart,
// so the render thread never sees a half-made change. Fields without a setter keep their
// initial values for the whole run.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "presentation/palette_color.h"

namespace Tavrik {

class DisplaySettings {
public:
    // The defaults, the text-group and viewing-group switches, and the background token.
    DisplaySettings();
    DisplaySettings(const DisplaySettings&) = delete;
    DisplaySettings& operator=(const DisplaySettings&) = delete;

    // Each setter changes nothing, and redraws nothing, when the value is already in force.
    void SetDisplayCategory(std::uint8_t value);
    // Also switches the symbol renderer to the palette of the scheme.
    void SetColorScheme(std::uint8_t value);
    void SetSymbolType(bool simplified);
    void SetBoundaryType(bool symbolized);
    void SetUseNationalLanguage(bool value);
    // Ignored within 1e-6 of the current ratio, within 1e-6 of 0, and when not finite; otherwise
    // also rescales the symbol renderer.
    void SetSymbolRatio(float value);
    // Ignored as SetSymbolRatio.
    void SetFontRatio(float value);

    std::uint8_t twoShades = 0;            // depth areas in two shades only
    double safetyDepth = 10.0;             // metres
    double shallowContour = 5.0;           // metres
    double safetyContour = 10.0;           // metres
    double deepContour = 20.0;             // metres
    std::uint8_t shallowPattern = 0;       // shallow depth areas get the DIAMOND1 pattern
    std::uint8_t shallowDangers = 0;       // mark isolated dangers shallower than the safety contour
    std::uint8_t displayCategory = 2;      // 1 display base, 2 standard, 3 all
    std::uint8_t colorScheme = 0;          // palette scheme id 0, 1 or 2
    std::uint8_t simplifiedSymbols = 1;    // simplified point rule set, else paper-chart set
    std::uint8_t symbolizedBoundaries = 1; // symbolized area boundaries, else plain
    std::uint8_t nationalLanguage = 1;     // show national-language texts
    std::uint8_t ignoreDates = 0;          // skip the date-dependence test of features
    std::int64_t displayDate = -1;         // seconds since 1970; -1 the current time
    std::uint8_t showSoundings = 1;
    std::uint8_t showText = 1;
    float symbolRatio = 1.0f;
    float fontRatio = 1.0f;
    // Text groups (the `group` of TX and TE): a group absent from the map is not drawn.
    std::map<std::int32_t, bool> textGroups;
    // Viewing groups: the feature filter shows a group absent from the map; the conditional
    // procedures that test a group treat an absent one as off.
    std::map<std::int32_t, bool> viewingGroups;
    std::uint8_t dangerNoScaleMin = 0;     // isolated dangers get no minimum display scale
    float minLineLengthMm = 15.0f;         // drawn length compared with line geometry
    std::uint8_t lineGeometryMode = 0;     // which way the engine prepares line geometry
    PaletteColor background;                 // frames and the chart window are cleared with it
    // Per-object display scales, keyed like the object scale table, and catalogue cells not to
    // draw; both stay empty.
    std::map<std::pair<std::int32_t, std::uint8_t>, std::int32_t> objectScales;
    std::set<std::string> hiddenCells;
    float wrapWidthMm = 50.0f;             // width of the box of wrapped texts

private:
    // Stores `value` in `field` through UpdateAndRedrawAll when it differs.
    void ChangeByte(std::uint8_t& field, std::uint8_t value);
    // Switches the groups `keys` on or off, inserting absent ones, through UpdateAndRedrawAll.
    void SwitchGroups(std::map<std::int32_t, bool>& groups, std::initializer_list<std::int32_t> keys, bool on);
};

extern DisplaySettings g_displaySettings;

}  // namespace Tavrik
