// Loads the embedded object catalogue into g_dictionary for a test suite that looks classes up
// by code or acronym, and empties it again afterwards unless it was loaded already.
#pragma once

#include <gtest/gtest.h>

#include "core/reader.h"
#include "platform/resources.h"
#include "store/s57_dictionary.h"

namespace TavrikTest {

class WithDictionary : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        loadedHere_ = Tavrik::g_dictionary.Classes().empty();
        if (!loadedHere_) return;
        const auto bytes = Tavrik::FindResource("IDR_TAVRIK_DICT");
        Tavrik::MemReader reader(bytes);
        ASSERT_TRUE(!bytes.empty() && Tavrik::g_dictionary.Load(&reader));
    }
    static void TearDownTestSuite()
    {
        if (loadedHere_) Tavrik::g_dictionary.Clear();
    }

    static std::int32_t Code(const char* acronym) { return Tavrik::g_dictionary.ClassCode(acronym); }

    static inline bool loadedHere_ = false;
};

}  // namespace TavrikTest
