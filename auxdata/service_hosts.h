// Where the web host (which publishes the coordinate-system list) and the AutoCAD conversion
// service are. The published program reaches them on ports 80 and 3000 of their hosts; this
// build points both at the loopback stand-in of the program's services. Set once at start-up
// (tests point them at their own stand-in) and only read afterwards.
#pragma once

#include <cstdint>
#include <string>

namespace Tavrik {

extern std::string g_webHost;
extern std::uint16_t g_webPort;
extern std::string g_conversionHost;
extern std::uint16_t g_conversionPort;

}  // namespace Tavrik
