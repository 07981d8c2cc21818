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

// Why an import refused a shapefile whose files do not agree with themselves or each other.
enum class ShapeFileDamage {
    kNone,
    // A record of the ".shp" cannot be read (the file is cut short, or the index points past it).
    kShapeRecord,
    // The ".dbf" is shorter than its header says, or its records are narrower than their fields.
    kTableDamaged,
    // The ".dbf" holds fewer records than the ".shp" has shapes.
    kTableShort,
    // A ".dbf" is there but its header cannot be read (it runs past the file, or its records
    // have no length): the table would otherwise be left out as if there were none.
    kTableUnreadable,
};

// What an import left out, for the dialog to tell.
struct ShapeImportReport {
    // Vertices that could not be transformed into the target projection.
    std::int64_t skippedVertices = 0;
    // Records without a storable geometry (none, or too few vertices left).
    std::int32_t skippedRecords = 0;
    // Rows written.
    std::int32_t rows = 0;
    // Set when the import was refused for damaged input; `damagedRecord` is the record concerned.
    ShapeFileDamage damage = ShapeFileDamage::kNone;
    std::int32_t damagedRecord = -1;
    // Set by the import with attributes when the shapefile has no ".dbf": it imported without
    // attribute fields.
    bool tableMissing = false;
    // Why an import that was not refused for damaged input failed (UTF-8): a coordinate system
    // that cannot be used, coordinates that cannot be degrees, a layer name the store cannot
    // hold, a store that cannot be written (a full disk).
    std::string failure;
};

// Whether the shapefile has a ".dbf" beside it (either case of the extension, as shapelib looks).
bool HasAttributeTable(const std::string& shapefilePath);

// The import object the import dialog holds; it keeps no state between imports.
class CExchanger {
public:
    virtual ~CExchanger() = default;

    // Imports the shapefile at `shapefilePath` (UTF-8) into "<data folder><datasetName>.ode".
    // `sourceDefinition` is the shapefile's PROJ.4 definition; the target is EPSG 3395 with
    // `regularMercator`, else EPSG 3857. On false `message` holds the reason (ANSI code page),
    // and no store is left behind; on true it says how many vertices and records were left out
    // (ANSI code page), or is empty when none was. The store is built under a temporary name and
    // renamed when it is complete, so an import that is killed part-way leaves no dataset.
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
