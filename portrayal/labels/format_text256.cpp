// Bounded formatting into 256 bytes.
#include "portrayal/labels/format_text256.h"

#include <cstdarg>
#include <cstdio>

namespace Tavrik {

// Formats through vsnprintf, whose result excludes the terminator: 255 characters still fit and
// return 255, while 256 or a negative result empties the buffer.
int FormatText256(char (&buffer)[256], const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    if (written < 0 || written >= static_cast<int>(sizeof buffer)) {
        buffer[0] = '\0';
        return -1;
    }
    return written;
}

}  // namespace Tavrik
