// What the side-panel modules do alike: show their tools in the tool list, wrapped into the
// width of the module tabs, with the module's click handler.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Tavrik {

class uiHost;

void ShowModuleTools(uiHost& host, const std::vector<std::u16string>& captions,
                     std::function<void(std::int32_t)> onTool);

}  // namespace Tavrik
