// The shapefile import on small shapefiles written by the tests: coordinates, attribute types,
// shape kinds and the failures with their messages.
#include "auxdata/ansi_text.h"
#include "auxdata/shape_import.h"
#include "core/code_page.h"
#include "core/file_system.h"
#include "tests/auxdata/import_fixture.h"
#include "tests/auxdata/store_rows.h"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <fstream>
#include <limits>
#include <numbers>

namespace Tavrik {
namespace {

using test::kLonLatWgs84;
using test::kWebMercatorSource;
using test::ReadStore;
using test::ShapeParts;
using test::StoredValue;

// Writes a value as the DBF holds it, without shapelib's formatting.
void WriteRaw(DBFHandle dbf, int record, int field, std::string value) {
    DBFWriteAttributeDirectly(dbf, record, field, value.data());
}

class ShapeImport : public test::ImportFixture {
protected:
    bool Import(const std::string& shp, const std::string& dataset, const std::string& source, bool regular = false,
                bool geometryOnly = false) {
        return CExchanger().ImportShapefile(shp, dataset, source, regular, geometryOnly, message_, &report_);
    }

    std::string message_;
    ShapeImportReport report_;
};

TEST_F(ShapeImport, MetresRoundHalfAwayFromZeroToCentimetres) {
    const auto shp = WriteShapes("half", SHPT_POINT, {{{{0.125, -0.125}}}, {{{-0.004, 0.005}}}});
    ASSERT_TRUE(Import(shp, "half", kWebMercatorSource)) << message_;
    const auto layer = ReadStore(StorePath("half"));
    ASSERT_EQ(layer.rows.size(), 2u);
    EXPECT_EQ(layer.rows[0].points[0], (IntPoint{13, -13}));
    EXPECT_EQ(layer.rows[1].points[0], (IntPoint{0, 1}));
    EXPECT_EQ(layer.name, "half");
    EXPECT_EQ(layer.type, kLayerPoint);
}

// The north-east corner of the square Web-Mercator world, in stored centimetres.
IntPoint WorldCorner() {
    constexpr double kRadius = 6378137.0;
    const double edgeX = kRadius * std::numbers::pi;
    const double edgeY = kRadius * std::log(std::tan(std::numbers::pi / 4 + 85.08405905 * std::numbers::pi / 360));
    return {static_cast<std::int32_t>(std::lround(edgeX * 100)), static_cast<std::int32_t>(std::lround(edgeY * 100))};
}

TEST_F(ShapeImport, GeographicSourceIsClampedToTheMercatorSquare) {
    const auto shp = WriteShapes("clamp", SHPT_POINT, {{{{190.0, 89.0}}}, {{{-200.0, -89.0}}}});
    ASSERT_TRUE(Import(shp, "clamp", kLonLatWgs84)) << message_;
    const auto layer = ReadStore(StorePath("clamp"));
    ASSERT_EQ(layer.rows.size(), 2u);
    EXPECT_EQ(layer.rows[0].points[0], WorldCorner());
    EXPECT_EQ(layer.rows[1].points[0].x, -layer.rows[0].points[0].x);
    EXPECT_EQ(layer.rows[1].points[0].y, -layer.rows[0].points[0].y);
}

// A latitude beyond a pole names no place: stored at the world's edge it would pass for one. Its
// vertex is left out and counted as one without image, and a record it leaves without a shape is
// skipped and counted; latitudes up to the pole, and a pole that rounding carried a little over,
// are still clamped to the edge.
TEST_F(ShapeImport, LatitudesBeyondThePolesAreLeftOutAndCounted) {
    const auto points = WriteShapes("poles", SHPT_POINT,
                                    {{{{-76.5, 38.9}}}, {{{10.0, 95.0}}}, {{{10.0, -91.0}}}, {{{10.0, 180.0}}},
                                     {{{10.0, 90.0000011}}}, {{{10.0, 85.5}}}, {{{10.0, 90.0}}}, {{{10.0, -90.0000009}}}});
    ASSERT_TRUE(Import(points, "poles", kLonLatWgs84)) << message_;
    EXPECT_EQ(report_.rows, 4);
    EXPECT_EQ(report_.skippedRecords, 4);
    EXPECT_EQ(report_.skippedVertices, 4);
    EXPECT_EQ(message_, AnsiText("4个节点无法转换到目标坐标系，未导入！4条记录没有有效的图形，未导入！"));
    const auto layer = ReadStore(StorePath("poles"));
    ASSERT_EQ(layer.rows.size(), 4u);
    EXPECT_EQ(layer.rows[0].points[0], (IntPoint{-851594105, 470735754})) << "the good point where it lies (cs2cs)";
    for (std::size_t r = 1; r < 3; ++r) EXPECT_EQ(layer.rows[r].points[0].y, WorldCorner().y) << r;
    EXPECT_EQ(layer.rows[3].points[0].y, -WorldCorner().y);

    // A line that runs over a pole loses that vertex alone.
    const auto line = WriteShapes("over", SHPT_ARC, {{{{-76.5, 38.9}, {-76.4, 91.0}, {-76.3, 39.0}}}});
    ASSERT_TRUE(Import(line, "over", kLonLatWgs84)) << message_;
    EXPECT_EQ(report_.skippedVertices, 1);
    EXPECT_EQ(report_.skippedRecords, 0);
    const auto over = ReadStore(StorePath("over"));
    ASSERT_EQ(over.rows.size(), 1u);
    EXPECT_EQ(over.rows[0].points.size(), 2u);
    EXPECT_LT(over.rows[0].points[1].y, 480000000) << "the next vertex, not the world's edge";

    // Past a pole and past any degrees: the data are refused as not degrees, as before.
    const auto metres = WriteShapes("metres", SHPT_POINT, {{{{10.0, 95.0}}}, {{{10.0, 4280000.5}}}});
    EXPECT_FALSE(Import(metres, "metres", kLonLatWgs84));
    EXPECT_EQ(message_.rfind(AnsiText("Shape file的坐标(10, 4280000.5)不是经纬度"), 0), 0u) << message_;
}

TEST_F(ShapeImport, RegularMercatorIsTheEllipsoidsAndWebMercatorTheSpheres) {
    const auto shp = WriteShapes("lat", SHPT_POINT, {{{{120.0, 0.0}}}, {{{120.0, 60.0}}}});
    ASSERT_TRUE(Import(shp, "web", kLonLatWgs84, false));
    ASSERT_TRUE(Import(shp, "world", kLonLatWgs84, true));
    const auto web = ReadStore(StorePath("web"));
    const auto world = ReadStore(StorePath("world"));
    ASSERT_EQ(web.rows.size(), 2u);
    ASSERT_EQ(world.rows.size(), 2u);
    EXPECT_EQ(web.rows[0].points[0], world.rows[0].points[0]);
    EXPECT_EQ(web.rows[1].points[0].x, world.rows[1].points[0].x);
    EXPECT_GT(web.rows[1].points[0].y - world.rows[1].points[0].y, 2000000);  // over 20 km apart
}

// A table of every DBF type the import knows, written field by field as a DBF holds them.
class DbfTypes : public ShapeImport {
protected:
    void SetUp() override {
        ShapeImport::SetUp();
        shp_ = WriteShapes("types", SHPT_POINT, {{{{1, 1}}}, {{{2, 2}}}, {{{3, 3}}}});
        // No language-driver byte, as GDAL writes GBK tables: the ANSI code page applies.
        DBFHandle dbf = DBFCreateEx(SourcePath("types.dbf").c_str(), "");
        DBFAddField(dbf, "whole", FTDouble, 10, 0);
        DBFAddField(dbf, "decimal", FTDouble, 10, 2);
        DBFAddNativeFieldType(dbf, "flag", 'L', 1, 0);
        DBFAddNativeFieldType(dbf, "day", 'D', 8, 0);
        DBFAddField(dbf, "tavrik_id", FTString, 20, 0);
        DBFAddField(dbf, GbkText("名称").c_str(), FTString, 40, 0);
        DBFAddNativeFieldType(dbf, "float", 'F', 12, 0);
        const char* wholes[] = {"12.9", "-12.9", "abc"};
        const char* flags[] = {"T", "F", "?"};
        for (int r = 0; r < 3; ++r) {
            WriteRaw(dbf, r, 0, wholes[r]);
            DBFWriteDoubleAttribute(dbf, r, 1, 12.9 + r);
            WriteRaw(dbf, r, 2, flags[r]);
            WriteRaw(dbf, r, 3, "20170331");
            DBFWriteStringAttribute(dbf, r, 4, ("id" + std::to_string(r)).c_str());
            if (r < 2) DBFWriteStringAttribute(dbf, r, 5, GbkText("渤海" + std::to_string(r)).c_str());
            else DBFWriteNULLAttribute(dbf, r, 5);
            WriteRaw(dbf, r, 6, "99999999999");
        }
        DBFClose(dbf);
    }

    static std::string GbkText(const std::string& utf8) { return WideToUtf8(FromUtf8(utf8), kCodePageGbk); }

    std::string shp_;
};

TEST_F(DbfTypes, ValuesFollowTheTypeLetterAndDecimals) {
    ASSERT_TRUE(Import(shp_, "types", kLonLatWgs84)) << message_;
    const auto layer = ReadStore(StorePath("types"));
    const std::vector<std::string> names = {"whole", "decimal", "flag", "day", "tavrik_id_0", "名称", "float"};
    EXPECT_EQ(layer.fieldNames, names);
    const std::vector<std::uint8_t> types = {kFieldInt32, kFieldDouble, kFieldInt32, kFieldInt32, kFieldText, kFieldText,
                                             kFieldInt32};
    EXPECT_EQ(layer.fieldTypes, types);
    ASSERT_EQ(layer.rows.size(), 3u);
    using V = std::vector<StoredValue>;
    const std::int64_t kInt32Max = 2147483647;
    EXPECT_EQ(layer.rows[0].values, (V{std::int64_t{12}, 12.9, std::int64_t{1}, std::int64_t{20170331}, std::string("id0"),
                                      std::string("渤海0"), kInt32Max}));
    EXPECT_EQ(layer.rows[1].values, (V{std::int64_t{-12}, 13.9, std::int64_t{0}, std::int64_t{20170331}, std::string("id1"),
                                      std::string("渤海1"), kInt32Max}));
    EXPECT_EQ(layer.rows[2].values, (V{std::int64_t{0}, 14.9, std::monostate{}, std::int64_t{20170331}, std::string("id2"),
                                      std::monostate{}, kInt32Max}));
}

TEST_F(DbfTypes, LogicalsAcceptEveryLetterOfTrueAndFalse) {
    DBFHandle dbf = DBFOpen(SourcePath("types.dbf").c_str(), "rb+");
    const char* letters[] = {"y", "n", "t"};
    for (int r = 0; r < 3; ++r) WriteRaw(dbf, r, 2, letters[r]);
    DBFClose(dbf);
    ASSERT_TRUE(Import(shp_, "logicals", kLonLatWgs84)) << message_;
    const auto layer = ReadStore(StorePath("logicals"));
    ASSERT_EQ(layer.rows.size(), 3u);
    EXPECT_EQ(layer.rows[0].values[2], StoredValue(std::int64_t{1}));
    EXPECT_EQ(layer.rows[1].values[2], StoredValue(std::int64_t{0}));
    EXPECT_EQ(layer.rows[2].values[2], StoredValue(std::int64_t{1}));
}

TEST_F(DbfTypes, TheCodePageFileDecidesHowTextsAreRead) {
    std::ofstream(SourcePath("types.cpg")) << "UTF-8";
    DBFHandle dbf = DBFOpen(SourcePath("types.dbf").c_str(), "rb+");
    DBFWriteStringAttribute(dbf, 0, 5, "Kēahole");
    DBFClose(dbf);
    ASSERT_TRUE(Import(shp_, "utf8", kLonLatWgs84)) << message_;
    const auto layer = ReadStore(StorePath("utf8"));
    ASSERT_EQ(layer.rows.size(), 3u);
    EXPECT_EQ(layer.rows[0].values[5], StoredValue(std::string("Kēahole")));
}

TEST_F(DbfTypes, GeometryOnlyImportHasNoFields) {
    ASSERT_TRUE(Import(shp_, "bare", kLonLatWgs84, false, true)) << message_;
    const auto layer = ReadStore(StorePath("bare"));
    EXPECT_TRUE(layer.fieldNames.empty());
    EXPECT_EQ(layer.rows.size(), 3u);
}

TEST_F(ShapeImport, MultipointGivesOneRowPerVertexWithTheRecordsAttributes) {
    const auto shp = WriteShapes("multi", SHPT_MULTIPOINT, {{{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}}});
    DBFHandle dbf = DBFCreate(SourcePath("multi.dbf").c_str());
    DBFAddField(dbf, "name", FTString, 10, 0);
    DBFWriteStringAttribute(dbf, 0, 0, "five");
    DBFClose(dbf);
    ASSERT_TRUE(Import(shp, "multi", kWebMercatorSource)) << message_;
    const auto layer = ReadStore(StorePath("multi"));
    ASSERT_EQ(layer.rows.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(layer.rows[i].points, (std::vector<IntPoint>{{i * 100, 0}}));
        EXPECT_EQ(layer.rows[i].values, (std::vector<StoredValue>{std::string("five")}));
    }
}

TEST_F(ShapeImport, RingsAndPartsAreKeptAsTheFileHasThem) {
    const test::Ring outer = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
    const test::Ring hole = {{2, 2}, {8, 2}, {8, 8}, {2, 8}, {2, 2}};
    const auto shp = WriteShapes("rings", SHPT_POLYGON, {{outer, hole}, {outer}});
    ASSERT_TRUE(Import(shp, "rings", kWebMercatorSource)) << message_;
    const auto layer = ReadStore(StorePath("rings"));
    EXPECT_TRUE(layer.fieldNames.empty());  // no .dbf beside the shapefile
    EXPECT_EQ(layer.type, kLayerArea);
    ASSERT_EQ(layer.rows.size(), 2u);
    EXPECT_EQ(layer.rows[0].partSizes, (std::vector<std::int32_t>{5, 5}));
    EXPECT_EQ(layer.rows[0].points[5], (IntPoint{200, 200}));
    EXPECT_TRUE(layer.rows[1].partSizes.empty());
    EXPECT_EQ(layer.rows[1].points.size(), 5u);
}

TEST_F(ShapeImport, VerticesWithoutImageAreLeftOutAndCounted) {
    // Orthographic metres outside the disc of the globe have no longitude and latitude.
    const char* ortho = "+proj=ortho +lat_0=0 +lon_0=0 +datum=WGS84 +units=m +no_defs";
    const auto shp = WriteShapes("ortho", SHPT_ARC,
                                 {{{{0, 0}, {9e7, 0}, {1000, 1000}}, {{9e7, 0}, {1000, 0}}}, {{{9e7, 1}, {9e7, 2}}}});
    ASSERT_TRUE(Import(shp, "ortho", ortho)) << message_;
    EXPECT_EQ(report_.skippedVertices, 4);
    EXPECT_EQ(report_.skippedRecords, 1);
    EXPECT_EQ(report_.rows, 1);
    // The dialog tells what was left out beside the end of the import.
    EXPECT_EQ(message_, AnsiText("4个节点无法转换到目标坐标系，未导入！1条记录没有有效的图形，未导入！"));
    const auto layer = ReadStore(StorePath("ortho"));
    ASSERT_EQ(layer.rows.size(), 1u);
    EXPECT_EQ(layer.rows[0].points.size(), 2u);  // the second part lost its line and went with it
    EXPECT_TRUE(layer.rows[0].partSizes.empty());
}

// Metres of a projected system read as degrees would all be clamped to one corner of the world:
// the import is refused with the way to choose the system, and nothing is stored.
TEST_F(ShapeImport, ProjectedCoordinatesAreNoDegrees) {
    const auto shp = WriteShapes("gk", SHPT_ARC, {{{{12.5, 38.0}, {13.0, 38.5}}}, {{{527000.25, 4280000.5}, {12.0, 38.0}}}});
    EXPECT_FALSE(Import(shp, "gk", kLonLatWgs84));
    EXPECT_EQ(message_, AnsiText("Shape file的坐标(527000.25, 4280000.5)不是经纬度：请在“请选择坐标投影”中选择数据的坐标系，"
                                 "或在“自定义坐标系”中填写它的定义！"));
    EXPECT_FALSE(FileExists(StorePath("gk")));
    // The same metres in their own system import.
    EXPECT_TRUE(Import(shp, "gk", "+proj=tmerc +lat_0=0 +lon_0=120 +k=1 +x_0=500000 +y_0=0 +ellps=GRS80 +units=m +no_defs"))
        << message_;
}

// A coordinate that is no finite number would be clamped into a spike to the world's edge or left
// out without a word: the file is refused with the record that holds it, in any source system.
TEST_F(ShapeImport, CoordinatesThatAreNoFiniteNumberRefuseTheFile) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        int type;
        std::vector<test::ShapeParts> records;
        const char* source;
        const char* record;
        const char* vertex;
    } cases[] = {
        {"spike", SHPT_ARC, {{{{-76.5, 38.9}, {-76.4, 38.95}}}, {{{-76.5, 38.9}, {inf, 38.9}, {-76.4, 39.0}}}},
         kLonLatWgs84, "第2条记录", "(inf, 38.9)"},
        {"hole", SHPT_POLYGON, {{{{0, 0}, {1000, 0}, {1000, nan}, {0, 0}}}}, kWebMercatorSource, "第1条记录",
         "(1000, nan)"},
        {"south", SHPT_POINT, {{{{1, 1}}}, {{{2, 2}}}, {{{3, -inf}}}}, kLonLatWgs84, "第3条记录", "(3, -inf)"},
    };
    for (const auto& c : cases) {
        const auto shp = WriteShapes(c.name, c.type, c.records);
        EXPECT_FALSE(Import(shp, c.name, c.source)) << c.name;
        EXPECT_EQ(message_, AnsiText(std::string("Shape file") + c.record + "的坐标" + c.vertex +
                                     "不是有限的数值，整个文件未导入:" + shp));
        EXPECT_FALSE(FileExists(StorePath(c.name))) << c.name;
    }
}

// A store that cannot be written (here a file size limit in place of a full disk) says why.
TEST_F(ShapeImport, AStoreThatCannotBeWrittenSaysWhy) {
    const std::string world = std::string(TAVRIK_SHARED_DATA) + "/shp/tm_world_borders/TM_WORLD_BORDERS_SIMPL-0.2.shp";
    if (!FileExists(world)) GTEST_SKIP() << "world borders missing";
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 256 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool imported = Import(world, "world", kLonLatWgs84);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);
    EXPECT_FALSE(imported);
    EXPECT_EQ(message_.rfind(AnsiText("写入数据集失败（"), 0), 0u) << WideToUtf8(Utf8ToWide(message_, kCodePageAnsi), kCodePageUtf8);
    EXPECT_FALSE(FileExists(StorePath("world")));
}

TEST_F(ShapeImport, FailuresSayWhyAndLeaveNoStore) {
    const auto shp = WriteShapes("twice", SHPT_POINT, {{{{1, 1}}}});
    ASSERT_TRUE(Import(shp, "twice", kLonLatWgs84));
    EXPECT_FALSE(Import(shp, "twice", kLonLatWgs84));
    EXPECT_EQ(message_, AnsiText("已存在数据集twice!"));

    EXPECT_FALSE(Import(shp, "bad", "+proj=nonsense"));
    EXPECT_EQ(message_, AnsiText("无法识别源数据的坐标系定义：+proj=nonsense"));
    EXPECT_FALSE(FileExists(StorePath("bad")));
    EXPECT_TRUE(Import(shp, "bad", kLonLatWgs84)) << "a failed import must not block the next";

    const auto patch = WriteShapes("patch", 31, {});
    EXPECT_FALSE(Import(patch, "patch", kLonLatWgs84));
    EXPECT_EQ(message_, AnsiText("不支持的Shape类型31（只能导入点、多点、线和面）:" + patch));
    EXPECT_FALSE(FileExists(StorePath("patch")));

    // A name the store cannot hold as a layer's.
    EXPECT_FALSE(Import(shp, "quay`s", kLonLatWgs84));
    EXPECT_EQ(message_, AnsiText("图层名称不能含有“`”：quay`s"));
    EXPECT_FALSE(FileExists(StorePath("quay`s")));

    RemoveFile(SourcePath("twice.shx"));
    EXPECT_FALSE(Import(shp, "noindex", kLonLatWgs84));
    EXPECT_EQ(message_, AnsiText("缺少索引文件shx，无法打开Shape file:" + shp));
    std::ofstream(SourcePath("broken.shp")) << "not a shapefile";
    std::ofstream(SourcePath("broken.shx")) << "not an index";
    EXPECT_FALSE(Import(SourcePath("broken.shp"), "broken", kLonLatWgs84));
    EXPECT_EQ(message_, AnsiText("无法打开Shape file:" + SourcePath("broken.shp")));
}

}  // namespace
}  // namespace Tavrik
