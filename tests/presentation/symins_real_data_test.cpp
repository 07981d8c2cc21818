// Every instruction string of the IHO S-52 Presentation Library 4.0 look-up tables, parsed in the
// S-52 text form against the program's own library and stored and read back in the binary form.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/text.h"
#include "presentation/instruction_text.h"
#include "presentation/presentation_library.h"
#include "presentation/shipped_library.h"

namespace Tavrik {
namespace {

const std::string kDaiFile = TAVRIK_SHARED_DATA "/s52/iho_preslib_4.0/PresLib_e4.0.0.dai";

// The INST fields of the DAI file: tag "INST", a five-digit length, the instruction text ended by
// the unit terminator 0x1F.
std::vector<std::string> InstructionFields(const std::string& path) {
    constexpr std::size_t kFieldHead = 9;
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> fields;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("INST", 0) != 0 || line.size() <= kFieldHead) {
            continue;
        }
        fields.push_back(line.substr(kFieldHead, line.find('\x1F') - kFieldHead));
    }
    return fields;
}

class PresLibInstructions : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kDaiFile)) {
            GTEST_SKIP() << "S-52 presentation library DAI file not found: " << kDaiFile;
        }
        fields_ = InstructionFields(kDaiFile);
        ASSERT_EQ(fields_.size(), 1276u);
        if (!LoadShippedPresentationLibrary(library_, TAVRIK_BINARY_DIR "/tavrik.pslb")) {
            GTEST_SKIP() << "the program's presentation library was not built";
        }
        previous_ = g_presentationLibrary;
        g_presentationLibrary = &library_;
    }
    void TearDown() override { g_presentationLibrary = previous_; }

    std::vector<std::string> fields_;
    PresentationLibrary library_;
    PresentationLibrary* previous_ = nullptr;
};

TEST_F(PresLibInstructions, EveryCommandParsesAndRoundTripsThroughTheStoredForm) {
    std::size_t instructions = 0;
    for (const std::string& field : fields_) {
        std::vector<std::string> commands;
        SplitString(field, ";", commands);
        std::size_t expected = 0;
        for (const std::string& command : commands) {
            // Commands naming a library entry are made only when our library has that entry.
            const std::string name = command.substr(0, 2);
            if (name == "SY" || name == "LC" || name == "AP") {
                const std::string entry = command.substr(3, command.find_first_of(",)") - 3);
                const Symbols& table = name == "SY"   ? library_.GetSymbols()
                                       : name == "LC" ? static_cast<const Symbols&>(library_.GetLinestyles())
                                                      : library_.GetPatterns();
                expected += table.IndexOf(entry) >= 0 ? 1 : 0;
            } else {
                ++expected;
            }
        }

        InstList list;
        ParseSyminsInstructions(field, list);
        ASSERT_EQ(list.size(), expected) << field;
        for (const auto& instruction : list) {
            if (instruction->type == kInstTX || instruction->type == kInstTE) {
                const auto& tx = static_cast<const InstTX&>(*instruction);
                EXPECT_GE(tx.color, 0) << field;
                EXPECT_GT(tx.group, 0) << field;
            }
            if (instruction->type == kInstTE) {
                for (const std::string& attribute : static_cast<const InstTE&>(*instruction).attributes) {
                    EXPECT_EQ(attribute.size(), 6u) << field;
                }
            }
            if (instruction->type == kInstLS) {
                EXPECT_GE(static_cast<const InstLS&>(*instruction).color, 0) << field;
            }
            if (instruction->type == kInstAC) {
                EXPECT_GE(static_cast<const InstAC&>(*instruction).color, 0) << field;
            }
        }

        std::vector<std::uint8_t> stored;
        WriteInstList(list, stored, &library_);
        InstList back;
        ASSERT_TRUE(ReadStoredInstList(back, stored.data(), stored.size(), &library_)) << field;
        EXPECT_TRUE(InstListsEqual(list, back)) << field;
        instructions += list.size();
    }
    EXPECT_GT(instructions, fields_.size());
}

}  // namespace
}  // namespace Tavrik
