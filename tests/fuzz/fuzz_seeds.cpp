// Writes the seeds of the fuzz targets that must be built rather than copied from the shared data:
// the embedded presentation-library container and S-57 dictionary, a cell written by the cell
// writer (whole, in the reader target's input form), geometry blobs of the features of real
// cells as the conversion assembles them, hostile GPX documents, damaged copies of a real
// shapefile's files, and DXF drawings of blocks. tools/fuzz.sh runs it before fuzzing.
//
//   fuzz_seeds OUTPUT_FOLDER SHARED_DATA_FOLDER
//
// Each target's seeds go to OUTPUT_FOLDER/<target>/.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/shape_ref.h"
#include "overlays/gpx_import_limits.h"
#include "platform/resources.h"
#include "s57/s57_reader.h"
#include "s57/to_oec.h"
#include "store/oec_file.h"
#include "tests/auxdata/dxf_drawing.h"
#include "tests/s57/oec_sample_cell.h"

namespace {

namespace fs = std::filesystem;

// The reader target's first input byte: take the rest as a whole cell.
constexpr std::uint8_t kWholeCellMode = 0x01;
// Blobs taken from each real cell: enough to reach every shape kind, few enough to fuzz quickly.
constexpr std::size_t kBlobsPerCell = 40;

bool WriteFile(const fs::path& path, std::span<const std::uint8_t> bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::vector<std::uint8_t> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The sample cell whole, and each of its line and area geometries as a blob.
bool WriteSampleSeeds(const fs::path& output)
{
    const fs::path cellPath = output / "sample.oec";
    if (!TavrikTest::WriteSampleCell(cellPath.string())) return false;
    std::vector<std::uint8_t> whole{kWholeCellMode};
    const std::vector<std::uint8_t> cell = ReadFile(cellPath);
    whole.insert(whole.end(), cell.begin(), cell.end());
    bool written = WriteFile(output / "oec_reader_fuzz" / "sample_whole", whole);
    Tavrik::OECFile reader;
    if (!reader.Open(cellPath.string())) return false;
    Tavrik::GeometryI geometry;
    int blobs = 0;
    for (const Tavrik::OecDescriptor& descriptor : reader.Descriptors()) {
        Tavrik::OECFile::FeatureIterator walk;
        walk.StartAll(reader.Stream(), descriptor);
        while (walk.Next()) {
            const auto handle = Tavrik::OECFile::FeatureHandle::FromWalk(walk, descriptor);
            if (!handle.ReadGeometry(reader, geometry)) continue;
            std::vector<std::uint8_t> blob;
            geometry.View(descriptor.prim).Serialize(blob);
            written = WriteFile(output / "geometry_blob_fuzz" / ("sample_" + std::to_string(blobs++)), blob) && written;
        }
    }
    fs::remove(cellPath);
    return written;
}

// Blobs of the line and area features of a real cell, as the conversion assembles them.
bool WriteCellBlobs(const fs::path& cell, const fs::path& output)
{
    Tavrik::S57Reader reader(nullptr, 0);
    Tavrik::ToOEC converter(false);
    if (!reader.ReadCell(cell.string(), true) || !converter.BuildGeometry(reader)) return false;
    const std::size_t step = converter.areaFeatures.size() / kBlobsPerCell + 1;
    bool written = true;
    for (std::size_t i = 0; i < converter.areaFeatures.size(); i += step) {
        std::vector<std::uint8_t> blob;
        converter.areaFeatures[i]->GetGeometry().View(Tavrik::kShapeAreas).Serialize(blob);
        const std::string name = cell.stem().string() + "_area_" + std::to_string(i);
        written = WriteFile(output / "geometry_blob_fuzz" / name, blob) && written;
    }
    return written;
}

bool WriteText(const fs::path& path, const std::string& text)
{
    return WriteFile(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// Documents that once cost the reader dearly or lost a coordinate: one start tag with thousands
// of attributes (some repeating a name in another case), and coordinate child elements beside
// the coordinate attributes.
bool WriteGpxSeeds(const fs::path& output)
{
    const fs::path folder = output / "gpx_parser_fuzz";
    std::string many = "<gpx version=\"1.1\" creator=\"seed\"><wpt lat=\"1\" lon=\"2\"";
    for (int i = 0; i < 2000; ++i) many += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    many += " A7=\"x\" LAT=\"3\"/></gpx>";
    const std::string children = "<gpx version=\"1.1\" creator=\"seed\"><wpt lat=\"1.5\" lon=\"2\"><lat>12.5</lat>"
                                 "<LON>3</LON><name>n</name></wpt><rte><rtept lat=\"4\" lon=\"5\"><lon>6</lon>"
                                 "</rtept></rte><metadata><bounds minlat=\"1\" minlon=\"2\" maxlat=\"3\" maxlon=\"4\">"
                                 "<minlat>0</minlat></bounds></metadata></gpx>";
    // Hostile documents the reader must refuse cleanly: an entity blow-up, nesting past the
    // depth limit, an external entity, and a name and a value that are no UTF-8.
    const std::string blowUp = "<?xml version=\"1.0\"?><!DOCTYPE gpx [<!ENTITY a \"aaaaaaaaaa\">"
                               "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                               "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]><gpx><wpt lat=\"1\" lon=\"2\">"
                               "<name>&d;&d;&d;&d;</name></wpt></gpx>";
    std::string deep = "<gpx><extensions>";
    for (int i = 0; i < 300; ++i) deep += "<x>";
    const std::string external = "<?xml version=\"1.0\"?><!DOCTYPE gpx [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                                 "<gpx><wpt lat=\"1\" lon=\"2\"><desc>&e;</desc></wpt></gpx>";
    const std::string badUtf8 = "<gpx><wpt lat=\"1\" lon=\"2\"><name>\xC3\x28\xED\xA0\x80</name><n\xFF/></wpt></gpx>";
    // Inputs the imports once took in silence: coordinates beyond the earth, which were clamped to
    // its edge, and a route past the limits of its name, a leg and its points.
    const std::string beyond = "<gpx><rte><rtept lat=\"200\" lon=\"1\"/><rtept lat=\"1\" lon=\"999\"/>"
                               "<rtept lat=\"1e308\" lon=\"-1e308\"/><rtept lat=\"-90.5\" lon=\"180\"/></rte></gpx>";
    const std::string longText(kMaxGpxTextBytes + 1, 'n');
    std::string large = "<gpx><rte><name>" + longText + "</name><rtept lat=\"1\" lon=\"2\"><desc>" + longText +
                        "</desc></rtept></rte><trk><trkseg>";
    for (std::size_t i = 0; i <= kMaxRoutePoints; ++i) large += "<trkpt lat=\"1\" lon=\"2\"/>";
    large += "</trkseg></trk></gpx>";
    return WriteText(folder / "beyond_the_earth.gpx", beyond) && WriteText(folder / "past_the_limits.gpx", large) &&
           WriteText(folder / "many_attributes.gpx", many) && WriteText(folder / "coordinate_children.gpx", children) &&
           WriteText(folder / "entity_blow_up.gpx", blowUp) && WriteText(folder / "deep_nesting.gpx", deep) &&
           WriteText(folder / "external_entity.gpx", external) && WriteText(folder / "bad_utf8.gpx", badUtf8);
}

// A real shapefile's files damaged the ways that once imported as success: the ".shp" cut inside
// a record, a ".dbf" with fewer records than shapes, a ".dbf" whose record length runs past the
// file, and ".dbf" headers that cannot be read. The shapefile target routes an input by its first and last bytes (see its source): a
// ".shp" must end on an even byte to stand for the ".shp".
bool WriteShapefileSeeds(const fs::path& data, const fs::path& output)
{
    const fs::path base = data / "shp" / "osm_hawaii" / "gis.osm_railways_free_1";
    if (!fs::exists(base.string() + ".shp")) return true;
    const fs::path folder = output / "shapefile_import_fuzz";
    std::vector<std::uint8_t> shp = ReadFile(base.string() + ".shp");
    shp.resize(shp.size() / 2);
    while (!shp.empty() && (shp.back() & 1) != 0) shp.pop_back();
    bool written = WriteFile(folder / "cut_record.shp", shp);

    const std::vector<std::uint8_t> dbf = ReadFile(base.string() + ".dbf");
    if (dbf.size() < 32) return false;
    std::vector<std::uint8_t> wide = dbf;
    wide[10] = 0xFF;
    wide[11] = 0xFF;
    written = WriteFile(folder / "record_length_65535.dbf", wide) && written;
    // Tables shapelib does not open at all, which imported as if the shapefile had none: a header
    // length past the end of the file, and records of no length.
    std::vector<std::uint8_t> longHeader = dbf;
    longHeader[8] = 0xFF;
    longHeader[9] = 0xFF;
    written = WriteFile(folder / "header_past_the_file.dbf", longHeader) && written;
    std::vector<std::uint8_t> empty = dbf;
    empty[10] = 0;
    empty[11] = 0;
    written = WriteFile(folder / "record_length_0.dbf", empty) && written;
    // Eight records fewer, the file ending after the last of them.
    std::vector<std::uint8_t> shorter = dbf;
    const std::uint32_t records = dbf[4] | dbf[5] << 8 | dbf[6] << 16 | static_cast<std::uint32_t>(dbf[7]) << 24;
    const std::uint32_t kept = records > 8 ? records - 8 : 0;
    for (int i = 0; i < 4; ++i) shorter[4 + i] = static_cast<std::uint8_t>(kept >> (8 * i));
    const std::size_t headerBytes = dbf[8] | dbf[9] << 8;
    const std::size_t recordBytes = dbf[10] | dbf[11] << 8;
    shorter.resize(std::min(shorter.size(), headerBytes + kept * recordBytes));
    return WriteFile(folder / "fewer_records.dbf", shorter) && written;
}

}  // namespace

// A small topology with both objects the readers look for, quantized arcs, a reversed arc entry
// and a geometry of another type.
bool WriteTopologySeed(const fs::path& output)
{
    const std::string_view topology =
        R"({"type":"Topology","transform":{"scale":[0.001,0.001],"translate":[-180,-90]},"objects":{)"
        R"("land":{"type":"GeometryCollection","geometries":[{"type":"Polygon","arcs":[[0,1]]},)"
        R"({"type":"MultiPolygon","arcs":[[[1]],[[-1]]]}]},)"
        R"("countries":{"type":"GeometryCollection","geometries":[{"type":"Polygon","properties":{"name":"A"},)"
        R"("arcs":[[0]]},{"type":"Point","coordinates":[1,2]}]}},)"
        R"("arcs":[[[0,0],[10,0],[0,10],[-10,-10]],[[5,5],[1,1]]]})";
    return WriteFile(output / "world_atlas_topology_fuzz" / "small.json",
                     {reinterpret_cast<const std::uint8_t*>(topology.data()), topology.size()});
}

// Drawings for the measure of a drawing's blocks: every way GDAL inserts a block, in the line ends
// GDAL reads, and blocks nested past the limit.
bool WriteDrawingSeeds(const fs::path& output)
{
    using namespace Tavrik::test;
    DxfDrawing every;
    every.Tables(DxfArrowheadStyle())
        .Block("ARW", "2C", DxfArrowhead())
        .Block("*D1", "2D", DxfLine(0, 0, 10, 0))
        .Block("X", "2E", DxfJoin({DxfCurves(), DxfBulges(), DxfSpline(), DxfHatch(), DxfLeader(), DxfMultileader(),
                                   DxfDimension("*D1"), DxfInsert("ARW", 0, 0, {{70, "3"}, {71, "2"}})}))
        .Entities(DxfJoin({DxfInsertions("X", 2, 1),
                           DxfInsert("ARW", 0, 0, {{66, "1"}, {70, "2"}, {71, "2"}}),
                           {{0, "ATTRIB"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "7"}, {2, "DEPTH"}},
                           {{0, "SEQEND"}, {8, "0"}}}));
    const auto write = [&output](const char* name, const std::string& text) {
        return WriteFile(output / "drawing_expansion_fuzz" / name,
                         {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    };
    bool ok = write("every_insertion.dxf", every.Text());
    ok = write("every_insertion_crlf.dxf", every.Text("\r\n")) && ok;
    ok = write("fan_out.dxf", FanOutDrawing(10, 10).Text()) && ok;
    return ok;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds OUTPUT_FOLDER SHARED_DATA_FOLDER\n");
        return 2;
    }
    const fs::path output = argv[1];
    const fs::path data = argv[2];
    bool ok = WriteFile(output / "pslb_fuzz" / "shipped.pslb", Tavrik::FindResource("IDR_TAVRIK_PSLB"));
    ok = WriteFile(output / "s57_dictionary_fuzz" / "shipped.dict", Tavrik::FindResource("IDR_TAVRIK_DICT")) && ok;
    ok = WriteSampleSeeds(output) && ok;
    ok = WriteTopologySeed(output) && ok;
    ok = WriteDrawingSeeds(output) && ok;
    ok = WriteGpxSeeds(output) && ok;
    ok = WriteShapefileSeeds(data, output) && ok;
    for (const char* cell : {"s57/noaa_US4MD81M/US4MD81M.000", "s57/ecdis_chart1/ENC_ROOT/AA4C1XMS.000"}) {
        if (fs::exists(data / cell)) ok = WriteCellBlobs(data / cell, output) && ok;
    }
    return ok ? 0 : 1;
}
