// Texts of the dialogs: the program's UTF-8 texts as Qt strings, and the message formats that
// take one name ("已有[%s]…").
#pragma once

#include <QString>

#include <string>

namespace Tavrik {

inline QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

// `format` with its one %s replaced by `value`.
std::string FormatOneName(const char* format, const std::string& value);

// A text the user must fill is refused when it holds nothing but white space.
inline bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }

}  // namespace Tavrik
