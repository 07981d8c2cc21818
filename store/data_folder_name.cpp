// The check of a data-folder file name.
#include "store/data_folder_name.h"

#include "core/text.h"

#include <algorithm>

namespace Tavrik {
namespace {

constexpr unsigned char kDelete = 0x7F;

bool IsRefusedByte(char c) noexcept
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == kDelete || c == '/' || c == '\\';
}

}  // namespace

bool IsDataFolderName(const std::string& name) noexcept
{
    return !name.empty() && name.front() != '.' && std::ranges::none_of(name, IsRefusedByte) &&
           Utf8Length(name) <= kMaxDataFileNameCharacters;
}

}  // namespace Tavrik
