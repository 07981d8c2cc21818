// The program-wide settings connection and the two texts that the engine start sets beside it.
// They live from static construction to process exit; the engine start opens g_configDb with
// OpenConfig and the engine shut-down closes it, so in between the two it answers every setting.
#pragma once

#include "store/sqlite_base.h"

#include <string>
#include <string_view>

namespace Tavrik {

// File name of the settings database inside the application folder.
inline constexpr std::string_view kConfigFileName = ".tavrik.cfg";

// The settings database (".tavrik.cfg" in the application folder); closed outside the engine's
// run, when its operations return their failure values.
extern SqliteBase g_configDb;
// The application folder with a trailing separator; empty outside the engine's run.
extern std::string g_appFolder;
// The device identifier (16 hexadecimal characters); empty outside the engine's run.
extern std::string g_deviceId;

}  // namespace Tavrik
