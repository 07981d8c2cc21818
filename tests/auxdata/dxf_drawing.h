// DXF drawings written by the tests, the fuzz seeds and the benchmarks of the AutoCAD conversion
// service: a HEADER, an optional TABLES section, the BLOCKS and the ENTITIES, each entity a list
// of groups. Coordinates are degrees near Annapolis, so that a drawing converts from WGS 84.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Tavrik::test {

using DxfGroups = std::vector<std::pair<int, std::string>>;

class DxfDrawing {
public:
    // A block; `handle` is its block record's handle (group 330), which arrowheads name.
    DxfDrawing& Block(const std::string& name, const std::string& handle, const DxfGroups& body) {
        blocks_.push_back({0, "BLOCK"});
        blocks_.push_back({330, handle});
        blocks_.push_back({8, "0"});
        blocks_.push_back({2, name});
        blocks_.push_back({70, "0"});
        blocks_.push_back({10, "0"});
        blocks_.push_back({20, "0"});
        Append(blocks_, body);
        blocks_.push_back({0, "ENDBLK"});
        blocks_.push_back({8, "0"});
        return *this;
    }
    DxfDrawing& Entities(const DxfGroups& entities) {
        Append(entities_, entities);
        return *this;
    }
    DxfDrawing& Tables(const DxfGroups& tables) {
        Append(tables_, tables);
        return *this;
    }

    // The drawing as text, each line ended by `lineEnd`.
    std::string Text(std::string_view lineEnd = "\n") const {
        DxfGroups all = {{0, "SECTION"}, {2, "HEADER"}, {0, "ENDSEC"}};
        if (!tables_.empty()) Section(all, "TABLES", tables_);
        Section(all, "BLOCKS", blocks_);
        Section(all, "ENTITIES", entities_);
        all.push_back({0, "EOF"});
        std::string text;
        for (const auto& [code, value] : all) {
            const std::string number = std::to_string(code);
            text.append(number.size() < 3 ? 3 - number.size() : 0, ' ').append(number).append(lineEnd);
            text.append(value).append(lineEnd);
        }
        return text;
    }

private:
    static void Append(DxfGroups& to, const DxfGroups& groups) { to.insert(to.end(), groups.begin(), groups.end()); }
    static void Section(DxfGroups& all, const char* name, const DxfGroups& groups) {
        all.push_back({0, "SECTION"});
        all.push_back({2, name});
        Append(all, groups);
        all.push_back({0, "ENDSEC"});
    }

    DxfGroups tables_;
    DxfGroups blocks_;
    DxfGroups entities_;
};

inline std::string DxfNumber(double value) { return std::to_string(value); }

inline DxfGroups DxfLine(double x, double y, double dx = 0.001, double dy = 0.001) {
    return {{0, "LINE"},           {8, "0"},
            {10, DxfNumber(x)},      {20, DxfNumber(y)},
            {11, DxfNumber(x + dx)}, {21, DxfNumber(y + dy)}};
}

inline DxfGroups DxfCircle(double x, double y, double radius = 0.0005) {
    return {{0, "CIRCLE"}, {8, "0"}, {10, DxfNumber(x)}, {20, DxfNumber(y)}, {40, DxfNumber(radius)}};
}

// `count` circles of `radius` in rows of `perRow`, `step` apart, from (x, y) on.
inline DxfGroups DxfCircleGrid(int count, int perRow, double x, double y, double step, double radius) {
    DxfGroups circles;
    for (int i = 0; i < count; ++i) {
        const DxfGroups one = DxfCircle(x + (i % perRow) * step, y + (i / perRow) * step, radius);
        circles.insert(circles.end(), one.begin(), one.end());
    }
    return circles;
}

// An insertion of a block at (x, y); `more` adds groups (an array's 70 and 71, say).
inline DxfGroups DxfInsert(const std::string& block, double x, double y, const DxfGroups& more = {}) {
    DxfGroups groups = {{0, "INSERT"}, {8, "0"}, {2, block}, {10, DxfNumber(x)}, {20, DxfNumber(y)}};
    groups.insert(groups.end(), more.begin(), more.end());
    return groups;
}

// `copies` insertions of a block, side by side.
inline DxfGroups DxfInsertions(const std::string& block, int copies, double step) {
    DxfGroups groups;
    for (int i = 0; i < copies; ++i) {
        const DxfGroups one = DxfInsert(block, i * step, 0);
        groups.insert(groups.end(), one.begin(), one.end());
    }
    return groups;
}

// Blocks B0 ... B<levels - 1> (record handles 100, 101, ...): B0 holds one line, and each next
// block inserts the one before `copies` times, so that the last draws copies^(levels - 1) lines.
inline DxfDrawing& FanOutBlocks(DxfDrawing& drawing, int levels, int copies) {
    drawing.Block("B0", "100", DxfLine(0, 0));
    for (int level = 1; level < levels; ++level)
        drawing.Block("B" + std::to_string(level), std::to_string(100 + level),
                      DxfInsertions("B" + std::to_string(level - 1), copies, 0.0001));
    return drawing;
}

// The fan-out blocks, the last inserted once by the drawing.
inline DxfDrawing FanOutDrawing(int levels, int copies) {
    DxfDrawing drawing;
    FanOutBlocks(drawing, levels, copies).Entities(DxfInsert("B" + std::to_string(levels - 1), -76.5, 38.9));
    return drawing;
}

inline DxfGroups DxfJoin(std::initializer_list<DxfGroups> parts) {
    DxfGroups all;
    for (const DxfGroups& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A light polyline of `vertices` vertices, a zigzag in steps of a millionth of a degree.
inline DxfGroups DxfPolyline(int vertices) {
    DxfGroups polyline = {{0, "LWPOLYLINE"}, {8, "0"}, {90, std::to_string(vertices)}, {70, "0"}};
    for (int i = 0; i < vertices; ++i) {
        polyline.push_back({10, DxfNumber(i * 1e-6)});
        polyline.push_back({20, DxfNumber((i % 2) * 1e-6)});
    }
    return polyline;
}

// The fan-out blocks of FanOutBlocks, B0 holding `base`, with each level's insertions hidden from
// a reader that follows the format; the drawing inserts the last block once. A hatch whose count
// of source objects (97) runs past its end leads GDAL's reader to take that many groups after it
// as the hatch's, whatever they are: here the ENDBLK that ends the block B<level>, with its
// layer, and the next block's BLOCK with the six groups of its header as Block writes them. GDAL
// then reads the insertions of that next block, H<level>, as B<level>'s; a reader that follows
// the format sees B<level> hold the hatch alone, and the insertions in a block H<level> that
// nothing inserts.
inline DxfDrawing HiddenFanOutDrawing(int levels, int copies, const DxfGroups& base = DxfLine(0, 0)) {
    constexpr int kSwallowed = 2 + 7;
    const DxfGroups hatch = {{0, "HATCH"}, {8, "0"},  {2, "SOLID"}, {70, "1"}, {71, "0"},
                             {91, "1"},    {92, "1"}, {93, "0"},    {97, std::to_string(kSwallowed)}};
    DxfDrawing drawing;
    drawing.Block("B0", "100", base);
    for (int level = 1; level < levels; ++level) {
        const std::string number = std::to_string(level);
        drawing.Block("B" + number, std::to_string(100 + level), hatch);
        drawing.Block("H" + number, std::to_string(200 + level),
                      DxfInsertions("B" + std::to_string(level - 1), copies, 0.0001));
    }
    drawing.Entities(DxfInsert("B" + std::to_string(levels - 1), -76.5, 38.9));
    return drawing;
}

// A dimension style "Standard" whose leaders draw the block of record handle `handle` as their
// arrowhead, and such a block: two strokes.
inline DxfGroups DxfArrowheadStyle(const std::string& handle = "2C") {
    return {{0, "TABLE"}, {2, "DIMSTYLE"}, {5, "A"},   {70, "1"},     {0, "DIMSTYLE"}, {105, "27"},
            {2, "Standard"}, {70, "0"},    {41, "1.0"}, {341, handle}, {0, "ENDTAB"}};
}
inline DxfGroups DxfArrowhead() { return DxfJoin({DxfLine(0, 0, -1, 0.2), DxfLine(0, 0, -1, -0.2)}); }

// A leader of two vertices in the style "Standard", long enough for its arrowhead.
inline DxfGroups DxfLeader() {
    return {{0, "LEADER"}, {8, "0"},  {3, "Standard"}, {71, "1"}, {72, "0"}, {76, "2"},
            {10, "0"},     {20, "0"}, {30, "0"},       {10, "10"}, {20, "10"}, {30, "0"}};
}

// A multileader of two leader lines, each drawing the block of record handle `arrowhead`.
inline DxfGroups DxfMultileader(const std::string& arrowhead = "2C") {
    return {{0, "MULTILEADER"},    {8, "0"},   {340, "1"}, {342, arrowhead}, {42, "1.0"}, {300, "CONTEXT_DATA{"},
            {40, "1.0"},           {10, "20"}, {20, "20"}, {30, "0"},        {302, "LEADER{"}, {290, "1"},
            {291, "1"},            {10, "20"}, {20, "20"}, {30, "0"},        {11, "1"},   {21, "0"},
            {31, "0"},             {40, "2"},  {304, "LEADER_LINE{"}, {10, "0"}, {20, "0"}, {30, "0"},
            {305, "}"},            {304, "LEADER_LINE{"}, {10, "0"}, {20, "40"}, {30, "0"}, {305, "}"},
            {303, "}"},            {301, "}"}, {170, "1"}, {291, "1"}};
}

// A dimension drawn by its own block.
inline DxfGroups DxfDimension(const std::string& block) {
    return {{0, "DIMENSION"}, {8, "0"}, {2, block}, {10, "0"}, {20, "0"},
            {13, "0"},        {23, "0"}, {14, "10"}, {24, "0"}, {70, "32"}};
}

// A circle, a three-quarter arc and a whole ellipse.
inline DxfGroups DxfCurves() {
    return DxfJoin({DxfCircle(0, 0, 1),
                    {{0, "ARC"}, {8, "0"}, {10, "3"}, {20, "0"}, {40, "1"}, {50, "0"}, {51, "270"}},
                    {{0, "ELLIPSE"}, {8, "0"}, {10, "6"}, {20, "0"}, {11, "2"}, {21, "0"}, {40, "0.5"},
                     {41, "0"}, {42, "6.283185"}}});
}

// A light polyline and a polyline whose vertices bulge into arcs.
inline DxfGroups DxfBulges() {
    return {{0, "LWPOLYLINE"}, {8, "0"},  {90, "3"},   {70, "0"},      {10, "0"},  {20, "0"},  {42, "1"},
            {10, "4"},        {20, "0"},  {42, "-0.5"}, {10, "8"},     {20, "0"},  {0, "POLYLINE"}, {8, "0"},
            {66, "1"},        {70, "0"},  {0, "VERTEX"}, {8, "0"},     {10, "0"},  {20, "5"},  {42, "1"},
            {0, "VERTEX"},    {8, "0"},   {10, "4"},    {20, "5"},     {0, "SEQEND"}, {8, "0"}};
}

// A cubic spline of six control points.
inline DxfGroups DxfSpline() {
    DxfGroups spline = {{0, "SPLINE"}, {8, "0"}, {70, "8"}, {71, "3"}, {72, "10"}, {73, "6"}, {74, "0"}};
    for (const char* knot : {"0", "0", "0", "0", "1", "2", "3", "3", "3", "3"}) spline.push_back({40, knot});
    for (int i = 0; i < 6; ++i) {
        spline.push_back({10, std::to_string(i)});
        spline.push_back({20, std::to_string(i % 2)});
        spline.push_back({30, "0"});
    }
    return spline;
}

// A hatch of two boundaries: a half circle and its diameter; a cubic spline of ten control points
// and the line that closes it.
inline DxfGroups DxfHatch() {
    DxfGroups hatch = {{0, "HATCH"}, {8, "0"},  {10, "0"},  {20, "0"},  {30, "0"},  {2, "SOLID"}, {70, "1"},
                       {71, "0"},    {91, "2"}, {92, "1"},  {93, "2"},  {72, "2"},  {10, "0"},    {20, "0"},
                       {40, "5"},    {50, "0"}, {51, "180"}, {73, "1"}, {72, "1"},  {10, "-5"},   {20, "0"},
                       {11, "5"},    {21, "0"}, {97, "0"},  {92, "1"},  {93, "2"},  {72, "4"},    {94, "3"},
                       {73, "0"},    {74, "0"}, {95, "14"}, {96, "10"}};
    for (const char* knot : {"0", "0", "0", "0", "1", "2", "3", "4", "5", "6", "7", "7", "7", "7"})
        hatch.push_back({40, knot});
    for (int i = 0; i < 10; ++i) {
        hatch.push_back({10, std::to_string(i)});
        hatch.push_back({20, std::to_string(10 + (i % 2) * 2)});
    }
    const DxfGroups closing = {{97, "0"}, {72, "1"}, {10, "9"}, {20, "10"}, {11, "0"}, {21, "10"},
                               {97, "0"}, {75, "0"}, {76, "1"}, {98, "0"}};
    hatch.insert(hatch.end(), closing.begin(), closing.end());
    return hatch;
}

}  // namespace Tavrik::test
