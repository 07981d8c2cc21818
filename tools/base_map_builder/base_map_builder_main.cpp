// Builds a base map of the world, the feature store behind IDR_TAVRIK_WORLD or IDR_TAVRIK_WEB:
//
//   base_map_builder --atlas COUNTRIES.json --projection world|web --out FILE
//
// from Natural Earth's public-domain land and country polygons (the "land" and "countries"
// objects of one world-atlas TopoJSON file, so coasts and country outlines share their arcs). The store
// holds three layers, drawn in this order: "land" (areas filled in the land colour), "countries"
// (areas with their "NAME", outlined dashed) and "coastline" (the land's rings as lines, drawn
// last so the coasts stay solid where country outlines run along them). "world" is in the
// Mercator projection of the WGS-84 ellipsoid (EPSG 3395), "web" in spherical Mercator (EPSG
// 3857), as the chart library of either kind stores its charts.
//
// The layers go through the program's own shapefile import, from shapefiles written into a
// scratch folder; the store is written beside FILE and renamed over it when complete.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "auxdata/shape_import.h"
#include "presentation/instruction_text.h"
#include "presentation/layer_style.h"
#include "presentation/presentation_library.h"
#include "presentation/shipped_library.h"
#include "store/data_source.h"
#include "tools/base_map_builder/world_shapefiles.h"
#include "tools/world_atlas/topology.h"

namespace {

namespace fs = std::filesystem;
using Tavrik::WorldAtlas::Feature;

constexpr const char* kGeographic = "+proj=longlat +datum=WGS84 +no_defs";

struct Options {
    std::string atlas;
    std::string projection;
    std::string out;
};

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--atlas") options.atlas = value;
        else if (key == "--projection") options.projection = value;
        else if (key == "--out") options.out = value;
        else return false;
    }
    return argc % 2 == 1 && !options.atlas.empty() && !options.out.empty() &&
           (options.projection == "world" || options.projection == "web");
}

bool Fail(const std::string& what)
{
    std::fprintf(stderr, "base_map_builder: %s\n", what.c_str());
    return false;
}

// One layer of the store, imported from a scratch shapefile and given its style.
struct LayerPlan {
    const char* name;
    const char* style;
    bool withNames;
};

bool ImportLayer(Tavrik::DataSource& store, const std::string& shapefile, const LayerPlan& plan, bool regularMercator)
{
    Tavrik::DataLayer* layer =
        plan.withNames ? Tavrik::ImportShapeRecords(store, shapefile, regularMercator, plan.name, kGeographic)
                       : Tavrik::ImportShapeGeometry(store, shapefile, regularMercator, plan.name, kGeographic);
    if (layer == nullptr) return Fail(std::string("cannot import the layer ") + plan.name);
    Tavrik::InstList style;
    Tavrik::ParseInstructions(plan.style, style);
    if (style.empty() || !Tavrik::SetStyle(*layer, style, Tavrik::g_presentationLibrary))
        return Fail(std::string("cannot style the layer ") + plan.name);
    return layer->UpdateStats() || Fail(std::string("cannot count the layer ") + plan.name);
}

bool BuildStore(const Options& options, const fs::path& scratch, const std::string& storePath)
{
    Tavrik::WorldAtlas::Topology atlas;
    std::vector<Feature> landFeatures, countryFeatures;
    if (!atlas.Load(options.atlas) || !atlas.ReadFeatures("land", landFeatures) ||
        !atlas.ReadFeatures("countries", countryFeatures))
        return Fail("cannot read the land and countries of " + options.atlas);

    const std::string landShapes = (scratch / "land.shp").string();
    const std::string countryShapes = (scratch / "countries.shp").string();
    const std::string coastShapes = (scratch / "coastline.shp").string();
    if (!Tavrik::BaseMap::WriteAreaShapefile(landShapes, landFeatures) ||
        !Tavrik::BaseMap::WriteAreaShapefile(countryShapes, countryFeatures) ||
        !Tavrik::BaseMap::WriteOutlineShapefile(coastShapes, landFeatures))
        return Fail("cannot write the scratch shapefiles");

    Tavrik::DataSource store;
    if (!store.Create(storePath) || !store.Open(storePath)) return Fail("cannot create " + storePath);
    const bool regularMercator = options.projection == "world";
    const LayerPlan plans[] = {
        {"land", "AC(LANDA)", false},
        {"countries", "LS(DASH,1,CHGRD)", true},
        {"coastline", "LS(SOLD,1,CSTLN)", false},
    };
    const std::string shapefiles[] = {landShapes, countryShapes, coastShapes};
    for (std::size_t i = 0; i < std::size(plans); ++i) {
        if (!ImportLayer(store, shapefiles[i], plans[i], regularMercator)) return false;
    }
    if (!store.Begin() || !store.SetMetaExtent(store.ComputeExtent()) || !store.Commit())
        return Fail("cannot record the store's extent");
    store.Close();
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: base_map_builder --atlas COUNTRIES.json --projection world|web "
                     "--out FILE\n");
        return 2;
    }
    // The styles name colours and line styles of the presentation library the build embedded.
    Tavrik::PresentationLibrary library;
    if (!Tavrik::LoadShippedPresentationLibrary(library)) {
        Fail("no presentation library");
        return 1;
    }
    Tavrik::g_presentationLibrary = &library;

    const fs::path out(options.out);
    const fs::path scratch = fs::path(out).concat(".shapes");
    const std::string partial = fs::path(out).concat(".partial").string();
    std::error_code error;
    fs::remove_all(scratch, error);
    fs::create_directories(scratch, error);
    bool built = !error && BuildStore(options, scratch, partial);
    fs::remove_all(scratch, error);
    if (built) {
        fs::rename(partial, out, error);
        built = !error || Fail("cannot rename the store to " + options.out);
    }
    if (!built) fs::remove(partial, error);
    Tavrik::g_presentationLibrary = nullptr;
    return built ? 0 : 1;
}
