// What GDAL's DXF reader makes of a drawing's blocks, measured before GDAL reads the drawing. GDAL
// writes every block reference out in full: an insertion (an INSERT, each copy of an array of
// them, a dimension's block, the arrowhead block of a leader or dimension, a multileader's
// arrowheads and content) becomes a copy of the block's entities with the block's own insertions
// expanded in turn, all of it held in memory until the insertion is built. Ten blocks that each
// insert the one before ten times make a billion lines of a drawing of a few kilobytes.
//
// The measure reads the drawing's groups as GDAL's reader splits them (dxf_groups.h), in the
// structure the format gives them: sections, blocks from BLOCK to ENDBLK, entities from one code 0
// group to the next, a POLYLINE with what follows it up to SEQEND, an INSERT with its attributes
// up to SEQEND. Each entity counts the points GDAL draws for it, at least one a group (an arc as
// kArcPoints more, a spline's control point as kSplinePointsPerControlPoint more), and each
// insertion the points of the block it writes out, times the copies. Where the drawing leaves
// room for doubt (blocks of one name, blocks of one handle, which of the styles' arrowheads an
// entity draws) the measure counts every reading together.
//
// A drawing is refused before GDAL expands anything when one insertion would hold more than
// kMaxInsertionPoints points, all insertions together would add more than kMaxInsertedPoints to
// the points the drawing holds itself, blocks nest deeper than kMaxBlockNesting, or a block is
// inserted into itself.
//
// The measure follows the format: GDAL's reader, given entities whose own data it misreads (a
// hatch's or multiline's counts that run past the entity), can take the groups after such an
// entity for more of it, and so see blocks the format does not.
#pragma once

#include <cstdint>
#include <string_view>

namespace Tavrik::Standin {

// GDAL draws an arc or a whole circle as a point every 4 degrees (its OGR_ARC_STEPSIZE default).
inline constexpr std::uint64_t kArcPoints = 91;
// GDAL interpolates a spline with 8 points for each of its control points.
inline constexpr std::uint64_t kSplinePointsPerControlPoint = 8;

// One insertion is built in memory whole: the stand-in holds up to about 40 bytes a point of it
// (measured with circles, lines take less; docs/benchmarks.md), so at most about 160 MB.
inline constexpr std::uint64_t kMaxInsertionPoints = std::uint64_t{4} << 20;
// All insertions together: about the points of the largest drawing the service takes (10 MiB)
// when it is all circles (16 million), so that a drawing's blocks at most about double the
// conversion time a drawing of that size may take.
inline constexpr std::uint64_t kMaxInsertedPoints = std::uint64_t{16} << 20;
// Blocks inserted into blocks: deeper than drawings nest their details, and well inside the 128
// levels past which GDAL's reader leaves blocks out without an error.
inline constexpr int kMaxBlockNesting = 32;

enum class ExpansionVerdict {
    kWithinLimits,
    kDamaged,            // a line GDAL's reader may read otherwise (dxf_groups.h)
    kInsertionTooLarge,  // one insertion holds more than kMaxInsertionPoints
    kTooLarge,           // the insertions add more than kMaxInsertedPoints
    kNestedTooDeep,      // blocks nest deeper than kMaxBlockNesting
    kInsertsItself,      // a block is inserted into itself, directly or through others
};

struct DrawingExpansion {
    ExpansionVerdict verdict = ExpansionVerdict::kWithinLimits;
    // The points all insertions add, and the largest one insertion holds, as far as they were
    // counted (a count past a limit stays past it).
    std::uint64_t insertedPoints = 0;
    std::uint64_t largestInsertion = 0;
};

// Measures a drawing's bytes (a text DXF; other bytes measure as a drawing without insertions).
DrawingExpansion MeasureDrawingExpansion(std::string_view drawing);

}  // namespace Tavrik::Standin
