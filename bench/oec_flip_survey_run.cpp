// oec_flip_survey_run CELL.oec [COPIES] [SEED]: makes byte-flipped copies of a chart cell (one
// byte XORed each, at positions drawn from the seed) and prints how many the strict reader of
// the tests refuses and how many of those the program's reader still reads in full as good, with
// the strict reader's reason for each of them. The same arguments give the same copies.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/s57/flipped_copies.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: oec_flip_survey_run CELL.oec [COPIES] [SEED]\n");
        return 2;
    }
    const int copies = argc > 2 ? std::atoi(argv[2]) : 2000;
    const std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 0) : 0x35F11Bull;
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> good(std::istreambuf_iterator<char>(in), {});
    if (good.empty() || !TavrikTest::OecStrictCheck::Check(good).empty()) {
        std::fprintf(stderr, "%s: not a consistent cell: %s\n", argv[1], TavrikTest::OecStrictCheck::Check(good).c_str());
        return 1;
    }
    const std::string scratch = (std::filesystem::temp_directory_path() / "oec_flip_survey_copy.oec").string();
    const TavrikTest::FlipSurvey survey = TavrikTest::SurveyFlippedCopies(good, copies, seed, scratch);
    std::filesystem::remove(scratch);
    std::printf("copies %d, refused by the strict reader %d, of those read as good %d (%.2f %%)\n", survey.copies,
                survey.refusedByStrict, survey.readAsGood, 100.0 * survey.SlippedShare());
    for (const auto& [reason, count] : survey.slipped) std::printf("  %4d  %s\n", count, reason.c_str());
    return 0;
}
