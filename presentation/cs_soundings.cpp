// SNDFRM and the sounding prefixes.
#include "presentation/cs_soundings.h"

#include <cmath>
#include <cstdio>

#include "presentation/conditional_symbology.h"
#include "presentation/display_settings.h"
#include "presentation/procedure_link.h"

namespace Tavrik {
namespace {

constexpr std::uint8_t kSweptBit = 0x40;
constexpr std::uint8_t kLowAccuracyBit = 0x80;

// The figure shows at most five digits: from 100000 m on a digit would be dropped.
constexpr double kLargestFigure = 100000.0;
// Room for "%f" of any depth below kLargestFigure: five digits, the point and six decimals.
constexpr int kFigureBuffer = 32;

}  // namespace

void CsSNDFRM(double x, bool swept, bool lowAccuracy, std::vector<std::int16_t>& glyphs) {
    glyphs.clear();
    if (!std::isfinite(x) || std::fabs(x) >= kLargestFigure) {
        return;
    }
    const ConditionalSymbologyTable& table = CsTable();
    const double safety = CsSettings().safetyDepth;
    const bool shallow = x < safety || NearlyEqual(x, safety);
    const int first = shallow ? kSOUNDS00 : kSOUNDG00;
    // A prefix the library lacks is left out; a missing digit series refuses the figure below.
    const auto prefix = [&](int index) {
        if (table.prefixes[index] >= 0) glyphs.push_back(table.prefixes[index]);
    };
    const auto digit = [&](int series, int value) { glyphs.push_back(SeriesGlyph(table.series[first + series], value)); };

    if (swept) prefix(shallow ? kSOUNDSB1 : kSOUNDGB1);
    if (lowAccuracy) prefix(shallow ? kSOUNDSC2 : kSOUNDGC2);
    if (x < 0) prefix(kSOUNDSA1);

    x = std::fabs(x);
    const int whole = static_cast<int>(x);
    const double tenths = (x - whole) * 10.0;
    int tenth = static_cast<int>(tenths > 0 ? tenths + 0.5 : tenths - 0.5);
    if (tenth > 9) tenth = 9;
    if (x < 10) {
        digit(1, whole);
        if (tenth > 0) digit(5, tenth);
    } else if (x < 31 && tenth != 0) {
        digit(2, whole / 10);
        digit(1, whole % 10);
        digit(5, tenth);
    } else if (x < 100) {
        digit(1, whole / 10);
        digit(0, whole % 10);
    } else if (x < 1000) {
        digit(2, whole / 100);
        digit(1, whole / 10 % 10);
        digit(0, whole % 10);
    } else if (x < 10000) {
        digit(2, whole / 1000);
        digit(1, whole / 100 % 10);
        digit(0, whole / 10 % 10);
        digit(4, whole % 10);
    } else {
        // Five digits as "%f" writes them; a value that rounds up to six digits is refused.
        char text[kFigureBuffer];
        const int length = std::snprintf(text, sizeof text, "%f", x);
        if (length < 6 || text[5] != '.') {
            glyphs.clear();
            return;
        }
        const int series[5] = {3, 2, 1, 0, 4};
        for (int i = 0; i < 5; ++i) digit(series[i], text[i] - '0');
    }
    for (std::int16_t glyph : glyphs) {
        if (glyph < 0) {
            glyphs.clear();
            return;
        }
    }
}

void CurrentSoundingGlyphs(std::uint32_t depthFactor, std::vector<std::int16_t>& glyphs) {
    glyphs.clear();
    if (depthFactor == 0) {
        return;
    }
    const OecSoundingEntry sounding = CurrentSoundingEntry();
    CsSNDFRM(static_cast<double>(sounding.depth) / static_cast<double>(depthFactor), (sounding.flags & kSweptBit) != 0,
             (sounding.flags & kLowAccuracyBit) != 0, glyphs);
}

void SoundingQuality(bool lowAccuracyIn, bool& swept, bool& lowAccuracy) {
    swept = CurrentAttrList("TECSOU").Has(6);
    lowAccuracy = lowAccuracyIn || CurrentAttrList("QUASOU").HasAny({3, 4, 5, 8, 9}) || CurrentAttrList("STATUS").Has(18);
}

}  // namespace Tavrik
