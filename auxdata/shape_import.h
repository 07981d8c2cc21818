// The shapefile import: a shapefile (".shp", its ".shx" index and, when present, its ".dbf"
// table) becomes a new auxiliary chart, a feature store in the data folder with one layer
// holding every shape in the charts' Mercator metres and, unless only the geometry is wanted,
// the attributes of each record.
#pragma once

#include "store/data_layer.h"
#include "store/data_source.h"

#include <cstdint>
#include <string>

namespace Tavrik {

// What an import left out, for the dialog to tell.
struct ShapeImportReport {
    // Vertices that could not be transformed into the target projection.
    std::int64_t skippedVertices = 0;
    // Records without a storable geometry (none, or too few vertices left).
    std::int32_t skippedRecords = 0;
    // Rows written.
    std::int32_t rows = 0;
};

// The import object the import dialog holds; it keeps no state between imports.
class CExchanger {
public:
    virtual ~CExchanger() = default;

    // Imports the shapefile at `shapefilePath` (UTF-8) into "<data folder><datasetName>.ode".
    // `sourceDefinition` is the shapefile's PROJ.4 definition; the target is EPSG 3395 with
    // `regularMercator`, else EPSG 3857. On false `message` holds the reason (ANSI code page) or
    // is empty, and no store is left behind.
    bool ImportShapefile(const std::string& shapefilePath, const std::string& datasetName,
                         const std::string& sourceDefinition, bool regularMercator, bool geometryOnly,
                         std::string& message, ShapeImportReport* report = nullptr);
};

// The import into an open store: the new layer, or null on any failure (the caller discards
// the store then).
DataLayer* ImportShapeRecords(DataSource& store, const std::string& shapefilePath, bool regularMercator,
                              const std::string& datasetName, const std::string& sourceDefinition,
                              ShapeImportReport* report = nullptr);
DataLayer* ImportShapeGeometry(DataSource& store, const std::string& shapefilePath, bool regularMercator,
                               const std::string& datasetName, const std::string& sourceDefinition,
                               ShapeImportReport* report = nullptr);

}  // namespace Tavrik
