// The two text forms of instruction lists.
//
// Our own form is the one of the composite point, line and area styles that the user picks and
// edits ("SY(LIGHTS11,135)", "AC(CHYLW,64);LS(SOLD,1,CHGRF)"); the S-52 form is the one in which a
// chart feature carries its own portrayal in its SYMINS attribute
// ("TX('LITDSN',3,2,2,'15110',2,0,CHBLK,23)"). Both are ";"-separated two-letter commands with
// comma-separated arguments, resolved against `g_presentationLibrary`. Neither reports errors: a
// command that does not fit is dropped and parsing goes on. There is no writer of either form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "presentation/inst_list.h"

namespace Tavrik {

// Appends the instructions of our own text form to `list`, in command order.
void ParseInstructions(const std::string& text, InstList& list);

// Appends the instructions of the S-52 SYMINS form to `list`, in command order.
void ParseSyminsInstructions(const std::string& text, InstList& list);

// The name of conditional procedure `code` as the text forms call it, without its edition
// ("DEPARE" for CS(DEPARE03)); empty for a code no procedure has.
std::string_view ProcedureName(std::uint8_t code);

// The text from `position` up to the next `separator`, moving `position` past that separator;
// the rest of the text (and `position` at its end) when there is none; an empty text, `position`
// unchanged, when `position` is at or past the end.
std::string NextToken(const std::string& text, std::size_t& position, char separator);

}  // namespace Tavrik
