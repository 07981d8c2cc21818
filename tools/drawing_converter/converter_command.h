// The drawing converter's command line and how it ends: the contract between the stand-in's
// AutoCAD conversion service and tavrik_drawing_converter, the program built beside the stand-in
// that runs GDAL over one drawing and writes its store (drawing_to_store.h).
//
// GDAL's reader does with a drawing whatever the drawing leads it to, and a drawing of a few
// kilobytes can lead it to expand blocks for hours while its memory grows without end. So each
// conversion runs in a converter process of its own, within limits: the converter bounds its own
// address space and processor time before it reads anything, and the service ends it once the
// wall time has passed. Whatever GDAL does, one conversion takes no more than the limits, and the
// service's own process never holds GDAL's memory. The store it writes is bounded too, and the
// converter ends with its stand-in.
//
//   tavrik_drawing_converter DRAWING STORE LAYER_BASE SOURCE TARGET X_OFFSET Y_OFFSET
//                            ADDRESS_SPACE_MB CPU_SECONDS STORE_MB
//
// It ends with kConverterConverted once the store is written; with kConverterRefused and the
// reason (UTF-8) on standard output when the drawing cannot be converted; with
// kConverterOutOfMemory when an allocation failed within its address space. Past its processor
// time the system ends it with SIGXCPU, past the store's size with SIGXFSZ. Any other end (another
// signal, a sanitizer's report) is one it did not choose. Unless it converted, the store it
// leaves is not to be used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Tavrik::Standin {

inline constexpr char kConverterProgram[] = "tavrik_drawing_converter";
inline constexpr int kConverterConverted = 0;
inline constexpr int kConverterRefused = 3;
inline constexpr int kConverterOutOfMemory = 4;
// The refusal of bytes that are no drawing GDAL reads, or that it may read otherwise than they
// stand.
inline constexpr char kUnreadableDrawing[] = "无法读取图纸：文件不是DXF图纸或已损坏";

// One conversion: a drawing that GDAL reads becomes an auxiliary-chart store (drawing_to_store.h).
struct DrawingConversion {
    std::string drawingPath;
    std::string storePath;
    std::string layerBase;
    std::string sourceDefinition;
    std::string targetDefinition;
    double xOffset = 0.0;
    double yOffset = 0.0;
};

// The limits one conversion runs within. The drawings the service takes must convert well within
// them, in the sanitizer build that the tests run too. Measured on a loaded machine, processor
// time of the converter alone (docs/benchmarks.md): the largest drawing of lines the service takes
// (9.3 MB) 4.5 s, 7.4 s in the sanitizer build; four of the largest insertion the measure of
// drawing_expansion.h lets through (3.9 million points each), near its limit on all insertions
// and the heaviest on memory, 9.8 s and 17.7 s. 10 MiB of circles (16 million points) take 10.8 s,
// but 45 s in the sanitizer build, which no test converts: there even the program's own 60 s wait
// for the answer leaves no room for it on a slow machine.
//
// Address space the converter may map beyond what it maps at its start (mostly its shared
// libraries, about 160 MB): the four largest insertions peak at 200 MB resident in all, and
// 320 MB leave them room. A sanitizer build reserves its heap's address space at the start, so
// that there this limit binds only what the sanitizer maps later, and the time limits bound the
// rest.
inline constexpr std::uint64_t kConverterAddressSpaceMb = 320;
// Processor time of the whole conversion: two and a half times the slowest of those drawings in
// the sanitizer build (room for a slow machine), and less than the wall time.
inline constexpr int kConverterCpuSeconds = 45;
// Wall time from the converter's start to its end: room for the processor time on two busy
// cores, and less than the 60 s the program waits for the answer to its last chunk, so that
// the program hears the refusal rather than a time-out of its own.
inline constexpr int kConverterWallSeconds = 50;

// Size of the store (and of any other file the converter writes), in MiB. The program takes no
// store past 2 GiB - 1 (its positions are signed 32-bit numbers). The largest store a drawing
// makes within the other limits (docs/benchmarks.md): 547 MB, of 10 MiB of circles written in the
// fewest bytes (437,000 circles) with four of the largest insertion the measure of
// drawing_expansion.h lets through besides, 54 million points in 25 s of processor time; 10 MiB
// of circles as a drawing program writes them (150,000) make 131 MB. 1 GiB leaves those room and
// stays at half of what the program takes; without it, a drawing that hides its blocks from the
// measure wrote more than 1 GB before its processor time was spent, and a faster machine writes
// more.
inline constexpr std::uint64_t kConverterStoreMb = 1024;

// The most the converter takes as a limit: a terabyte of address space or a day of processor
// time is no limit a conversion is given, and a store past 2 GiB - 1 no store the program takes.
inline constexpr std::uint64_t kConverterMaxAddressSpaceMb = 1u << 20;
inline constexpr int kConverterMaxCpuSeconds = 24 * 3600;
inline constexpr std::uint64_t kConverterMaxStoreMb = 2047;

struct ConverterLimits {
    std::uint64_t addressSpaceMb = kConverterAddressSpaceMb;
    int cpuSeconds = kConverterCpuSeconds;
    int wallSeconds = kConverterWallSeconds;
    std::uint64_t storeMb = kConverterStoreMb;
};

// The arguments after the program's name.
std::vector<std::string> ConverterArguments(const DrawingConversion& conversion, const ConverterLimits& limits);
// The conversion and the limits of a command line; false when it is not one.
bool ParseConverterArguments(int argc, const char* const* argv, DrawingConversion& conversion,
                             ConverterLimits& limits);

}  // namespace Tavrik::Standin
