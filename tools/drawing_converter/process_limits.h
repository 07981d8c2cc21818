// The converter's limits on itself, set before it reads anything: its address space bounded to
// what it maps at that moment plus the conversion's allowance (so that the libraries it maps, and
// in a sanitizer build the sanitizer's reservations, count for nothing), its processor time to
// the limit (the system then ends it with SIGXCPU, and with SIGKILL a second later should it go
// on), the size of every file it writes to the store's limit (the system ends it with SIGXFSZ at
// a write past it), and no core file, which a process ended so would otherwise write.
#pragma once

#include "tools/drawing_converter/converter_command.h"

namespace Tavrik::Standin {

// False when the system refused a limit: the converter must not run without them.
bool LimitThisProcess(const ConverterLimits& limits);

}  // namespace Tavrik::Standin
