// A stand-in storage service for the cloud tests: its own data folder and provisioning file
// (workspace "demo" with users "editor" and "second"), started on a free loopback port that the
// program's requests then go to; it can be killed and restarted on the same data, and it takes
// fault settings and reports the storage requests it answered.
#pragma once

#include "core/task_manager.h"
#include "net/raw_http.h"
#include "net/request_cipher.h"
#include "net/service_call.h"
#include "tests/net/standin_process.h"
#include "tests/support/temp_folder.h"

#include <nlohmann/json.hpp>
#include <xxhash.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace Tavrik::test {

inline constexpr char kSpace[] = "demo";
inline constexpr char kUser[] = "editor";
inline constexpr char kPassword[] = "tavrik";
inline constexpr char kSecondUser[] = "second";
inline constexpr char kSecondPassword[] = "another";

inline std::string PasswordHashText(const std::string& password)
{
    char text[17];
    std::snprintf(text, sizeof(text), "%016llX",
                  static_cast<unsigned long long>(XXH64(password.data(), password.size(), 0)));
    return text;
}

class StandinWorkspace {
public:
    explicit StandinWorkspace(std::int64_t quota = std::int64_t{1} << 30)
    {
        static const bool cipherReady = (InitRequestCipher(), true);
        (void)cipherReady;
        const nlohmann::json provisioning{
            {"workspaces",
             {{{"name", kSpace},
               {"quota", quota},
               {"users",
                {{{"name", kUser}, {"passwordHash", PasswordHashText(kPassword)}},
                 {{"name", kSecondUser}, {"passwordHash", PasswordHashText(kSecondPassword)}}}}}}}};
        std::ofstream(folder.File("provision.json")) << provisioning.dump();
        Start();
    }

    ~StandinWorkspace() { g_cloudServicePort = kDefaultCloudServicePort; }

    void Start()
    {
        server = std::make_unique<Testing::StandinProcess>(
            std::vector<std::string>{"--data", folder.File("data"), "--provision", folder.File("provision.json")});
        ASSERT_TRUE(server->Started());
        g_cloudServicePort = server->Port();
    }

    void Kill() { server->Kill(); }

    // Replaces the fault settings (an empty array clears them) and empties the request log.
    void SetFaults(const nlohmann::json& faults) const { ASSERT_EQ(Exchange("/standin/storage/faults", faults.dump()), "{}"); }

    nlohmann::json Log() const { return nlohmann::json::parse(Exchange("/standin/storage/log", ""), nullptr, false); }

    // The "/storage/5" requests of the log as (fromNum, chunks) pairs.
    std::vector<std::pair<std::int64_t, std::int64_t>> Uploads() const
    {
        std::vector<std::pair<std::int64_t, std::int64_t>> uploads;
        for (const auto& entry : Log())
            if (entry["path"] == "/storage/5") uploads.emplace_back(entry["fromNum"], entry["chunks"]);
        return uploads;
    }

    TempFolder folder;
    std::unique_ptr<Testing::StandinProcess> server;

private:
    std::string Exchange(const std::string& path, const std::string& body) const
    {
        RawHttp client;
        client.port = server->Port();
        client.path = path;
        client.method = body.empty() ? HttpMethod::Get : HttpMethod::Post;
        client.body.assign(body.begin(), body.end());
        client.firstAnswerTimeout = 10;
        std::string reply;
        client.onData = [&reply](HttpCli&, const std::uint8_t* data, int size) {
            reply.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
        };
        client.Perform();
        return reply;
    }
};

// Bytes that do not compress, so that chunk and batch sizes are those of the wire.
inline std::string NoiseBytes(std::size_t size, std::uint32_t seed)
{
    std::string bytes(size, '\0');
    std::uint32_t state = seed | 1U;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state);
    }
    return bytes;
}

}  // namespace Tavrik::test
