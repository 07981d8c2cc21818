// Every row goes into the store inside one transaction, each record read, converted and written
// at once through one geometry buffer. Any failure after the store was created removes it, so
// that a new attempt does not find a half-written dataset in its way. A shapefile that does not
// agree with itself (a record that cannot be read, a table shorter than its header or than the
// shapes) is refused whole: importing the part that reads would pass for the whole file.
#include "auxdata/shape_import.h"

#include "auxdata/ansi_text.h"
#include "auxdata/dataset_name.h"
#include "auxdata/epsg_table.h"
#include "auxdata/projection.h"
#include "auxdata/shape_attributes.h"
#include "auxdata/shape_geometry.h"
#include "auxdata/shapelib_handles.h"
#include "auxdata/store_failure.h"
#include "cloud/workspace_session.h"
#include "core/file_system.h"
#include "core/geometry_buffer.h"
#include "core/path.h"
#include "core/shape_ref.h"
#include "store/sql_names.h"

#include <shapefil.h>

#include <cstdio>
#include <memory>
#include <string>

namespace Tavrik {

namespace {

// The finished store's name is the data folder, the dataset name and this, so "harbour" becomes
// "harbour.ode".
constexpr char kStoreExtension[] = ".ode";
// Appended to the store's name while it is built; the chart library lists only ".ode" files.
constexpr char kUnfinishedSuffix[] = ".importing";

// shapelib's file hooks (which it copies) with its error reports silenced: a file that does not
// open is the import's own message.
SAHooks QuietHooks() {
    SAHooks hooks;
    // The defaults must go in first: the call fills every hook, the error report included, and
    // made after the next line it would bring the printing back.
    SASetupDefaultHooks(&hooks);
    hooks.Error = [](const char*) {};
    return hooks;
}

// An empty owner means the file did not open. Shapelib opens the ".shx" index together with the
// ".shp", so a missing index fails here too.
ShapeFile OpenShapes(const std::string& path) {
    SAHooks hooks = QuietHooks();
    return ShapeFile(SHPOpenLL(path.c_str(), "rb", &hooks));
}

AttributeTable OpenTable(const std::string& path) {
    SAHooks hooks = QuietHooks();
    return AttributeTable(DBFOpenLL(path.c_str(), "rb", &hooks));
}

// The layer kind of a shapefile shape type; 0 for a type the import refuses.
std::uint8_t LayerKindOf(int shapeType) {
    // The Z and M variants share the kind of their plain type. A multipatch or a file of null
    // shapes ends in the default and is refused by the caller.
    switch (shapeType) {
    case SHPT_POINT: case SHPT_POINTZ: case SHPT_POINTM:
    case SHPT_MULTIPOINT: case SHPT_MULTIPOINTZ: case SHPT_MULTIPOINTM: return kLayerPoint;
    case SHPT_ARC: case SHPT_ARCZ: case SHPT_ARCM: return kLayerLine;
    case SHPT_POLYGON: case SHPT_POLYGONZ: case SHPT_POLYGONM: return kLayerArea;
    default: return 0;
    }
}

// The layer kind cannot tell a multipoint from a point, since both are stored as kLayerPoint; the
// file's own shape type has to be asked.
bool IsMultiPoint(int shapeType) {
    return shapeType == SHPT_MULTIPOINT || shapeType == SHPT_MULTIPOINTZ || shapeType == SHPT_MULTIPOINTM;
}

// The record loop of one import, with what it shares between records.
class RecordWriter {
public:
    RecordWriter(DataLayer& layer, const ShapeAttributes& attributes, VertexConversion& conversion,
                 ShapeImportReport& report)
        : layer_(layer), attributes_(attributes), conversion_(conversion), report_(report) {}

    // False means that the store or the attributes refused a row. A record without usable geometry
    // still gives true, and a stray vertex is only noted in the shared conversion, which the
    // caller must look at after each call.
    bool Write(const SHPObject& shape, int record, int shapeType) {
        // This must come before the switch: a multipoint layer is of kind kLayerPoint, and
        // ConvertShapePoint would keep just the first vertex.
        if (IsMultiPoint(shapeType)) return WriteMultiPoint(shape, record);
        switch (layer_.Type()) {
        case kLayerPoint: ConvertShapePoint(shape, conversion_, buffer_); break;
        case kLayerLine: ConvertShapeLines(shape, conversion_, buffer_); break;
        default: ConvertShapeRings(shape, conversion_, buffer_); break;
        }
        const ShapeRef geometry = buffer_.View(layer_.Type());
        if (!geometry.IsValid()) {
            // The import goes on without a row, so rows and records may drift apart: with record 3
            // skipped, record 4 becomes the third row.
            ++report_.skippedRecords;
            return true;
        }
        return WriteRow(geometry, record);
    }

private:
    // Each vertex becomes a row of its own, with the attributes of the record repeated. A record
    // of five vertices, one of them without an image, adds four to the rows and one to the failed
    // vertices.
    bool WriteMultiPoint(const SHPObject& shape, int record) {
        ConvertShapeMultiPoint(shape, conversion_, buffer_);
        if (buffer_.PointCount() == 0) ++report_.skippedRecords;
        for (std::int32_t i = 0; i < buffer_.PointCount(); ++i) {
            // A view of one vertex inside the buffer, not a copy; it holds until the next
            // conversion refills the buffer, which WriteRow does not do.
            const ShapeRef point{kLayerPoint, 1, 0, nullptr, buffer_.Points() + i};
            if (!WriteRow(point, record)) return false;
        }
        return true;
    }

    // The order is fixed: the row is begun, filled with geometry and attributes, then written, and
    // the first step that fails ends the chain. The row is counted only after the store has taken
    // it.
    bool WriteRow(const ShapeRef& geometry, int record) {
        if (!layer_.BeginInsert() || !layer_.SetGeometry(geometry) || !attributes_.SetRecord(layer_, record) ||
            layer_.WriteRow() == 0)
            return false;
        ++report_.rows;
        return true;
    }

    // These are references to the caller's objects, which must outlive the writer; the counts and
    // the stray-vertex flags reach the caller through them.
    DataLayer& layer_;
    const ShapeAttributes& attributes_;
    VertexConversion& conversion_;
    ShapeImportReport& report_;
    GeometryI buffer_;
};

// Everything that can be checked without writing comes first: coordinate systems, shape type,
// table and layer name. Only then is the layer created and filled. The layer is made before the
// transaction begins, so after a failure the caller has to discard the store rather than count on
// the rows being undone.
DataLayer* ImportShapes(DataSource& store, const std::string& shapefilePath, bool regularMercator,
                        const std::string& datasetName, const std::string& sourceDefinition, bool withAttributes,
                        ShapeImportReport* report) {
    // Gathered locally, because `report` may be null, and copied out on each way out. A refusal at
    // the third record can therefore report two rows although nothing is kept.
    ShapeImportReport counts;
    // Every way out without a layer says why.
    const auto fail = [&](std::string why) -> DataLayer* {
        counts.failure = std::move(why);
        if (report) *report = counts;
        return nullptr;
    };
    // The reason is that of the store's last failed call, so it is read at once: in `return
    // storeFailed()` the text is built before the transaction guard is destroyed and can touch the
    // connection.
    const auto storeFailed = [&] { return fail("写入数据集失败（" + StoreFailureReason(store) + "）！"); };
    if (!store.IsOpen()) return fail("打开导入数据集失败！");
    Projection target;
    const int targetCode = regularMercator ? kEpsgWorldMercator : kEpsgWebMercator;
    if (!target.InitFromEpsg(targetCode)) return fail("无法建立目标坐标系EPSG:" + std::to_string(targetCode) + "！");
    const Projection source(sourceDefinition);
    if (!source.IsValid()) return fail("无法识别源数据的坐标系定义：" + sourceDefinition);
    const ProjectionTransform transform(source, target);
    if (!transform.IsValid()) return fail("无法把源数据的坐标系转换到目标坐标系：" + sourceDefinition);

    const ShapeFile shapes = OpenShapes(shapefilePath);
    if (!shapes) return fail("无法打开Shape file:" + shapefilePath);
    int records = 0;
    int shapeType = 0;
    SHPGetInfo(shapes.get(), &records, &shapeType, nullptr, nullptr);
    const std::uint8_t kind = LayerKindOf(shapeType);
    if (kind == 0)
        return fail("不支持的Shape类型" + std::to_string(shapeType) + "（只能导入点、多点、线和面）:" + shapefilePath);

    // Unlike `fail`, this leaves the failure text empty and records the kind of damage;
    // DamageMessage turns that into words later.
    const auto refuse = [&](ShapeFileDamage damage, int record) -> DataLayer* {
        counts.damage = damage;
        counts.damagedRecord = record;
        if (report) *report = counts;
        return nullptr;
    };
    const AttributeTable table = OpenTable(PathWithoutExtension(shapefilePath) + ".dbf");
    if (withAttributes && !table) {
        // A table that exists but does not open is damage, while one that does not exist merely
        // sets `tableMissing`. No single record is concerned, hence -1.
        if (HasAttributeTable(shapefilePath)) return refuse(ShapeFileDamage::kTableUnreadable, -1);
        counts.tableMissing = true;
    }
    // A geometry-only import passes no table even when one was opened, so damage in the table
    // cannot stop it.
    ShapeAttributes attributes(withAttributes ? table.get() : nullptr);
    if (!attributes.IsWhole()) return refuse(ShapeFileDamage::kTableDamaged, -1);
    // A longer table is accepted, a shorter one is not. With 10 shapes and 7 table records
    // `damagedRecord` becomes 7: here it holds the count of records, not an index.
    if (withAttributes && table && DBFGetRecordCount(table.get()) < records)
        return refuse(ShapeFileDamage::kTableShort, DBFGetRecordCount(table.get()));
    FieldSet fields;
    if (!attributes.AddFields(fields)) return fail("属性表的字段无法建立:" + PathWithoutExtension(shapefilePath) + ".dbf");
    const std::string layerName = datasetName.empty() ? PathBaseName(shapefilePath) : datasetName;
    std::string quoted;
    // Only the result matters; the quoted text is not used again. Asking before the layer is
    // created gives the user a message about the name instead of a database error.
    if (!AppendQuotedName(quoted, layerName)) return fail("图层名称不能含有“`”：" + layerName);
    DataLayer* layer = store.CreateLayer(layerName, fields, kind);
    if (!layer) return storeFailed();

    VertexConversion conversion{
        .transform = transform, .sourceGeographic = source.IsLatLong(), .maxLatitude = source.maxLatitude};
    RecordWriter writer(*layer, attributes, conversion, counts);
    TransactionGuard transaction(&store);
    if (!store.Begin()) return storeFailed();
    for (int record = 0; record < records; ++record) {
        // A record without a shape is a null shape, which shapelib returns as an object; no
        // object at all means the record could not be read.
        const Shape shape(SHPReadObject(shapes.get(), record));
        if (!shape) return refuse(ShapeFileDamage::kShapeRecord, record);
        // The stray-vertex flags are set while the record is converted, so they are read after the
        // write. The row may already be in the transaction by then, but returning before Commit
        // keeps it from being committed. A latitude past a pole does not stop the loop; it is
        // counted among the failed vertices.
        if (!writer.Write(*shape, record, shapeType)) return storeFailed();
        if (conversion.notFinite)
            return fail(NotFiniteMessage(conversion, "Shape file第" + std::to_string(record + 1) + "条记录") +
                        "，整个文件未导入:" + shapefilePath);
        if (conversion.notDegrees) return fail(NotDegreesMessage(conversion, "Shape file"));
    }
    if (!store.Commit()) return storeFailed();
    // Set only once Commit has succeeded; on each earlier return the guard still sees an
    // uncommitted transaction.
    transaction.committed = true;
    // Copied on success only, so a failed import reports zero skipped vertices however many had
    // failed by then.
    counts.skippedVertices = conversion.failedVertices;
    if (report) *report = counts;
    return layer;
}

// What an import that succeeded left out, for the dialog to tell; empty when it took everything.
std::string LeftOutMessage(const ShapeImportReport& report) {
    std::string text;
    if (report.skippedVertices > 0)
        text += std::to_string(report.skippedVertices) + "个节点无法转换到目标坐标系，未导入！";
    if (report.skippedRecords > 0) text += std::to_string(report.skippedRecords) + "条记录没有有效的图形，未导入！";
    return text;
}

// The message the dialog shows for a refused shapefile.
std::string DamageMessage(const ShapeImportReport& report, const std::string& shapefilePath) {
    const std::string table = PathWithoutExtension(shapefilePath) + ".dbf";
    switch (report.damage) {
    case ShapeFileDamage::kShapeRecord:
        // Records are numbered from 0 inside and from 1 for the user, so index 0 is shown as
        // record 1. The short-table case below prints its number unchanged because it is a count.
        return AnsiText("Shape file已损坏，第" + std::to_string(report.damagedRecord + 1) + "条记录无法读取:") +
               AnsiText(shapefilePath);
    case ShapeFileDamage::kTableDamaged: return AnsiText("属性表已损坏，记录不完整:") + AnsiText(table);
    case ShapeFileDamage::kTableUnreadable: return AnsiText("属性表已损坏，无法读取:") + AnsiText(table);
    case ShapeFileDamage::kTableShort:
        return AnsiText("属性表只有" + std::to_string(report.damagedRecord) + "条记录，少于图形数:") + AnsiText(table);
    case ShapeFileDamage::kNone: break;
    }
    // Empty when there was no damage, which lets ImportShapefile go on to the next possible
    // reason.
    return {};
}

}  // namespace

bool HasAttributeTable(const std::string& shapefilePath) {
    const std::string base = PathWithoutExtension(shapefilePath);
    // A case-sensitive file system keeps the two spellings apart, so both are tried.
    return FileExists(base + ".dbf") || FileExists(base + ".DBF");
}

DataLayer* ImportShapeRecords(DataSource& store, const std::string& shapefilePath, bool regularMercator,
                              const std::string& datasetName, const std::string& sourceDefinition,
                              ShapeImportReport* report) {
    return ImportShapes(store, shapefilePath, regularMercator, datasetName, sourceDefinition, true, report);
}

DataLayer* ImportShapeGeometry(DataSource& store, const std::string& shapefilePath, bool regularMercator,
                               const std::string& datasetName, const std::string& sourceDefinition,
                               ShapeImportReport* report) {
    return ImportShapes(store, shapefilePath, regularMercator, datasetName, sourceDefinition, false, report);
}

bool CExchanger::ImportShapefile(const std::string& shapefilePath, const std::string& datasetName,
                                 const std::string& sourceDefinition, bool regularMercator, bool geometryOnly,
                                 std::string& message, ShapeImportReport* report) {
    message.clear();
    // A trial open before anything is created; the temporary owner closes the file again at once.
    // The test for the index only chooses the wording of the message.
    if (!OpenShapes(shapefilePath)) {
        const bool hasIndex = FileExists(PathWithoutExtension(shapefilePath) + ".shx");
        message = AnsiText(hasIndex ? "无法打开Shape file:" : "缺少索引文件shx，无法打开Shape file:") + AnsiText(shapefilePath);
        return false;
    }
    // The message doubles as the verdict: an empty one means that the name is accepted.
    message = DatasetNameRefusal(datasetName);
    if (!message.empty()) return false;
    const std::string storePath = GetDataFolder() + datasetName + kStoreExtension;
    if (FileExists(storePath)) {
        message = AnsiText("已存在数据集" + datasetName + "!");
        return false;
    }
    // A leftover of an import that was killed is no dataset: build afresh over it.
    const std::string unfinishedPath = storePath + kUnfinishedSuffix;
    RemoveFile(unfinishedPath);
    DataSource store;
    if (!store.Create(unfinishedPath)) {
        RemoveFile(unfinishedPath);
        message = AnsiText("创建导入数据集失败！");
        return false;
    }
    ShapeImportReport counts;
    bool imported = store.Open(unfinishedPath);
    if (!imported) message = AnsiText("打开导入数据集失败！");
    else if (geometryOnly) imported = ImportShapeGeometry(store, shapefilePath, regularMercator, datasetName, sourceDefinition, &counts) != nullptr;
    else imported = ImportShapeRecords(store, shapefilePath, regularMercator, datasetName, sourceDefinition, &counts) != nullptr;
    // The store must be closed before the rename or the removal below, since Windows refuses both
    // for a file that is still open. The layer pointer was only compared with null and is not used
    // after this.
    store.Close();
    // The reasons are tried from the most specific to the most general, each filling the message
    // only if it is still empty: an earlier message, damage, the failure text, then a general
    // sentence.
    if (!imported && message.empty()) message = DamageMessage(counts, shapefilePath);
    if (!imported && message.empty()) message = AnsiText(counts.failure);
    if (!imported && message.empty()) message = AnsiText("导入Shape file失败:" + shapefilePath);
    // The finished name appears only here, after the commit and the close. A failed rename counts
    // as a failed import, so the file is removed below.
    if (imported && std::rename(unfinishedPath.c_str(), storePath.c_str()) != 0) {
        message = AnsiText("创建导入数据集失败！");
        imported = false;
    }
    if (!imported) RemoveFile(unfinishedPath);
    if (imported) message = AnsiText(LeftOutMessage(counts));
    if (report) *report = counts;
    return imported;
}

}  // namespace Tavrik
