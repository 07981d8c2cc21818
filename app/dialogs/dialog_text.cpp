// Texts of the dialogs; see dialog_text.h.
#include "app/dialogs/dialog_text.h"

#include <cstdio>

namespace Tavrik {

std::string FormatOneName(const char* format, const std::string& value)
{
    // With no buffer snprintf only measures. The extra byte below takes its terminating zero,
    // which resize cuts off again: "a[%s]" with "xy" measures 5.
    const int length = std::snprintf(nullptr, 0, format, value.c_str());
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, value.c_str());
    text.resize(static_cast<std::size_t>(length));
    return text;
}

}  // namespace Tavrik
