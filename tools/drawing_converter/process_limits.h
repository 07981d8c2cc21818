// The converter's limits on itself, set before it reads anything: its address space bounded to
// what it maps at that moment plus the conversion's allowance (so that the libraries it maps, and
// in a sanitizer build the sanitizer's reservations, count for nothing), its processor time to
// the limit (the system then ends it with SIGXCPU, and with SIGKILL a second later should it go
// on), the size of every file it writes to the store's limit (the system ends it with SIGXFSZ at
// a write past it), no core file, which a process ended so would otherwise write, and its life to
// its stand-in's: a converter whose stand-in has ended (killed, say) is killed with it, rather
// than write on into a store that no exchange will ask for. (Strictly, it is killed when the
// thread that started it ends, which waits for it.)
#pragma once

#include "tools/drawing_converter/converter_command.h"

namespace Tavrik::Standin {

// False when the system refused a limit: the converter must not run without them.
bool LimitThisProcess(const ConverterLimits& limits);

// Whether the stand-in that started this converter has already ended, before the converter tied
// its life to it: nothing reads the converter's output any more (the stand-in alone holds the
// reading end of that pipe).
bool StandinEnded();

}  // namespace Tavrik::Standin
