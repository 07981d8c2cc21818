// Stroke digits in the S-52 sizes: each digit fills a cell 1.25 mm wide and 2.5 mm high and is
// drawn with the narrowest S-52 pen. A sounding's places, from the pivot: 1, 2 and 3 stand left
// of it, one cell pitch apart; 0 and 4 right of it; 5 (a tenth) right of it and half a cell
// lower. A contour label's places: 0 the single digit of a value below 10, centred; 2 and 1 the
// tens and units of a larger value, either side of the pivot; 5 and 6 the tenth of a two-digit
// and of a one-digit value, right and lower; 3 and 4 further left. A label's digit has a wide
// halo in the deep-water colour under it.
#include "tools/pslb_builder/digit_glyphs.h"

#include <array>

namespace Tavrik::PslbBuilder {
namespace {

constexpr int kDigits = 10;
constexpr int kPivot = 750;
// S-52 pen widths (0.32 mm steps) of the digit line and of a contour label's halo.
constexpr int kDigitWidth = 1;
constexpr int kHaloWidth = 3;

struct Cell {
    int left;
    int top;
};

// Polylines of each digit in a cell of 125 by 250 (x right, y down); -1 separates polylines.
const std::array<std::vector<int>, kDigits> kDigitShapes = {{
    {25, 0, 100, 0, 125, 25, 125, 225, 100, 250, 25, 250, 0, 225, 0, 25, 25, 0},
    {25, 50, 75, 0, 75, 250},
    {0, 25, 25, 0, 100, 0, 125, 25, 125, 75, 0, 200, 0, 250, 125, 250},
    {0, 25, 25, 0, 100, 0, 125, 25, 125, 100, 100, 125, 50, 125, -1, 100, 125, 125, 150, 125, 225, 100, 250, 25,
     250, 0, 225},
    {100, 250, 100, 0, 0, 175, 125, 175},
    {125, 0, 0, 0, 0, 110, 100, 110, 125, 135, 125, 225, 100, 250, 25, 250, 0, 225},
    {100, 0, 25, 0, 0, 25, 0, 225, 25, 250, 100, 250, 125, 225, 125, 150, 100, 125, 0, 125},
    {0, 0, 125, 0, 125, 25, 50, 250},
    {25, 0, 100, 0, 125, 25, 125, 100, 100, 125, 25, 125, 0, 150, 0, 225, 25, 250, 100, 250, 125, 225, 125, 150,
     100, 125, -1, 25, 125, 0, 100, 0, 25, 25, 0},
    {125, 125, 25, 125, 0, 100, 0, 25, 25, 0, 100, 0, 125, 25, 125, 225, 100, 250, 25, 250},
}};

// Cell of each place, relative to the pivot.
const std::vector<Cell> kSoundingCells = {{50, -125}, {-175, -125}, {-400, -125}, {-625, -125}, {275, -125}, {50, 0}};
const std::vector<Cell> kContourCells = {{-65, -125}, {75, -125}, {-200, -125}, {-475, -125},
                                         {-750, -125}, {185, 0}, {185, 0}};

const std::vector<GlyphSeries> kSeries = {{"SAFCON", 7}, {"SOUNDG", 6}, {"SOUNDS", 6}};

// The vector commands of one digit in pen `pen`: a pen-up to the start of each polyline and a
// pen-down through its points.
std::string DigitVectors(int digit, Cell cell, char pen, int width)
{
    std::string out = std::string("SP") + pen + ";SW" + std::to_string(width) + ";";
    const std::vector<int>& shape = kDigitShapes[static_cast<std::size_t>(digit)];
    bool start = true;
    for (std::size_t i = 0; i < shape.size();) {
        if (shape[i] < 0) {
            start = true;
            ++i;
            continue;
        }
        out += start ? "PU" : "PD";
        out += std::to_string(kPivot + cell.left + shape[i]) + ',' + std::to_string(kPivot + cell.top + shape[i + 1]) +
               ';';
        start = false;
        i += 2;
    }
    return out;
}

}  // namespace

const std::vector<GlyphSeries>& DigitGlyphSeries()
{
    return kSeries;
}

std::vector<std::string> GlyphNames(const GlyphSeries& series)
{
    std::vector<std::string> names;
    for (int place = 0; place < series.places; ++place) {
        for (int digit = 0; digit < kDigits; ++digit) {
            names.push_back(std::string(series.prefix) + std::to_string(place) + std::to_string(digit));
        }
    }
    return names;
}

std::vector<SourceItem> GlyphSeriesItems(const GlyphSeries& series)
{
    const std::string prefix = series.prefix;
    const bool contour = prefix == "SAFCON";
    const std::vector<Cell>& cells = contour ? kContourCells : kSoundingCells;
    // Deep soundings in grey, shallow ones and contour labels in black; a label's halo is
    // drawn first, in the deep-water colour, with the wider pen.
    const std::string digitColor = prefix == "SOUNDG" ? "SNDG1" : "SNDG2";
    const std::vector<std::string> names = GlyphNames(series);
    std::vector<SourceItem> items;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int place = static_cast<int>(i) / kDigits;
        const int digit = static_cast<int>(i) % kDigits;
        const Cell cell = cells[static_cast<std::size_t>(place)];
        SourceItem item;
        item.name = names[i];
        item.pivotX = kPivot;
        item.pivotY = kPivot;
        item.colorRefs = "A" + digitColor;
        if (contour) {
            item.colorRefs += "BDEPDW";
            item.vectors = DigitVectors(digit, cell, 'B', kHaloWidth);
        }
        item.vectors += DigitVectors(digit, cell, 'A', kDigitWidth);
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace Tavrik::PslbBuilder
