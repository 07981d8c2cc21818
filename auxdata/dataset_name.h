// The names of auxiliary charts: each names a store file "<name>.ode" in the data folder, so a
// name must stay a plain, visible file name there.
#pragma once

#include <string>

namespace Tavrik {

// Whether a dataset name can name a store in the data folder: not empty, not beginning with "."
// (".", and any name that would make a hidden file), no folder separator, no "..", no control
// character.
bool IsValidDatasetName(const std::string& name);

// The message (ANSI code page) that refuses an invalid name; empty for a valid one.
std::string DatasetNameRefusal(const std::string& name);

}  // namespace Tavrik
