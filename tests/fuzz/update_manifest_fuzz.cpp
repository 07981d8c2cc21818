// The update manifest as the update host sends it: any bytes give a verdict, and an offer always
// carries the string members the version form reads.
#include "cloud/update_tasks.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    nlohmann::json manifest;
    if (OP::ReadUpdateManifest(body, "1.0.0.0", manifest) == OP::ManifestVerdict::kOffer &&
        (!manifest["version"].is_string() || !manifest["note"].is_string()))
        std::abort();
    return 0;
}
