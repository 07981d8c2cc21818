// Bounded printf-style formatting of the texts the portrayal draws (light descriptions, labels).
#pragma once

namespace Tavrik {

// Formats into the 256-byte buffer. Returns the number of characters written, or -1 with the
// buffer emptied when formatting fails or the text would need more than 255 characters: a text
// is never cut silently and never written past the buffer.
int FormatText256(char (&buffer)[256], const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace Tavrik
