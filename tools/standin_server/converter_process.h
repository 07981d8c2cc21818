// One conversion of the AutoCAD service run in a converter process of its own
// (tools/drawing_converter, the program built beside the stand-in): a fresh process started for
// the conversion (never a fork of this server, whose other threads may hold locks the copy
// would wait on for ever), its output read back, and its end waited for no longer than the wall
// time of its limits: then it is killed. The converter bounds its own address space, processor
// time and store (converter_command.h); the refusal of a conversion past a limit names the limit.
#pragma once

#include "tools/drawing_converter/converter_command.h"

#include <string>

namespace Tavrik::Standin {

// True once the converter has written the store; false, with the reason in `error`, when it
// refused the drawing, passed a limit or ended otherwise: whatever store (and journal) a converter
// ended midway left behind is then the caller's to remove.
bool RunConverter(const DrawingConversion& conversion, const ConverterLimits& limits, std::string& error);

}  // namespace Tavrik::Standin
