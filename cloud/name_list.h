// File names in a message for the user, one a line: a long list (hundreds of imported charts)
// would make the message taller than the screen, so only the first few are named.
#pragma once

#include <string>
#include <vector>

// The names that a message lists before it only counts the rest.
inline constexpr std::size_t kNamesListed = 10;

// Each name after a line break, at most kNamesListed of them, then "……（共 N 个）" when there are
// more.
std::string NameLines(const std::vector<std::string>& names);
