// The local store an AutoCAD conversion fills. The converted blocks arrive over many requests,
// so they go into a temporary store beside the target that becomes "<name>.ode" only when the
// last block is in: a failed or cut conversion never replaces or leaves behind a chart of that
// name, and an existing auxiliary chart is never overwritten.
#pragma once

#include <string>

namespace Tavrik {

struct ConversionRequest;

// The dataset name under which the conversion of `chartName` is downloaded.
std::string ConversionTempName(const std::string& chartName);

// Refuses a chart name that the data folder or the catalogue already holds, with a message in
// the ANSI code page; otherwise creates the empty temporary store, points the request's dataset
// name at it and returns an empty text.
std::string PrepareConversionStore(const std::string& chartName, ConversionRequest& request);

// Ends a conversion: on success the temporary store becomes "<chartName>.ode" (false when it
// cannot be moved into place); on failure it is deleted. The temporary store is gone afterwards.
bool FinishConversionStore(const std::string& chartName, bool success);

}  // namespace Tavrik
