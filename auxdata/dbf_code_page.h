// The code page of a shapefile's attribute texts: what its ".cpg" file (or, without one, the
// language-driver byte of the table) says, else the ANSI code page.
#pragma once

#include <string_view>

namespace Tavrik {

// A code page number of core/code_page.h for the text that shapelib's DBFGetCodePage reports:
// the ".cpg" content, "LDID/<n>" for a language-driver byte, or nothing (null or empty).
int DbfCodePage(const char* reported);

}  // namespace Tavrik
