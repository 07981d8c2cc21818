// The conversion of the stand-in's AutoCAD service, run by the drawing converter: a drawing that
// GDAL reads (its DXF driver; Debian has no DWG reader) becomes an auxiliary-chart store written
// with the program's own feature store: its points, lines and areas in layers "<name>_Point",
// "_Line" and "_Area", each with the drawing layer of the entity as the text field "Layer",
// coordinates transformed from the source to the target definition as the shapefile import does
// (geographic sources clamped to the Mercator square), moved by the offsets (metres) and kept as
// centimetres.
#pragma once

#include "tools/drawing_converter/converter_command.h"

#include <string>

namespace Tavrik::Standin {

enum class ConversionResult {
    kConverted,
    kRefused,      // the drawing cannot be read or the store not written; the reason is given
    kOutOfMemory,  // GDAL or the store found no memory within the converter's limit
};

// Converts the drawing; no store is left behind unless it converted.
ConversionResult ConvertDrawing(const DrawingConversion& conversion, std::string& error);

}  // namespace Tavrik::Standin
