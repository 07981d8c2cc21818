#include "cloud/name_list.h"

std::string NameLines(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < kNamesListed; ++i) text += "\n" + names[i];
    if (names.size() > kNamesListed) text += "\n……（共 " + std::to_string(names.size()) + " 个）";
    return text;
}
