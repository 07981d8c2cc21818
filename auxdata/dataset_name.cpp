/*
 * Checks a chart name byte by byte before it becomes part of a store path, and words the refusal
 * shown to the user.
 */
#include "auxdata/dataset_name.h"

#include "auxdata/ansi_text.h"
#include "core/path.h"

namespace Tavrik {

bool IsValidDatasetName(const std::string& name) {
    if (name.empty() || name.front() == '.' || name.find("..") != std::string::npos) return false;
    for (const char c : name) {
        // Plain char may be signed: the UTF-8 byte 0xE5 would then be -27 and count as a control
        // character, while as unsigned it is 229 and passes.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || IsPathSeparator(static_cast<char16_t>(byte))) return false;
    }
    return true;
}

std::string DatasetNameRefusal(const std::string& name) {
    if (IsValidDatasetName(name)) return {};
    return AnsiText("数据集名称无效（不能为空，不能以“.”开头，不能含有路径分隔符、“..”或控制字符）:" + name);
}

}  // namespace Tavrik
