// One name, one symbol. A source may define a name more than once: copies of one definition are
// one symbol, but a name that stands for two different symbols (the default source has a radio
// tower and a picture of a white tower under TOWERS05) cannot be drawn as the look-up tables mean
// it. Such a source is refused, unless the choice between the definitions is written down here.
#pragma once

#include <string>
#include <vector>

#include "tools/pslb_builder/source_item.h"

namespace Tavrik::PslbBuilder {

// Leaves one definition per kind and name, the first of copies and the chosen one of different
// definitions, in source order. False, with a message naming the definitions, when a name stands
// for different definitions and no choice is written down for it, or when the choice written down
// is not a drawing of the source.
bool KeepOneDefinitionPerName(std::vector<SourceItem>& items, std::string& error);

}  // namespace Tavrik::PslbBuilder
