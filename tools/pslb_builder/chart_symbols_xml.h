// Reader of the XML form of the S-52 library ("chartsymbols.xml"): the definitions of its
// <symbols>, <line-styles> and <patterns>, those it has only as bitmaps as pictures (without vectors).
#pragma once

#include <string>
#include <vector>

#include "tools/pslb_builder/source_item.h"

namespace Tavrik::PslbBuilder {

// Appends the file's definitions in file order. False, with a message, when the file
// cannot be read or is not well-formed XML.
bool ReadChartSymbolsXml(const std::string& path, std::vector<SourceItem>& items, std::string& error);

}  // namespace Tavrik::PslbBuilder
