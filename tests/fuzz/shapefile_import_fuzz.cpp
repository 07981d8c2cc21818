// The shapefile import on patched files: a small base set (a polygon shapefile with its index
// and a table of every field type) is written once, and each input replaces one of its three
// files. An input that begins like a DBF table (a non-zero first byte) replaces the ".dbf"; one
// that begins with the shapefile magic replaces the ".shx" when its last byte is odd and the
// ".shp" otherwise, so that the shared shapefiles serve as seeds of all three. The import must
// stay in bounds and never store a vertex it could not read.
#include "auxdata/shape_import.h"
#include "store/data_source.h"

#include <shapefil.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

struct BaseSet {
    BaseSet() {
        char pattern[] = "/tmp/tavrik-shapefile-fuzz-XXXXXX";
        folder = mkdtemp(pattern);
        shp = folder + "/base.shp";
        SHPHandle shapes = SHPCreate(shp.c_str(), SHPT_POLYGON);
        const double x[] = {0, 0, 10, 10, 0, 2, 8, 8, 2, 2};
        const double y[] = {0, 10, 10, 0, 0, 2, 2, 8, 8, 2};
        const int starts[] = {0, 5};
        for (int record = 0; record < 2; ++record) {
            SHPObject* shape = SHPCreateObject(SHPT_POLYGON, -1, 2 - record, starts, nullptr, 10 - 5 * record, x, y,
                                               nullptr, nullptr);
            SHPWriteObject(shapes, -1, shape);
            SHPDestroyObject(shape);
        }
        SHPClose(shapes);
        DBFHandle table = DBFCreateEx((folder + "/base.dbf").c_str(), "");
        DBFAddField(table, "name", FTString, 20, 0);
        DBFAddField(table, "count", FTInteger, 9, 0);
        DBFAddField(table, "depth", FTDouble, 12, 3);
        DBFAddNativeFieldType(table, "flag", 'L', 1, 0);
        DBFAddNativeFieldType(table, "day", 'D', 8, 0);
        for (int record = 0; record < 2; ++record) {
            DBFWriteStringAttribute(table, record, 0, "harbour");
            DBFWriteIntegerAttribute(table, record, 1, 12 + record);
            DBFWriteDoubleAttribute(table, record, 2, 3.25);
            DBFWriteLogicalAttribute(table, record, 3, 'T');
            char day[] = "20170331";
            DBFWriteAttributeDirectly(table, record, 4, day);
        }
        DBFClose(table);
        for (const char* extension : {".shp", ".shx", ".dbf"}) files.push_back(Read(folder + "/base" + extension));
    }
    ~BaseSet() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string folder;
    std::string shp;
    std::vector<std::string> files;  // .shp, .shx, .dbf
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const BaseSet base;
    if (size == 0) return 0;
    const bool magic = size >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 0x27 && data[3] == 0x0A;
    const std::size_t patched = data[0] != 0 ? 2 : magic && (data[size - 1] & 1) ? 1 : 0;
    const char* extensions[] = {".shp", ".shx", ".dbf"};
    for (std::size_t i = 0; i < 3; ++i) {
        std::ofstream out(base.folder + "/case" + extensions[i], std::ios::binary | std::ios::trunc);
        if (i == patched) out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        else out << base.files[i];
    }
    Tavrik::DataSource store;
    if (!store.Create(":memory:")) return 0;
    Tavrik::ImportShapeRecords(store, base.folder + "/case.shp", false, "case", "+proj=longlat +datum=WGS84 +no_defs");
    return 0;
}
