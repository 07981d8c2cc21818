// Who may use the stand-in's workspace storage: the workspaces with their quotas and, per
// workspace, the users and the XXH64 hashes of their passwords. Read from a JSON file:
//   {"workspaces": [{"name": "demo", "quota": 1073741824,
//                    "users": [{"name": "editor", "passwordHash": "16 hex digits"}]}]}
// or, without a file, the default below, so that the program works out of the box.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace Tavrik::Standin {

inline constexpr char kDefaultWorkspace[] = "demo";
inline constexpr char kDefaultUser[] = "editor";
inline constexpr char kDefaultPassword[] = "tavrik";
// The default quota: room for a large chart collection on a test machine.
inline constexpr std::int64_t kDefaultQuotaBytes = std::int64_t{4} << 30;

struct ProvisionedWorkspace {
    std::int64_t quotaBytes = kDefaultQuotaBytes;
    std::map<std::string, std::uint64_t> passwordHashes;  // by user name
};

struct Provisioning {
    std::map<std::string, ProvisionedWorkspace> workspaces;  // by name

    // The default: workspace "demo" with user "editor", password "tavrik".
    static Provisioning Default();
    // Nothing when the file cannot be read or is not of the form above.
    static std::optional<Provisioning> Load(const std::string& path);
};

}  // namespace Tavrik::Standin
