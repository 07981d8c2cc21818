// The drawing converter: converts one drawing into a store for the stand-in's AutoCAD conversion
// service, within the limits the service gives it. converter_command.h says how it is called and
// how it ends.
#include "tools/drawing_converter/converter_command.h"
#include "tools/drawing_converter/drawing_to_store.h"
#include "tools/drawing_converter/process_limits.h"

#include "core/large_page_heap.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

int main(int argc, char** argv) {
    using namespace Tavrik::Standin;
    DrawingConversion conversion;
    ConverterLimits limits;
    if (!ParseConverterArguments(argc, argv, conversion, limits)) {
        std::fprintf(stderr, "usage: %s DRAWING STORE LAYER_BASE SOURCE TARGET X_OFFSET Y_OFFSET ADDRESS_SPACE_MB "
                             "CPU_SECONDS STORE_MB\n", kConverterProgram);
        return 2;
    }
    if (!LimitThisProcess(limits)) {
        std::fprintf(stderr, "%s: the system refused the conversion's limits\n", kConverterProgram);
        return 2;
    }
    // A stand-in killed while this converter started: no one will ask for the store.
    if (StandinEnded()) return 2;
    // A fresh process faults in every page its conversion touches; the programs' heap reserve on
    // huge pages spares most of those faults. It comes out of the address space just limited.
    Tavrik::ReserveLargePageHeap(Tavrik::kProgramHeapReserveBytes);
    // An allocation past the address space ends the conversion at once: what GDAL would make of
    // the drawing without it is no conversion anyway.
    std::set_new_handler([] { std::_Exit(kConverterOutOfMemory); });
    std::string error;
    switch (ConvertDrawing(conversion, error)) {
    case ConversionResult::kConverted: return kConverterConverted;
    case ConversionResult::kOutOfMemory: return kConverterOutOfMemory;
    case ConversionResult::kRefused: break;
    }
    std::fwrite(error.data(), 1, error.size(), stdout);
    return kConverterRefused;
}
