// Web-map sources served by the stand-in tile service on a free loopback port: a clean registry,
// the stand-in started with the test's tile options, sources pointed at it, downloads run to
// their completion, and the stand-in's log of tile requests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/task_manager.h"
#include "net/raw_http.h"
#include "net/web_map.h"
#include "net/web_map_task.h"
#include "recording_client.h"
#include "standin_process.h"
#include "web_map_fixture.h"

namespace Tavrik::testing {

// The road-map path of the program's source, without the GCJ-02 marker.
inline constexpr char kPlainRoadPath[] = "/vt/lyrs=m@216&x=%x&y=%y&z=%z";
// How long a test waits for downloads (under sanitizers).
inline constexpr int kTaskWaitMs = 30000;

class TileStandinFixture : public RegistryFixture {
protected:
    // The world data the stand-in draws its tiles from (fetched by tools/setup.sh).
    static const char* WorldData() { return TAVRIK_SOURCE_DIR "/third_party_cache/world-atlas/package/land-50m.json"; }

    // Without the world data every tile would be a 404: the test is skipped.
    void SetUp() override {
        RegistryFixture::SetUp();
        if (!std::filesystem::exists(WorldData())) GTEST_SKIP() << "world data missing (run tools/setup.sh): " << WorldData();
    }

    // Starts the stand-in with the tile options; a failure to start fails the test.
    void StartStandin(const std::vector<std::string>& options) {
        standin = std::make_unique<Tavrik::Testing::StandinProcess>(options);
        ASSERT_TRUE(standin->Started()) << "the stand-in did not start";
    }

    // A source of the stand-in, reached as "127" + "." + "0.0.1": one server label and the domain.
    WebMapDef StandinDef(const std::string& name, const std::string& pathTemplate) const {
        WebMapDef def = Def(name, 1000);
        def.domain = "0.0.1";
        def.serverLabels = {"127"};
        def.port = standin->Port();
        def.pathTemplate = pathTemplate;
        def.minZoom = 1;
        def.maxZoom = 20;
        return def;
    }

    std::shared_ptr<WebMap> Register(const WebMapDef& def, bool baseMap = true) {
        EXPECT_TRUE(WebMapRegistry::Instance().AddOrReplace(99, def, baseMap));
        return WebMapRegistry::Instance().Find(def.name);
    }

    // Polls the task manager, as the UI thread does, until it is idle.
    static bool PollUntilIdle() {
        TaskManager& tasks = TaskManager::Instance();
        for (int waited = 0; waited < kTaskWaitMs; waited += 5) {
            tasks.Poll();
            if (tasks.IsIdle()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Downloads the tiles and waits for their completion.
    static void Download(const std::shared_ptr<WebMap>& map, const std::vector<TileKey>& tiles) {
        for (const TileKey& tile : tiles) {
            SubmitTileTask(map, tile);
        }
        ASSERT_TRUE(PollUntilIdle());
    }

    // The stand-in's log of tile requests.
    nlohmann::json Log() const {
        Tavrik::Testing::RecordingClient<RawHttp> client(standin->Port(), "/standin/tiles/log");
        client.Perform();
        return nlohmann::json::parse(client.received, nullptr, false);
    }

    static std::int64_t Now() {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    }

    std::unique_ptr<Tavrik::Testing::StandinProcess> standin;
};

}  // namespace Tavrik::testing
