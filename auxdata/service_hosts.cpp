/*
 * Holds the changeable addresses of two services, both starting at loopback on one default port.
 */
#include "auxdata/service_hosts.h"

#include "net/service_call.h"

namespace Tavrik {

std::string g_webHost = "127.0.0.1";
std::uint16_t g_webPort = kDefaultCloudServicePort;
std::string g_conversionHost = "127.0.0.1";
std::uint16_t g_conversionPort = kDefaultCloudServicePort;

}  // namespace Tavrik
