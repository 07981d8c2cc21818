// Multi-part entities keep their parts in one row (lines) or their rings in one row (areas);
// the members of a geometry collection become rows of their own. A drawing is converted whole or
// not at all: GDAL's reader stops where a drawing is cut short or damaged and reports it as an
// error, so a drawing without its end marker, or one whose reading reported an error, is
// refused rather than converted as far as it reads.
#include "tools/drawing_converter/drawing_to_store.h"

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
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string_view>
#include <utility>

namespace Tavrik::Standin {

namespace {

constexpr const char* kLayerSuffixes[] = {"", "_Point", "_Line", "_Area"};
constexpr char kLayerField[] = "Layer";

struct DatasetCloser {
    void operator()(GDALDataset* dataset) const noexcept { GDALClose(dataset); }
};

// Whether the drawing ends with the "EOF" group that closes every DXF file (text or binary),
// after any blanks and zero bytes a writer may put after it.
bool HasEndMarker(std::string_view drawing) {
    const std::size_t last = drawing.find_last_not_of(std::string_view(" \t\n\v\f\r\0", 7));
    return last != std::string_view::npos && last >= 2 && drawing.substr(last - 2, 3) == "EOF";
}

std::string ReadDrawing(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<std::size_t>(std::max<std::streamoff>(0, in.tellg())), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount())));
    return bytes;
}

// Whether the store's last call failed for want of memory (SQLite's own allocations fail past the
// converter's limit as GDAL's do).
bool OutOfMemory(const DataSource& store) {
    return (store.LastFailure() & 0xff) == SQLITE_NOMEM;
}

// Counts the errors GDAL reports while it lives, and notes whether one of them was a want of
// memory: past the converter's limit GDAL's allocations fail, and what it reads then is cut.
class ReadErrors {
public:
    ReadErrors() { CPLPushErrorHandlerEx(&ReadErrors::Count, this); }
    ~ReadErrors() { CPLPopErrorHandler(); }
    ReadErrors(const ReadErrors&) = delete;
    ReadErrors& operator=(const ReadErrors&) = delete;

    int count = 0;
    bool outOfMemory = false;

private:
    static void CPL_STDCALL Count(CPLErr level, CPLErrorNum number, const char*) {
        auto* errors = static_cast<ReadErrors*>(CPLGetErrorHandlerUserData());
        // GDAL aborts once a fatal error's handler returns: its own allocations failing past the
        // converter's limit end the converter here, as a want of memory rather than a crash.
        if (level == CE_Fatal && number == CPLE_OutOfMemory) std::_Exit(kConverterOutOfMemory);
        if (level == CE_Failure || level == CE_Fatal) ++errors->count;
        if (number == CPLE_OutOfMemory) errors->outOfMemory = true;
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

ConversionResult ConvertInto(DataSource& store, GDALDataset& drawing, const DrawingConversion& conversion,
                             std::string& error) {
    const Projection source(conversion.sourceDefinition);
    const Projection target(conversion.targetDefinition);
    const ProjectionTransform transform(source, target);
    const auto refused = [&error](std::string reason) {
        error = std::move(reason);
        return ConversionResult::kRefused;
    };
    if (!transform.IsValid()) return refused("坐标系定义无效");
    VertexConversion projection{
        .transform = transform, .sourceGeographic = source.IsLatLong(), .maxLatitude = source.maxLatitude};
    StoreWriter writer(store, conversion, projection);
    TransactionGuard transaction(&store);
    const auto storeFailed = [&] {
        if (OutOfMemory(store)) return ConversionResult::kOutOfMemory;
        return refused("写入数据集失败（" + StoreFailureReason(store) + "）");
    };
    if (!store.Begin()) return storeFailed();
    ReadErrors errors;
    std::int64_t read = 0;
    for (OGRLayer* layer : drawing.GetLayers()) {
        const int layerField = layer->GetLayerDefn()->GetFieldIndex(kLayerField);
        for (const auto& feature : *layer) {
            ++read;
            const std::string drawingLayer = layerField >= 0 ? feature->GetFieldAsString(layerField) : "";
            if (errors.outOfMemory) return ConversionResult::kOutOfMemory;
            if (!writer.Write(feature->GetGeometryRef(), drawingLayer)) return storeFailed();
            if (projection.notFinite)
                return refused(NotFiniteMessage(projection, "图纸第" + std::to_string(read) + "个要素") +
                               "，整幅图纸未转换");
            if (projection.notDegrees) return refused(NotDegreesMessage(projection, "图纸"));
            // Left out, the vertex would go without a word (the program hears no counts): the
            // drawing is refused, as one whose coordinates are not degrees is.
            if (projection.pastPole) return refused(PastPoleMessage(projection, "图纸"));
        }
    }
    if (errors.outOfMemory) return ConversionResult::kOutOfMemory;
    if (errors.count > 0)
        return refused("图纸已损坏或不完整：读到第" + std::to_string(read) + "个要素时出错，整幅图纸未转换");
    if (writer.Rows() == 0) return refused("图纸中没有可转换的要素");
    if (!store.Commit()) return storeFailed();
    transaction.committed = true;
    return ConversionResult::kConverted;
}

}  // namespace

ConversionResult ConvertDrawing(const DrawingConversion& conversion, std::string& error) {
    const bool endMarker = HasEndMarker(ReadDrawing(conversion.drawingPath));
    RegisterOGRDXF();
    const char* const drivers[] = {"DXF", nullptr};
    std::unique_ptr<GDALDataset, DatasetCloser> drawing;
    {
        // Opening reads the drawing's header and its blocks; its errors are the open's failure.
        ReadErrors quiet;
        drawing.reset(GDALDataset::Open(conversion.drawingPath.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers));
        if (quiet.outOfMemory) return ConversionResult::kOutOfMemory;
    }
    if (!drawing) {
        error = kUnreadableDrawing;
        return ConversionResult::kRefused;
    }
    if (!endMarker) {
        error = "图纸不完整：文件没有DXF的结束标记EOF，只有前一部分，整幅图纸未转换";
        return ConversionResult::kRefused;
    }
    DataSource store;
    ConversionResult result = ConversionResult::kRefused;
    if (store.Create(conversion.storePath) && store.Open(conversion.storePath))
        result = ConvertInto(store, *drawing, conversion, error);
    else if (OutOfMemory(store))
        result = ConversionResult::kOutOfMemory;
    store.Close();
    if (result != ConversionResult::kConverted) {
        if (error.empty()) error = "写入数据集失败";
        RemoveFile(conversion.storePath);
    }
    return result;
}

}  // namespace Tavrik::Standin
