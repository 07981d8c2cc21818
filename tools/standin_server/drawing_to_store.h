// The conversion of the stand-in's AutoCAD service: a drawing that GDAL reads (its DXF driver;
// Debian has no DWG reader) becomes an auxiliary-chart store written with the program's own
// feature store: its points, lines and areas in layers "<name>_Point", "_Line" and "_Area", each
// with the drawing layer of the entity as the text field "Layer", coordinates transformed from
// the source to the target definition as the shapefile import does (geographic sources clamped
// to the Mercator square), moved by the offsets (metres) and kept as centimetres.
#pragma once

#include <string>

namespace Tavrik::Standin {

struct DrawingConversion {
    std::string drawingPath;
    std::string storePath;
    std::string layerBase;
    std::string sourceDefinition;
    std::string targetDefinition;
    double xOffset = 0.0;
    double yOffset = 0.0;
};

// False, with the reason in `error`, when the drawing cannot be read or the store not written;
// no store is left behind then.
bool ConvertDrawing(const DrawingConversion& conversion, std::string& error);

}  // namespace Tavrik::Standin
