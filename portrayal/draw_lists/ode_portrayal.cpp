// Auxiliary-chart graphics in the tile pass.
#include "portrayal/draw_lists/ode_portrayal.h"

#include <sqlite3.h>

#include <cmath>
#include <vector>

#include "core/shape_ref.h"
#include "portrayal/draw_lists/feature_visibility.h"
#include "portrayal/draw_lists/pixel_transform.h"
#include "portrayal/draw_lists/portrayal_extents.h"
#include "portrayal/draw_lists/view_clipping.h"
#include "portrayal/frames/render_pass_state.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "portrayal/view/render_thread.h"
#include "presentation/conditional_symbology.h"
#include "presentation/cs_soundings.h"
#include "presentation/instruction.h"
#include "presentation/presentation_library.h"
#include "presentation/symbols.h"
#include "store/data_layer.h"
#include "store/data_source.h"
#include "store/field_set.h"
#include "store/query_cursor.h"

namespace Tavrik {
namespace {

constexpr const char* kStyleField = "TAVRIK_STYLE";
constexpr double kScaleSlack = 1.0;

// Clamps before narrowing to 16 bits, so a negative lookup result selects entry 0.
std::int16_t NameIndex(std::int32_t index) { return static_cast<std::int16_t>(index < 0 ? 0 : index); }

std::unique_ptr<InstLS> SolidLine(const char* colour) {
    auto line = std::make_unique<InstLS>();
    line->dash = 0;
    line->width = 1;
    line->color = g_presentationLibrary != nullptr ? NameIndex(g_presentationLibrary->GetColorTable().IndexOf(colour)) : 0;
    return line;
}

// Draws at the shape's first point only and in list order, so later symbols lie over earlier ones.
// Relies on RenderOdeSource having checked that there is a renderer.
void DrawPoint(const QueryCursor& cursor, const ShapeRef& shape, const InstList& list) {
    if (shape.pointCount < 1) return;
    SymbolRenderer& renderer = *DrawingRenderer();
    const IntPoint at = g_passTransform.Map(shape.points[0].x, shape.points[0].y);
    std::vector<std::int16_t> glyphs;
    for (const auto& instruction : list) {
        switch (instruction->type) {
            case kInstSY:
                renderer.DrawSymbol(static_cast<const InstSY&>(*instruction).symbol, at.x, at.y, 0);
                break;
            case kInstSYA: {
                const auto& symbol = static_cast<const InstSYA&>(*instruction);
                // A style may name an attribute this layer does not have; the symbol is then left
                // out instead of being turned by a value that does not exist.
                if (cursor.Fields() != nullptr && cursor.Fields()->IndexOf(symbol.attribute) >= 0) {
                    renderer.DrawSymbolClockwise(at.x, at.y, symbol.symbol, cursor.GetDouble(symbol.attribute));
                }
                break;
            }
            case kInstSYD: {
                const auto& symbol = static_cast<const InstSYD&>(*instruction);
                renderer.DrawSymbolClockwise(at.x, at.y, symbol.symbol, symbol.rotation);
                break;
            }
            case kInstSYS:
                DrawSymbolsAt(static_cast<const InstSYS&>(*instruction).symbols, at.x, at.y);
                break;
            case kInstDP: {
                const auto& depth = static_cast<const InstDP&>(*instruction);
                if (cursor.Fields() != nullptr && cursor.Fields()->IndexOf(depth.field) >= 0) {
                    // The depth is drawn as symbols, not as text: CsSNDFRM turns the number into a
                    // glyph list, placed at the same point.
                    CsSNDFRM(cursor.GetDouble(depth.field), false, false, glyphs);
                    DrawSymbolsAt(glyphs, at.x, at.y);
                }
                break;
            }
            default:
                break;
        }
    }
}

void DrawLines(const GeometryI& shape, const InstList& list) {
    SymbolRenderer& renderer = *DrawingRenderer();
    // With fewer than two parts the whole point array is one line, and the part sizes are not
    // consulted.
    const bool one = shape.PartCount() < 2;
    for (const auto& instruction : list) {
        if (instruction->type == kInstLS) {
            const auto& line = static_cast<const InstLS&>(*instruction);
            const float width = renderer.LineWidthPixels(line.width);
            const Rgba colour = renderer.PaletteColor(line.color);
            if (one) renderer.DrawSimpleLine(shape.Points(), shape.PointCount(), line.dash, width, colour);
            else renderer.DrawSimpleLines(shape.Points(), shape.PartSizes(), shape.PartCount(), line.dash, width, colour);
        } else if (instruction->type == kInstLC) {
            const auto style = static_cast<const InstLC&>(*instruction).linestyle;
            if (one) renderer.DrawComplexLine(shape.Points(), shape.PointCount(), style);
            else renderer.DrawComplexLines(shape.Points(), shape.PartSizes(), shape.PartCount(), style);
        } else if (instruction->type == kInstSL) {
            const auto& line = static_cast<const InstSL&>(*instruction);
            const float width = renderer.LineWidthPixels(line.width);
            const Rgba colour = renderer.PaletteColor(line.color);
            const std::int32_t* sizes = shape.PartSizes();
            const IntPoint* points = shape.Points();
            const std::int32_t parts = one ? 1 : shape.PartCount();
            // DrawPolyline takes one run of points, so the parts are walked here. They lie end to
            // end in one array: parts of 3 and 5 points start at offsets 0 and 3.
            for (std::int32_t part = 0; part < parts; ++part) {
                const std::int32_t count = one ? shape.PointCount() : sizes[part];
                renderer.DrawPolyline(points, count, width, colour, line.cap, line.join);
                points += count;
            }
        }
    }
}

// Handles only the fills of an area style; its line instructions are left to DrawLines, which runs
// afterwards so that outlines lie on top.
void DrawAreaFills(const GeometryI& rings, const InstList& list) {
    SymbolRenderer& renderer = *DrawingRenderer();
    const bool one = rings.PartCount() < 2;
    for (const auto& instruction : list) {
        if (instruction->type == kInstAC) {
            const auto& fill = static_cast<const InstAC&>(*instruction);
            Rgba colour = renderer.PaletteColor(fill.color);
            // The instruction's alpha replaces the one that came with the palette colour.
            colour.a = fill.alpha;
            if (one) renderer.FillPolygon(rings.Points(), rings.PointCount(), colour);
            else renderer.FillPolygonRings(rings.Points(), rings.PartSizes(), rings.PartCount(), colour);
        } else if (instruction->type == kInstAP) {
            const auto pattern = static_cast<const InstAP&>(*instruction).pattern;
            if (one) renderer.FillPattern(rings.Points(), rings.PointCount(), pattern);
            else renderer.FillPatternRings(rings.Points(), rings.PartSizes(), rings.PartCount(), pattern);
        }
    }
}

// Shared edges count as inside, so an area that just touches the box is not clipped.
bool Inside(const IntRect& outer, const IntRect& inner) {
    return inner.minX >= outer.minX && inner.minY >= outer.minY && inner.maxX <= outer.maxX &&
           inner.maxY <= outer.maxY;
}

}  // namespace

// Without a presentation library the indices fall back to 0. A layer type other than point, line
// or area gets an empty list.
InstList DefaultOdeStyle(std::uint8_t layerType) {
    InstList list;
    const PresentationLibrary* library = g_presentationLibrary;
    if (layerType == kLayerPoint) {
        auto symbol = std::make_unique<InstSY>();
        symbol->symbol = library != nullptr ? NameIndex(library->GetSymbols().IndexOf("DEFSYM01")) : 0;
        list.push_back(std::move(symbol));
    } else if (layerType == kLayerLine) {
        list.push_back(SolidLine("CHRED"));
    } else if (layerType == kLayerArea) {
        auto fill = std::make_unique<InstAC>();
        fill->color = library != nullptr ? NameIndex(library->GetColorTable().IndexOf("CHYLW")) : 0;
        fill->alpha = 255;
        list.push_back(std::move(fill));
        list.push_back(SolidLine("CHGRF"));
    }
    return list;
}

// One matching instruction is enough. The types listed here must stay in step with those
// DrawPoint, DrawLines and DrawAreaFills handle: a style made only of a type missing here would be
// replaced by the default look. A style with nothing but text also gives false.
bool OdeStyleHasGraphics(std::uint8_t layerType, const InstList& list) {
    for (const auto& instruction : list) {
        const std::uint8_t t = instruction->type;
        const bool line = t == kInstLS || t == kInstLC || t == kInstSL;
        if (layerType == kLayerPoint &&
            (t == kInstSY || t == kInstSYA || t == kInstSYD || t == kInstSYS || t == kInstDP)) {
            return true;
        }
        if (layerType == kLayerLine && line) return true;
        if (layerType == kLayerArea && (line || t == kInstAC || t == kInstAP)) return true;
    }
    return false;
}

bool IsOdeLayerShown(bool hidden, std::int32_t scaleMin, std::int32_t scaleMax, double scale, double factor) {
    if (hidden) return false;
    // Scales are denominators, so the minimum is the upper limit. With scaleMin 50000, scaleMax
    // 10000 and factor 1.5 the limits are 75000 and 15000: 75001 and 14999 are still shown, 75002
    // and 14998 are not.
    const double low = scaleMin * factor;
    const double high = scaleMax * factor;
    const bool belowMin = scaleMin < 1 || scale <= low || std::fabs(scale - low) <= kScaleSlack;
    const bool aboveMax = scaleMax < 1 || scale >= high || std::fabs(scale - high) <= kScaleSlack;
    return belowMin && aboveMax;
}

bool ReadOdeLayerStyle(DataLayer& layer, OdeLayerStyle& out) {
    const std::uint8_t type = layer.Type();
    // The type and the filter are tested first, so a rejected layer leaves `out` untouched and its
    // style is never parsed.
    if ((type != kLayerPoint && type != kLayerLine && type != kLayerArea) ||
        !IsOdeLayerShown(layer.IsHidden(), layer.MinScale(), layer.MaxScale(), g_cellScale, g_cellScaleFactor)) {
        return false;
    }
    FieldSet* fields = layer.GetFields();
    out.styleField = fields != nullptr ? fields->IndexOf(kStyleField) : -1;
    std::vector<std::uint8_t> stored;
    // A stored style that is empty or fails to parse counts as none, and RenderOdeSource then puts
    // the default in its place.
    out.stored = layer.GetStyle(stored) && !stored.empty() &&
                 ReadStoredInstList(out.style, stored.data(), stored.size(), g_presentationLibrary);
    return true;
}

bool ReadOdeFeatureStyle(const QueryCursor& cursor, std::int32_t field, InstList& list) {
    // `field` counts from the first field, not from the first column of the row: field 2 with
    // fields starting at column 3 is column 5. A negative value on either side means there is no
    // style to read.
    if (field < 0 || cursor.FirstFieldColumn() < 0) return false;
    const int column = cursor.FirstFieldColumn() + field;
    // SQLite wants the blob fetched before its size, since the fetch may convert the value. The
    // pointer lasts only until the statement moves on, so the style is parsed here and the pointer
    // is not kept.
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(cursor.Statement(), column));
    const int size = sqlite3_column_bytes(cursor.Statement(), column);
    return bytes != nullptr && size > 3 &&
           ReadStoredInstList(list, bytes, static_cast<std::size_t>(size), g_presentationLibrary);
}

// Each layer goes through the same steps: choose a style, widen the tile by what that style can
// reach, query that box, then draw row by row. An abort request ends the work between layers or
// rows, and the result then covers only what was done so far.
bool RenderOdeSource(DataSource& source) {
    // The drawing functions above dereference the renderer without testing it; this check covers
    // them all.
    if (DrawingRenderer() == nullptr) return false;
    bool drew = false;
    for (std::int32_t position = 0; position < source.LayerCount(); ++position) {
        if (RenderThread::AbortRequested()) break;
        DataLayer* layer = source.LayerAt(position);
        OdeLayerStyle chosen;
        if (layer == nullptr || !ReadOdeLayerStyle(*layer, chosen)) continue;
        const std::uint8_t type = layer->Type();
        FieldSet* fields = layer->GetFields();
        const std::int32_t styleField = chosen.styleField;
        InstList& style = chosen.style;
        // The default also replaces a stored style that draws nothing for this type, but not when
        // the layer has a style field: the features may then bring their own graphics, and those
        // without any use the stored style as it is.
        if (!chosen.stored || (!OdeStyleHasGraphics(type, style) && styleField < 0)) {
            style = DefaultOdeStyle(type);
        }
        ExtentBox extent;
        // The features' own styles are not known before the query, so the extent of the kCsLIGHTS
        // procedure is used instead of one computed from the layer's style.
        if (styleField >= 0) {
            ConditionalExtent(1, kCsLIGHTS, extent);
        } else {
            for (const auto& instruction : style) InstructionExtent(type, *instruction, extent);
        }
        // A symbol placed outside the tile can still reach into it, so the query box is larger
        // than the tile. The same box serves the overlap test, the query and the clipping decision
        // below.
        g_passWorldBox = g_passTransform.ScreenBoxToWorld(WidenQueryRect(g_passRect, extent));
        // Done before Extent() is tested, because an outdated extent could skip the whole layer.
        if (layer->StatsDirty()) layer->UpdateStats();
        if (!layer->Extent().Overlaps(g_passWorldBox)) continue;
        QueryFilter filter;
        filter.mode = kQueryBox;
        filter.box = g_passWorldBox;
        // Without an order SQLite may return the rows in any sequence, and overlapping features
        // could stack differently from tile to tile.
        filter.tail = "ORDER BY TAVRIK_ID";
        // Points have no size of their own to measure, so no minimum applies to them.
        filter.minimumSize = type == kLayerPoint ? 0 : g_passTransform.tolerance;
        QueryCursor cursor;
        // Field values are requested only where something reads them: the style column, or the
        // attributes that SYA and DP instructions of a point style name.
        if (!layer->Select(filter, cursor, styleField >= 0 || type == kLayerPoint ? fields : nullptr, true,
                           type == kLayerArea)) {
            continue;
        }
        InstList own;
        while (cursor.Next()) {
            if (RenderThread::AbortRequested()) break;
            // Reset for each row, so whatever an earlier row left in `own` is not used for a
            // feature without a style of its own.
            const InstList* use = &style;
            if (ReadOdeFeatureStyle(cursor, styleField, own) && OdeStyleHasGraphics(type, own)) use = &own;
            ShapeRef shape;
            if (!cursor.CurrentShape(shape)) continue;
            drew = true;
            if (type == kLayerPoint) {
                DrawPoint(cursor, shape, *use);
                continue;
            }
            // The mapped shape goes into g_drawGeometry, which the rest of the loop draws from.
            // Points never get here, as DrawPoint maps its single position itself.
            if (shape.kind != type || !MapShapeToDrawGeometry(shape)) continue;
            if (type == kLayerArea) {
                const IntRect bounds = shape.Bounds();
                // Only an area reaching past the widened box is clipped; the result is taken from
                // g_clipOutput, and g_drawGeometry is still needed for the outline.
                if (!Inside(g_passWorldBox, bounds)) {
                    ClipPolygons(g_drawGeometry.Points(), g_drawGeometry.PointCount(), g_drawGeometry.PartSizes(),
                                 g_drawGeometry.PartCount());
                    DrawAreaFills(g_clipOutput, *use);
                } else {
                    DrawAreaFills(g_drawGeometry, *use);
                }
            }
            // Draws lines and area outlines alike, from the unclipped geometry: stroking the
            // clipped rings would also draw the edges that clipping adds along the box.
            DrawLines(g_drawGeometry, *use);
        }
        // Reached after an abort as well, since the break leaves only the row loop.
        cursor.Reset();
    }
    return drew;
}

}  // namespace Tavrik
