// Topmarks and symbol instructions (the S-52 procedures TOPMAR and SYMINS): a topmark's symbol
// from its shape, from one table for topmarks on floating aids and another for all others; and a
// feature drawn by the S-52 instructions written in its own SYMINS attribute.
#pragma once

#include <memory>

#include "presentation/inst_list.h"

namespace Tavrik {

// The current topmark's symbol, or null when it does not resolve.
std::unique_ptr<InstBS> CsTOPMAR();

// Appends the instructions of the current feature's SYMINS text (without procedure calls) to
// `list`, then sorts the whole list by drawing category.
void CsSYMINS(InstList& list);

}  // namespace Tavrik
