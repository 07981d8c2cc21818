// A clean web-map registry for one test: the application folder in a temporary folder, and
// every source the test registered removed again afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "net/web_map.h"
#include "store/config_db.h"
#include "tests/support/temp_folder.h"

namespace Tavrik::testing {

class RegistryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        savedFolder_ = g_appFolder;
        g_appFolder = folder.Dir();
    }
    void TearDown() override {
        WebMapRegistry::Instance().Clear();
        g_appFolder = savedFolder_;
    }

    static WebMapDef Def(const std::string& name, std::int64_t rows) {
        WebMapDef def;
        def.name = name;
        def.cacheRowLimit = rows;
        return def;
    }

    // The id the registry will give next, found by registering and removing a probe.
    static std::int32_t NextIdProbe() {
        WebMapRegistry& registry = WebMapRegistry::Instance();
        if (!registry.AddOrReplace(0, Def("__probe", 0), true)) return -1;
        const std::int32_t id = registry.Find("__probe")->id;
        registry.Remove("__probe", false);
        return id + 1;
    }

    test::TempFolder folder;

private:
    std::string savedFolder_;
};

}  // namespace Tavrik::testing
