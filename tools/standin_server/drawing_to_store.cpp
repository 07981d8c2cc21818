// Multi-part entities keep their parts in one row (lines) or their rings in one row (areas);
// the members of a geometry collection become rows of their own. A drawing is converted whole or
// not at all: GDAL's reader stops where a drawing is cut short or damaged and reports it as an
// error, so a drawing without its end marker, or one whose reading reported an error, is
// refused rather than converted as far as it reads.
#include "tools/standin_server/drawing_to_store.h"

#include "auxdata/projection.h"
#include "auxdata/shape_geometry.h"
#include "auxdata/store_failure.h"
#include "core/file_system.h"
#include "core/geometry_buffer.h"
#include "core/shape_ref.h"
#include "portrayal/view/world_coordinates.h"
#include "store/data_source.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <memory>
#include <mutex>

namespace Tavrik::Standin {

namespace {

constexpr const char* kLayerSuffixes[] = {"", "_Point", "_Line", "_Area"};
constexpr char kLayerField[] = "Layer";

struct DatasetCloser {
    void operator()(GDALDataset* dataset) const noexcept { GDALClose(dataset); }
};

// Whether the drawing ends with the "EOF" group that closes every DXF file (text or binary),
// after any blanks and zero bytes a writer may put after it. The file is read backwards block by
// block until the marker's place is reached.
bool HasEndMarker(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    std::string last;  // the last bytes before the trailing blanks, up to the marker's length
    std::array<char, 4096> block{};
    for (std::streamoff end = in.tellg(); end > 0 && last.size() < 3;) {
        const std::streamoff start = std::max<std::streamoff>(0, end - static_cast<std::streamoff>(block.size()));
        in.seekg(start);
        if (!in.read(block.data(), end - start)) return false;
        for (std::streamoff i = end - start; i-- > 0 && last.size() < 3;) {
            const char c = block[static_cast<std::size_t>(i)];
            if (last.empty() && (c == '\0' || std::isspace(static_cast<unsigned char>(c)))) continue;
            last.insert(last.begin(), c);
        }
        end = start;
    }
    return last == "EOF";
}

// Counts the errors GDAL reports on this thread while it lives (GDAL keeps its handlers per
// thread, and the service converts on the threads of its connections).
class ReadErrors {
public:
    ReadErrors() { CPLPushErrorHandlerEx(&ReadErrors::Count, this); }
    ~ReadErrors() { CPLPopErrorHandler(); }
    ReadErrors(const ReadErrors&) = delete;
    ReadErrors& operator=(const ReadErrors&) = delete;

    int count = 0;

private:
    static void CPL_STDCALL Count(CPLErr level, CPLErrorNum, const char*) {
        if (level == CE_Failure || level == CE_Fatal) ++static_cast<ReadErrors*>(CPLGetErrorHandlerUserData())->count;
    }
};

class StoreWriter {
public:
    StoreWriter(DataSource& store, const DrawingConversion& conversion, VertexConversion& projection)
        : store_(store), conversion_(conversion), projection_(projection) {}

    bool Write(const OGRGeometry* geometry, const std::string& drawingLayer) {
        if (!geometry || geometry->IsEmpty()) return true;
        buffer_.Clear();
        switch (wkbFlatten(geometry->getGeometryType())) {
        case wkbPoint: return AppendPoint(*geometry->toPoint()) && WriteRow(kLayerPoint, drawingLayer);
        case wkbLineString:
        case wkbCircularString: return AppendCurve(*geometry->toSimpleCurve()) && WriteRow(kLayerLine, drawingLayer);
        case wkbPolygon: return AppendPolygon(*geometry->toPolygon()) && WriteRow(kLayerArea, drawingLayer);
        case wkbMultiLineString:
            for (const OGRLineString* part : *geometry->toMultiLineString())
                if (!AppendCurve(*part)) return false;
            return WriteRow(kLayerLine, drawingLayer);
        case wkbMultiPolygon:
            for (const OGRPolygon* part : *geometry->toMultiPolygon())
                if (!AppendPolygon(*part)) return false;
            return WriteRow(kLayerArea, drawingLayer);
        case wkbMultiPoint:
        case wkbGeometryCollection:
            for (const OGRGeometry* member : *geometry->toGeometryCollection())
                if (!Write(member, drawingLayer)) return false;
            return true;
        default: {
            // Curves of other kinds (arcs, splines, curve polygons) are written as their linear form.
            std::unique_ptr<OGRGeometry> linear(geometry->getLinearGeometry());
            return !linear || wkbFlatten(linear->getGeometryType()) == wkbFlatten(geometry->getGeometryType()) ||
                   Write(linear.get(), drawingLayer);
        }
        }
    }

    std::int32_t Rows() const noexcept { return rows_; }

private:
    bool AppendVertex(double x, double y) {
        if (!ProjectVertex(x, y, projection_)) return true;  // a vertex without image is left out
        return buffer_.AppendPoint(WorldToFixed(x + conversion_.xOffset), WorldToFixed(y + conversion_.yOffset));
    }

    bool AppendPoint(const OGRPoint& point) { return AppendVertex(point.getX(), point.getY()); }

    bool AppendCurve(const OGRSimpleCurve& curve) {
        const std::int32_t start = buffer_.PointCount();
        for (int i = 0; i < curve.getNumPoints(); ++i)
            if (!AppendVertex(curve.getX(i), curve.getY(i))) return false;
        const std::int32_t size = buffer_.PointCount() - start;
        if (size < 2) return buffer_.SetPointCount(start);
        return buffer_.AddPart(size);
    }

    bool AppendPolygon(const OGRPolygon& polygon) {
        for (const OGRLinearRing* ring : polygon)
            if (!AppendCurve(*ring)) return false;
        return true;
    }

    DataLayer* LayerOf(std::uint8_t kind) {
        DataLayer*& layer = layers_[kind];
        if (!layer) {
            // A layer is made in a transaction of its own: the rows so far are committed first.
            FieldSet fields;
            fields.Add(kLayerField, kFieldText);
            if (!store_.Commit()) return nullptr;
            layer = store_.CreateLayer(conversion_.layerBase + kLayerSuffixes[kind], fields, kind);
            if (!store_.Begin()) return nullptr;
        }
        return layer;
    }

    bool WriteRow(std::uint8_t kind, const std::string& drawingLayer) {
        if (buffer_.PartCount() == 1) buffer_.SetPartCount(0);
        const ShapeRef shape = buffer_.View(kind);
        if (!shape.IsValid()) return true;
        DataLayer* layer = LayerOf(kind);
        if (!layer || !layer->BeginInsert() || !layer->SetGeometry(shape) || !layer->SetText(0, drawingLayer) ||
            layer->WriteRow() == 0)
            return false;
        ++rows_;
        return true;
    }

    DataSource& store_;
    const DrawingConversion& conversion_;
    VertexConversion& projection_;
    GeometryI buffer_;
    std::array<DataLayer*, 4> layers_{};
    std::int32_t rows_ = 0;
};

bool ConvertInto(DataSource& store, GDALDataset& drawing, const DrawingConversion& conversion, std::string& error) {
    const Projection source(conversion.sourceDefinition);
    const Projection target(conversion.targetDefinition);
    const ProjectionTransform transform(source, target);
    if (!transform.IsValid()) {
        error = "坐标系定义无效";
        return false;
    }
    VertexConversion projection{
        .transform = transform, .sourceGeographic = source.IsLatLong(), .maxLatitude = source.maxLatitude};
    StoreWriter writer(store, conversion, projection);
    TransactionGuard transaction(&store);
    const auto storeFailed = [&] {
        error = "写入数据集失败（" + StoreFailureReason(store) + "）";
        return false;
    };
    if (!store.Begin()) return storeFailed();
    ReadErrors errors;
    std::int64_t read = 0;
    for (OGRLayer* layer : drawing.GetLayers()) {
        const int layerField = layer->GetLayerDefn()->GetFieldIndex(kLayerField);
        for (const auto& feature : *layer) {
            ++read;
            const std::string drawingLayer = layerField >= 0 ? feature->GetFieldAsString(layerField) : "";
            if (!writer.Write(feature->GetGeometryRef(), drawingLayer)) return storeFailed();
            if (projection.notFinite) {
                error = NotFiniteMessage(projection, "图纸第" + std::to_string(read) + "个要素") + "，整幅图纸未转换";
                return false;
            }
            if (projection.notDegrees) {
                error = NotDegreesMessage(projection, "图纸");
                return false;
            }
        }
    }
    if (errors.count > 0) {
        error = "图纸已损坏或不完整：读到第" + std::to_string(read) + "个要素时出错，整幅图纸未转换";
        return false;
    }
    if (writer.Rows() == 0) {
        error = "图纸中没有可转换的要素";
        return false;
    }
    if (!store.Commit()) return storeFailed();
    transaction.committed = true;
    return true;
}

}  // namespace

bool ConvertDrawing(const DrawingConversion& conversion, std::string& error) {
    static std::once_flag registered;
    std::call_once(registered, [] { RegisterOGRDXF(); });
    const char* const drivers[] = {"DXF", nullptr};
    std::unique_ptr<GDALDataset, DatasetCloser> drawing;
    {
        // Opening reads the drawing's header; its errors are the open's failure.
        ReadErrors quiet;
        drawing.reset(GDALDataset::Open(conversion.drawingPath.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers));
    }
    if (!drawing) {
        error = "无法读取图纸：文件不是DXF图纸或已损坏";
        return false;
    }
    if (!HasEndMarker(conversion.drawingPath)) {
        error = "图纸不完整：文件没有DXF的结束标记EOF，只有前一部分，整幅图纸未转换";
        return false;
    }
    DataSource store;
    bool converted = store.Create(conversion.storePath) && store.Open(conversion.storePath) &&
                     ConvertInto(store, *drawing, conversion, error);
    store.Close();
    if (!converted) {
        if (error.empty()) error = "写入数据集失败";
        RemoveFile(conversion.storePath);
    }
    return converted;
}

}  // namespace Tavrik::Standin
