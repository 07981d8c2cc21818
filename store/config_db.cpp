// Definitions of the program-wide settings objects.
#include "store/config_db.h"

namespace Tavrik {

SqliteBase g_configDb;
std::string g_appFolder;
std::string g_deviceId;

}  // namespace Tavrik
