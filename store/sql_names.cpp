// Identifier folding and quoting for the SQL text of the stores.
#include "store/sql_names.h"

namespace Tavrik {

std::string LowerAscii(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

bool AppendQuotedName(std::string& sql, std::string_view name)
{
    if (name.find_first_of(std::string_view("`\0", 2)) != std::string_view::npos)
        return false;
    sql += '`';
    sql += name;
    sql += '`';
    return true;
}

bool AppendQuotedRtreeName(std::string& sql, std::string_view name)
{
    return AppendQuotedName(sql, std::string(name).append(kRtreeSuffix));
}

}  // namespace Tavrik
