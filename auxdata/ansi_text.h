// The import's messages are narrow text in the ANSI code page, as the import dialog shows them;
// the program's sources hold them in UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace Tavrik {

// UTF-8 text in the ANSI code page.
std::string AnsiText(std::string_view utf8);

}  // namespace Tavrik
