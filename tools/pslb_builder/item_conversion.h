// One vector definition of a source as the library's point symbol, line style or pattern: its
// commands converted into strokes, with its pivot and, for a pattern, its fill. The few
// definitions of the default source that the library draws otherwise are corrected here.
#pragma once

#include <memory>
#include <string>

#include "presentation/symbol.h"
#include "tools/pslb_builder/source_item.h"

namespace Tavrik::PslbBuilder {

// An empty element of the library class for `kind`.
std::unique_ptr<Symbol> MakeElement(ItemKind kind);

// Converts `item` into `element`. False, with the converter's message, when its commands do not
// convert.
bool ConvertItem(const SourceItem& item, std::unique_ptr<Symbol>& element, std::string& error);

}  // namespace Tavrik::PslbBuilder
