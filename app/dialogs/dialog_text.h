// Texts of the dialogs: the program's UTF-8 texts as Qt strings, and the message formats that
// take one name ("已有[%s]…").
#pragma once

#include <QString>

#include <string>

namespace Tavrik {

inline QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

// `format` with its one %s replaced by `value`.
std::string FormatOneName(const char* format, const std::string& value);

}  // namespace Tavrik
