// Putting a presentation library together from a source of S-52 vector definitions (the XML or
// the DAI form), the build's own definitions of what the source may lack (JSON files in the
// symbol JSON form: those taken from the IHO library and those drawn by hand) and the colour
// table file.
//
// Order: point symbols in source order, then the digit-glyph series (each whole series from the
// source when it has all of it, otherwise drawn here), each contiguous in digit order, then the
// build's own symbols the source lacks; line styles and patterns in the shipped order first, then
// the others of the source and of the build's own files. The source's pictures are left out, and
// where one of its names stands for different definitions the one chosen for it is kept
// (duplicate_names.h); the source wins over the build's own files, except where one of those marks
// its definition as replacing the source's (picked_definitions.h).
#pragma once

#include <string>
#include <vector>

#include "presentation/presentation_library.h"
#include "tools/pslb_builder/source_item.h"

namespace Tavrik::PslbBuilder {

// The version stored in the container header: the date of the library's shipped form.
inline constexpr std::int32_t kContainerVersion = 20170405;

struct AssemblyInput {
    std::vector<SourceItem> items;
    std::vector<std::string> extrasPaths;
    std::string colourTablePath;
};

// Fills `library` (cleared first). False, with a message, when a name of the source stands for
// different definitions and none is chosen for it, the build's own files give one name two
// different definitions or mark one with a "replacing" that is not true or false, a definition
// does not convert,
// a shipped line style or pattern is in neither source, a stroke names a colour the table lacks,
// or a symbol call names a point symbol the library lacks.
bool AssembleLibrary(const AssemblyInput& input, PresentationLibrary& library, std::string& error);

}  // namespace Tavrik::PslbBuilder
