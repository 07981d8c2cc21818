// The machine's identifier for the storage service.
#include "cloud/device_id.h"

#include "core/text.h"
#include "store/config_db.h"

#include <xxhash.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Where Debian keeps the machine id; the second is the older D-Bus location.
constexpr const char* kMachineIdFiles[] = {"/etc/machine-id", "/var/lib/dbus/machine-id"};

}  // namespace

std::string ComputeDeviceId()
{
    for (const char* path : kMachineIdFiles) {
        std::ifstream file(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        Tavrik::TrimRight(text, "\r\n\t ");
        if (text.empty()) continue;
        std::vector<std::uint8_t> bytes;
        const std::uint64_t hash = XXH64(text.data(), text.size(), 0);
        // Big-endian, so that the text reads as the hash's hexadecimal value.
        for (int shift = 56; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(hash >> shift));
        std::string id;
        Tavrik::ToHexUpper(bytes.data(), bytes.size(), id);
        return id;
    }
    return {};
}

const std::string& DeviceId()
{
    return Tavrik::g_deviceId;
}
