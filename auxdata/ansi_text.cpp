#include "auxdata/ansi_text.h"

#include "core/code_page.h"

namespace Tavrik {

std::string AnsiText(std::string_view utf8) {
    return WideToUtf8(FromUtf8(std::string(utf8)), kCodePageAnsi);
}

}  // namespace Tavrik
