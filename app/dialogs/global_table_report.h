// Runs the save step of global.ftb or global.smc with the render thread paused and every chart
// redrawn afterwards, and tells the user when the change was not saved.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editing/global_table_save.h"

class QWidget;

namespace Tavrik {

// Shown when the session accepted the change but the file could not be replaced.
inline constexpr char kGlobalTableNotWritten[] = "保存文件失败！";

GlobalTableSave SaveGlobalTableAndRedraw(QWidget* parent, const std::string& fileName,
                                         const std::vector<std::uint8_t>& bytes);

}  // namespace Tavrik
