// The named callback registry: which handlers a workspace report reaches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/file_callbacks.h"

namespace Tavrik {
namespace {

class FileCallbacksTest : public ::testing::Test {
protected:
    // The registry is a global, so handlers left by an earlier test would otherwise answer this
    // one's reports.
    void SetUp() override { g_fileCallbacks.clear(); }
    void TearDown() override { g_fileCallbacks.clear(); }

    // The handler holds a pointer to the fixture and its own copy of the label; TearDown empties
    // the registry so that no handler outlives the fixture it writes to.
    FileCallback Record(const std::string& what)
    {
        return [this, what] { calls.push_back(what); };
    }

    std::vector<std::string> calls;
};

TEST_F(FileCallbacksTest, ReportsReachTheHandlerOfTheirFlagForRegisteredNamesOnly)
{
    RegisterFileCallbacks("correct.lst", Record("correct false"), Record("correct true"));
    RegisterFileCallbacks("route.lst", Record("route false"), Record("route true"));
    // Nothing is registered for "cells.cat", so it adds no call; the flag true picks the second
    // handler given for "correct.lst".
    DispatchFileCallbacks({"correct.lst", "cells.cat"}, true);
    EXPECT_EQ(calls, (std::vector<std::string>{"correct true"}));
    calls.clear();
    DispatchFileCallbacks({"route.lst", "correct.lst"}, false);
    // The set's order, not the order of the report.
    EXPECT_EQ(calls, (std::vector<std::string>{"correct false", "route false"}));
}

TEST_F(FileCallbacksTest, SecondRegistrationReplacesTheFirstAndNamesAreCaseSensitive)
{
    RegisterFileCallbacks("correct.lst", Record("first false"), Record("first true"));
    RegisterFileCallbacks("correct.lst", Record("second false"), Record("second true"));
    DispatchFileCallbacks({"correct.lst"}, true);
    // Were case ignored, this report would add a second "second true" to the calls.
    DispatchFileCallbacks({"CORRECT.LST"}, true);
    EXPECT_EQ(calls, (std::vector<std::string>{"second true"}));
}

TEST_F(FileCallbacksTest, EmptyHandlerIsSkipped)
{
    // The report below carries false and so meets the empty handler; the true one must not run in
    // its place.
    RegisterFileCallbacks("announce.lst", FileCallback{}, Record("announce true"));
    DispatchFileCallbacks({"announce.lst"}, false);
    EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace Tavrik
