// Names inside SQL text. Layer and field names become table and column identifiers between
// backquotes; SQL has no way to bind an identifier, so a name that holds a backquote is refused
// here instead of being allowed to end the quote and inject text. Values are always bound.
#pragma once

#include <string>
#include <string_view>

namespace Tavrik {

// Lower-cases the ASCII letters A to Z only: the fold by which the stores compare layer, field
// and table names. Every other byte (UTF-8 and code-page text included) stays.
std::string LowerAscii(std::string_view text);

// Appends `name` between backquotes to `sql`; false (and `sql` unchanged) for a name holding a
// backquote or a zero byte, which could not be quoted safely.
bool AppendQuotedName(std::string& sql, std::string_view name);

// The suffix that names a layer's R*Tree index after the layer.
inline constexpr std::string_view kRtreeSuffix = "_RTREE";

// Appends the quoted R*Tree name of layer `name`; false when the name cannot be quoted.
bool AppendQuotedRtreeName(std::string& sql, std::string_view name);

}  // namespace Tavrik
