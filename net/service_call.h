// Calls of the cloud service: an encoded JSON request posted on the service's port, a plain
// JSON reply whose integer "result" is the outcome; plus the argument checks that the storage
// requests make before anything is sent.
#pragma once

#include "net/http_cli.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace Tavrik {

// Where the cloud service listens. Program-wide settings read by every request; the service
// runs on this machine's loopback by default.
extern std::string g_cloudServiceHost;
extern std::uint16_t g_cloudServicePort;

inline constexpr std::uint16_t kDefaultCloudServicePort = 8089;
// Where the self-update asks for its manifest and downloads the executables that the manifest
// names: in this build the stand-in's update host on the same loopback port.
extern std::string g_updateServiceHost;
extern std::uint16_t g_updateServicePort;
// The result of every network or format failure of a service call.
inline constexpr int kServiceNetworkError = 13;
// Item names are limited to this many UTF-8 characters.
inline constexpr unsigned kMaxItemNameCharacters = 256;

bool IsValidItemName(const std::string& name);
bool IsHex16(const std::string& text);

// One request on the client (POST to the service's host and port, the JSON as one encoded
// field); the reply text is the body. True when the status was 200 and the body had exactly its
// announced length. The client's headers and failure callbacks are left as the caller set them.
bool PostServiceRequest(HttpCli& client, const nlohmann::json& request, const std::string& path, std::string& reply);

// The integer "result" of the reply, 13 when there is none or the exchange failed.
int CallService(HttpCli& client, const nlohmann::json& request, const std::string& path);

// The integer member "result" of a parsed reply; 13 for a non-object, a missing member or a
// value that is not a JSON integer.
int ResultOf(const nlohmann::json& reply);

}  // namespace Tavrik
