// Reading the stand-in's provisioning file.
#include "tools/standin_server/provisioning.h"

#include <nlohmann/json.hpp>
#include <xxhash.h>

#include <fstream>

namespace Tavrik::Standin {

Provisioning Provisioning::Default()
{
    Provisioning provisioning;
    provisioning.workspaces[kDefaultWorkspace].passwordHashes[kDefaultUser] =
        XXH64(kDefaultPassword, sizeof(kDefaultPassword) - 1, 0);
    return provisioning;
}

std::optional<Provisioning> Provisioning::Load(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    const nlohmann::json document = nlohmann::json::parse(file, nullptr, false);
    if (!document.is_object() || !document.contains("workspaces") || !document["workspaces"].is_array())
        return std::nullopt;
    Provisioning provisioning;
    try {
        for (const auto& space : document["workspaces"]) {
            ProvisionedWorkspace& workspace = provisioning.workspaces[space.at("name").get<std::string>()];
            if (space.contains("quota")) workspace.quotaBytes = space["quota"].get<std::int64_t>();
            for (const auto& user : space.at("users")) {
                const std::string hash = user.at("passwordHash").get<std::string>();
                std::size_t used = 0;
                const std::uint64_t value = std::stoull(hash, &used, 16);
                if (used != hash.size() || hash.size() != 16) return std::nullopt;
                workspace.passwordHashes[user.at("name").get<std::string>()] = value;
            }
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return provisioning;
}

}  // namespace Tavrik::Standin
