// The stand-in services on a free loopback port for the tests of the coordinate-system list and
// the conversion service, with the program's web and conversion hosts pointed at it, a settings
// database, a task manager of the test's own, and the arming of faults. One stand-in serves the
// whole test program: starting it costs a second (it loads its chart tables).
#pragma once

#include "auxdata/service_hosts.h"
#include "core/task_manager.h"
#include "net/raw_http.h"
#include "store/config_db.h"
#include "tests/auxdata/import_fixture.h"
#include "tests/net/standin_process.h"

#include <chrono>
#include <string>
#include <thread>

namespace Tavrik::test {

class StandinFixture : public ImportFixture {
protected:
    // Longest wait for a chain of tasks (every one bounded by the clients' time-outs).
    static constexpr auto kTaskWait = std::chrono::seconds(60);

    void SetUp() override {
        ImportFixture::SetUp();
        ASSERT_TRUE(Standin().Started()) << "the stand-in did not start";
        g_webHost = g_conversionHost = "127.0.0.1";
        g_webPort = g_conversionPort = Standin().Port();
        ASSERT_TRUE(g_configDb.OpenConfig(folder_.File(".tavrik.cfg")));
    }
    void TearDown() override {
        g_configDb.Close();
        ImportFixture::TearDown();
    }

    // Polls the task manager until every task has completed.
    void RunTasks() {
        const auto end = std::chrono::steady_clock::now() + kTaskWait;
        while (!tasks_.IsIdle() && std::chrono::steady_clock::now() < end) {
            tasks_.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        tasks_.Poll();
        ASSERT_TRUE(tasks_.IsIdle());
    }

    void ArmFault(const std::string& path, const std::string& fault, int after = 0, int times = 1) {
        RawHttp client;
        client.method = HttpMethod::Post;
        client.port = Standin().Port();
        client.path = "/test/arm-fault?path=" + path + "&fault=" + fault + "&after=" + std::to_string(after) +
                      "&times=" + std::to_string(times);
        client.body = {'!'};  // the server reads a POST's body by its length
        client.Perform();
        ASSERT_EQ(client.status, 200) << client.path;
    }

    // The stand-in's data folder.
    static const TempFolder& StandinData() {
        static const TempFolder data;
        return data;
    }
    static Testing::StandinProcess& Standin() {
        static Testing::StandinProcess standin({"--data", StandinData().File("standin")});
        return standin;
    }

    TaskManager tasks_;
};

}  // namespace Tavrik::test
