// The render passes: which cells a frame or a tile draws, in which order, and the drawing state
// they publish for the draw lists.
//
// Quilting: a tile draws from the smallest-scale chart still needed up to the largest, so
// larger-scale charts paint over smaller-scale ones; smaller-scale charts whose area is wholly
// covered by larger-scale ones (the coverage mask) are not drawn at all. Labels go the other way,
// largest scale first, and a label whose anchor is already covered is not placed.
#include "portrayal/frames/render_passes.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "core/rounding.h"
#include "core/view_transform.h"
#include "portrayal/draw_lists/feature_visibility.h"
#include "portrayal/draw_lists/ode_portrayal.h"
#include "portrayal/draw_lists/pixel_transform.h"
#include "portrayal/draw_lists/portrayal_extents.h"
#include "portrayal/draw_lists/s57_draw_c.h"
#include "portrayal/draw_lists/s57_draw_t.h"
#include "portrayal/draw_lists/view_clipping.h"
#include "portrayal/frames/coverage_mask.h"
#include "portrayal/frames/frame_renderer.h"
#include "portrayal/frames/render_pass_state.h"
#include "portrayal/labels/text_style.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "portrayal/tiles/render_tiles.h"
#include "portrayal/view/chart.h"
#include "portrayal/view/pixel_size.h"
#include "portrayal/view/render_thread.h"
#include "presentation/conditional_symbology.h"
#include "presentation/display_settings.h"
#include "presentation/oec_rule_table.h"
#include "presentation/presentation_library.h"
#include "store/chart_library.h"
#include "store/data_source.h"
#include "store/oec_cell_store.h"
#include "ui/canvas/canvas.h"

namespace Tavrik {
namespace {

// Symbols reach up to 15 mm beyond a tile, at the symbol scale.
constexpr double kSymbolReachMm = 15.0;
// Vertices closer than half a millimetre are dropped.
constexpr double kThinningMm = 0.5;

bool Aborted() { return RenderThread::AbortRequested(); }

// What the tile passes of one frame share while they run side by side, readied by the render
// thread before they start and only read while they run: each tile's cells, and each cell open
// (with its rule table) or null when hidden or not to be had. Tile passes then never touch the
// open-cell cache, whose order of use and eviction belong to one thread.
struct SharedTiles {
    std::unordered_map<std::uint64_t, std::vector<const CellEntry*>> cellsOfTile;
    std::unordered_map<const CellEntry*, OECFile*> cells;
    // One renderer for each worker thread, matched to g_symbolRenderer before each frame.
    std::vector<std::unique_ptr<SymbolRenderer>> renderers;
};

SharedTiles& Shared() {
    static SharedTiles shared;
    return shared;
}

// Set on the render thread and the workers while a frame's tiles are drawn side by side.
thread_local const SharedTiles* t_sharedTiles = nullptr;

std::int32_t ThinningPixels() { return RoundHalfAway(kThinningMm / g_pixelSizeMm); }

void SetCellScale(ChartLibrary& library, const ViewTransform& transform, const CellEntry& entry) {
    double factor = 1.0;
    g_cellScale = library.ScaleAtEntry(transform, g_pixelSizeMm, entry, factor);
    g_cellScaleFactor = factor;
}

OECFile* OpenCell(ChartLibrary& library, const CellEntry& entry) {
    return library.CellStore().GetCell(entry.name);
}

bool TileCellHidden(const CellEntry* entry) {
    return t_sharedTiles != nullptr ? OpenPassCell(*entry) == nullptr : IsCellHidden(entry);
}

bool AddCoverageArea(const GeometryI& geometry) {
    if (Aborted()) {
        return false;
    }
    if (g_drawGeometry.PointCount() > 0) {
        ThinDrawGeometryInPlace();
        g_coverageMask.Fill(CoveragePolygon{g_drawGeometry.Points(), g_drawGeometry.PointCount(),
                                            g_drawGeometry.PartSizes(), g_drawGeometry.PartCount()});
    }
    (void)geometry;
    return true;
}

// Adds the cell's coverage to the mask; false when the frame was abandoned.
void FillCellCoverage(OECFile& cell) {
    thread_local OECFile::Feature feature;
    thread_local OECFile::AreaData area;
    cell.ForEachCoverageArea(feature, area, g_coordBuffer, g_drawGeometry, AddCoverageArea, Aborted);
}

// Adds a source's coverage outline to the mask.
void FillSourceCoverage(DataSource& source) {
    if (source.LoadCoverageGeometry(g_drawGeometry) && g_drawGeometry.PointCount() > 0) {
        ThinDrawGeometryInPlace();
        g_coverageMask.Fill(CoveragePolygon{g_drawGeometry.Points(), g_drawGeometry.PointCount(),
                                            g_drawGeometry.PartSizes(), g_drawGeometry.PartCount()});
    }
}

// Collects, draws and resets one cell with a draw list; false when the frame was abandoned.
template <typename DrawList>
bool PortrayCell(DrawList& list, OECFile& cell) {
    list.Collect(cell);
    if (!Aborted()) {
        list.Draw();
    }
    list.Reset();
    return !Aborted();
}

bool MaskEmptyOrFull() { return g_coverageMask.Width() == 0 || g_coverageMask.IsFull(); }

WorldRect ScreenBoxToMetres(const IntRect& box) {
    const IntRect world = g_passTransform.ScreenBoxToWorld(box);
    return WorldRect{world.minX / 100.0, world.minY / 100.0, world.maxX / 100.0, world.maxY / 100.0};
}

bool Overlaps(const CellEntry& entry, const WorldRect& box) {
    return !(entry.extent[0] >= box.maxX || entry.extent[2] <= box.minX || entry.extent[1] >= box.maxY ||
             entry.extent[3] <= box.minY);
}

// The tile pass's transform: world point (x, y) to tile pixel (r·x − column·size, row·size − r·y).
void MoveTransformToTile(const ViewTransform& transform, std::int32_t column, std::int32_t row, std::int32_t size) {
    PixelTransform& t = g_passTransform;
    t.c -= static_cast<double>(column) * size + transform.originX;
    t.f += static_cast<double>(row) * size - transform.originY;
    t.inverseC = -100.0 * t.c / transform.resolution;
    t.inverseF = 100.0 * t.f / transform.resolution;
}

// The cells a tile draws, smallest scale first: those whose extent meets the tile widened by
// what light sectors reach. Sets the pass's transform to the tile.
void QueryTileCells(ChartLibrary& library, const ViewTransform& transform, std::int32_t column, std::int32_t row,
                    std::int32_t tileSize, std::vector<const CellEntry*>& cells) {
    g_passTransform.Setup(transform, ThinningPixels());
    MoveTransformToTile(transform, column, row, tileSize);
    ExtentBox lights;
    ConditionalExtent(1, kCsLIGHTS, lights);
    const WorldRect query = ScreenBoxToMetres(WidenQueryRect(IntRect{0, 0, tileSize, tileSize}, lights));
    library.QueryCells(transform, g_pixelSizeMm, query, cells);
}

}  // namespace

OECFile* OpenPassCell(const CellEntry& entry) {
    if (t_sharedTiles == nullptr) {
        return OpenCell(GetChartLibrary(), entry);
    }
    const auto found = t_sharedTiles->cells.find(&entry);
    return found != t_sharedTiles->cells.end() ? found->second : nullptr;
}

void RenderLabelPass(Chart& chart, const ViewTransform& transform, Canvas& canvas) {
    SymbolRenderer* renderer = g_symbolRenderer;
    if (renderer == nullptr) {
        return;
    }
    renderer->BeginDraw(&canvas);
    if (g_textStyle != nullptr) {
        g_textStyle->SetPixelSize(g_pixelSizeMm);
        g_textStyle->Attach(&canvas);
    }
    const IntRect view{0, 0, transform.width, transform.height};
    g_labelRect = view;
    g_passRect = view;
    g_clipRect = view;
    renderer->clipRect = ClipRect{view.minX, view.minY, view.maxX, view.maxY};
    g_passTransform.Setup(transform, ThinningPixels());
    g_passWorldBox = g_passTransform.ScreenBoxToWorld(g_passRect);
    S57DrawC& labels = S57DrawC::Instance();
    labels.coverageMask = &g_coverageMask;
    std::set<const CellEntry*> drawn;
    ChartLibrary& library = GetChartLibrary();
    std::vector<const CellEntry*> cells;
    library.CellsForView(transform, g_pixelSizeMm, cells);
    g_labelPlane.Clear();
    g_coverageMask.Reset(view.minX, view.minY, view.maxX, view.maxY);
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
        const CellEntry* entry = *it;
        if (Aborted()) break;
        if (IsCellHidden(entry)) continue;
        if (entry->kind != kCellKindOec) {
            DataSource* source = library.OpenOdeSource(entry->name);
            if (source == nullptr) continue;
            SetCellScale(library, transform, *entry);
            RenderOdeSourceLabels(*source);
            if (Aborted()) break;
            drawn.insert(entry);
            if (entry->overlay != 0) continue;
            FillSourceCoverage(*source);
            if (Aborted() || MaskEmptyOrFull()) break;
            continue;
        }
        OECFile* cell = OpenPassCell(*entry);
        if (cell == nullptr) continue;
        SetCellScale(library, transform, *entry);
        if (!PortrayCell(labels, *cell)) break;
        drawn.insert(entry);
        if (entry->overlay != 0) continue;
        FillCellCoverage(*cell);
        if (Aborted() || MaskEmptyOrFull()) break;
    }
    if (!Aborted()) {
        chart.DrawCellFrames(transform, drawn);
    }
    labels.coverageMask = nullptr;
    if (g_textStyle != nullptr) {
        g_textStyle->Detach();
    }
    renderer->EndDraw();
}

bool RenderTilePass(const ViewTransform& transform, Canvas& canvas, std::int32_t column, std::int32_t row,
                    Rgba clear, std::int32_t tileSize) {
    canvas.Clear(clear.r, clear.g, clear.b, clear.a);
    SymbolRenderer* renderer = DrawingRenderer();
    if (renderer == nullptr) {
        return false;
    }
    g_extentRenderer = renderer;
    SoundingGlyphExtent(g_soundingGlyphBox);
    g_passRect = IntRect{0, 0, tileSize, tileSize};
    g_clipRect = IntRect{-2, -2, tileSize + 2, tileSize + 2};
    const std::int32_t margin = RoundHalfAway(renderer->SymbolScale() * kSymbolReachMm / g_pixelSizeMm);
    renderer->clipRect = ClipRect{-margin - 2, -margin - 2, tileSize + margin + 2, tileSize + margin + 2};
    renderer->BeginDraw(&canvas);
    renderer->patternOriginX = -static_cast<std::int64_t>(column) * tileSize;
    renderer->patternOriginY = static_cast<std::int64_t>(row) * tileSize;
    bool drawnInto = false;
    ChartLibrary& library = GetChartLibrary();
    thread_local std::vector<const CellEntry*> queried;
    if (t_sharedTiles == nullptr) {
        QueryTileCells(library, transform, column, row, tileSize, queried);
    } else {
        g_passTransform.Setup(transform, ThinningPixels());
        MoveTransformToTile(transform, column, row, tileSize);
    }
    const std::vector<const CellEntry*>& cells =
        t_sharedTiles == nullptr ? queried : t_sharedTiles->cellsOfTile.at(TileId(column, row));
    std::size_t first = 0;
    if (cells.size() >= 2) {
        IntRect probeRect{-2, -2, tileSize + 2, tileSize + 2};
        const WorldRect probe = ScreenBoxToMetres(probeRect);
        g_coverageMask.Reset(g_passRect.minX, g_passRect.minY, g_passRect.maxX, g_passRect.maxY);
        for (std::size_t i = cells.size() - 1; i >= 1; --i) {
            if (Aborted()) break;
            const CellEntry* entry = cells[i];
            if (TileCellHidden(entry) || !Overlaps(*entry, probe) || entry->overlay != 0) {
                continue;
            }
            if (entry->kind == kCellKindOec) {
                OECFile* cell = OpenPassCell(*entry);
                if (cell == nullptr) continue;
                FillCellCoverage(*cell);
            } else {
                DataSource* source = library.OpenOdeSource(entry->name);
                if (source == nullptr) continue;
                FillSourceCoverage(*source);
            }
            if (Aborted()) break;
            if (MaskEmptyOrFull()) {
                first = i;
                break;
            }
        }
    }
    S57DrawT& draw = S57DrawT::Instance();
    for (std::size_t i = first; i < cells.size() && !Aborted(); ++i) {
        const CellEntry* entry = cells[i];
        if (TileCellHidden(entry)) continue;
        if (entry->kind != kCellKindOec) {
            DataSource* source = library.OpenOdeSource(entry->name);
            if (source == nullptr) continue;
            SetCellScale(library, transform, *entry);
            if (Aborted()) break;
            drawnInto = RenderOdeSource(*source) || drawnInto;
            continue;
        }
        OECFile* cell = OpenPassCell(*entry);
        if (cell == nullptr) continue;
        SetCellScale(library, transform, *entry);
        if (!PortrayCell(draw, *cell)) break;
        drawnInto = true;
    }
    renderer->EndDraw();
    renderer->patternOriginX = 0;
    renderer->patternOriginY = 0;
    return drawnInto;
}

bool PrepareSharedTilePasses(const ViewTransform& transform, const std::vector<std::uint64_t>& tiles,
                             std::int32_t tileSize, std::int32_t workers, const Chart* besideLabelPass) {
    SymbolRenderer* renderer = g_symbolRenderer;
    if (renderer == nullptr || workers < 1) {
        return false;
    }
    SharedTiles& shared = Shared();
    shared.cellsOfTile.clear();
    shared.cells.clear();
    // The tiles' queries reach as far as their lights do, measured as their tile passes measure
    // them; the label pass drawn next measures with what the last tile pass left.
    struct ExtentRendererScope {
        SymbolRenderer* saved = g_extentRenderer;
        ~ExtentRendererScope() { g_extentRenderer = saved; }
    } extentScope;
    g_extentRenderer = renderer;
    ChartLibrary& library = GetChartLibrary();
    OecCellStore& store = library.CellStore();
    std::size_t opened = 0;
    // Opens a chart cell for the passes; false when the frame must draw its tiles alone.
    const auto open = [&](const CellEntry* entry) {
        if (shared.cells.contains(entry)) {
            return true;
        }
        // The cache closes the cell least recently asked for to open another: never one asked
        // for here while fewer than it keeps open are.
        if (opened >= OecCellStore::kMaxOpenCells && !store.IsOpen(entry->name)) {
            return false;
        }
        OECFile* cell = OpenCell(library, *entry);
        opened += cell != nullptr ? 1 : 0;
        // The draw lists load the rule table on first use; loaded here, they only read it. One
        // that does not load would be tried again by every pass, adding to the shared rules.
        if (cell != nullptr && !LoadRuleTable(*cell, g_presentationLibrary)) {
            return false;
        }
        shared.cells.emplace(entry, cell);
        return true;
    };
    // A label pass drawn on the render thread while the workers draw tiles reads the cells of
    // the whole view and those its cell frames outline (it opens user-data sources itself).
    if (besideLabelPass != nullptr) {
        std::vector<const CellEntry*> cells;
        library.CellsForView(transform, g_pixelSizeMm, cells);
        std::erase_if(cells,
                      [](const CellEntry* entry) { return entry->kind != kCellKindOec || IsCellHidden(entry); });
        std::vector<const CellEntry*> framed;
        CellsOutlinedByCoverage(*besideLabelPass, transform, framed);
        cells.insert(cells.end(), framed.begin(), framed.end());
        for (const CellEntry* entry : cells) {
            if (!open(entry)) {
                return false;
            }
        }
    }
    for (const std::uint64_t tile : tiles) {
        std::vector<const CellEntry*>& tileCells = shared.cellsOfTile[tile];
        QueryTileCells(library, transform, TileColumn(tile), TileRow(tile), tileSize, tileCells);
        for (const CellEntry* entry : tileCells) {
            if (IsCellHidden(entry)) {
                shared.cells.emplace(entry, nullptr);
            } else if (entry->kind != kCellKindOec || !open(entry)) {
                // User-data sources read through one database connection each: one thread.
                return false;
            }
        }
        if (Aborted()) {
            return false;
        }
    }
    // Each open cell must still be open: a cell found damaged when handed out again is closed.
    for (auto& [entry, cell] : shared.cells) {
        if (cell != nullptr && cell->IsDamaged()) {
            return false;
        }
    }
    while (shared.renderers.size() < static_cast<std::size_t>(workers)) {
        shared.renderers.push_back(std::make_unique<SymbolRenderer>());
    }
    for (std::int32_t i = 0; i < workers; ++i) {
        shared.renderers[static_cast<std::size_t>(i)]->MatchSettings(*renderer);
    }
    t_sharedTiles = &shared;
    return true;
}

void EnterTilePassWorker(std::int32_t index) {
    SharedTiles& shared = Shared();
    t_sharedTiles = &shared;
    g_threadRenderer = shared.renderers.at(static_cast<std::size_t>(index)).get();
}

void LeaveTilePassWorker() {
    t_sharedTiles = nullptr;
    g_threadRenderer = nullptr;
}

void EndSharedTilePasses() {
    t_sharedTiles = nullptr;
    Shared().cellsOfTile.clear();
    Shared().cells.clear();
}

void ReleaseTilePassWorkers() { Shared().renderers.clear(); }

void InstallRenderPasses() {
    FrameRenderHooks& hooks = GetFrameRenderHooks();
    hooks.labelPass = RenderLabelPass;
    hooks.tilePass = RenderTilePass;
    hooks.prepareSharedTiles = PrepareSharedTilePasses;
    hooks.enterTileWorker = EnterTilePassWorker;
    hooks.leaveTileWorker = LeaveTilePassWorker;
    hooks.endSharedTiles = EndSharedTilePasses;
}

}  // namespace Tavrik
