// The identifier of this machine that the storage service records as the uploader of a file and
// that tells one client's lock from another's: 16 upper-case hexadecimal digits, the same on
// every run on one machine.
#pragma once

#include <string>

// Derives the identifier from the machine's systemd/D-Bus machine id (which the installation
// writes once and keeps); empty when neither file can be read. The engine start keeps the result
// in Tavrik::g_deviceId and refuses to run without one.
std::string ComputeDeviceId();

// The identifier the engine start computed (Tavrik::g_deviceId).
const std::string& DeviceId();
