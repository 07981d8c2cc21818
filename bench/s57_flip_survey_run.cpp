// s57_flip_survey_run CELL.000 [COPIES] [SEED] [JOBS]: makes byte-flipped copies of an S-57 cell
// (one byte XORed each, at positions drawn from the seed), has GDAL's ogrinfo read each (JOBS at
// once) and prints how many it refuses and how many of those the program's reader still takes as
// good, with the offset, mask and ogrinfo's reason for each of them. The same arguments give the
// same copies.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/s57/s57_flipped_copies.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: s57_flip_survey_run CELL.000 [COPIES] [SEED] [JOBS]\n");
        return 2;
    }
    const int copies = argc > 2 ? std::atoi(argv[2]) : 1000;
    const std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 0) : 0x35F11Bull;
    const int jobs = argc > 4 ? std::atoi(argv[4]) : 4;
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> good(std::istreambuf_iterator<char>(in), {});
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "s57_flip_survey";
    std::filesystem::create_directories(scratch);
    if (good.empty() || !TavrikTest::GdalRefusal(argv[1], (scratch / "report.txt").string()).empty()) {
        std::fprintf(stderr, "%s: ogrinfo does not read the cell cleanly\n", argv[1]);
        return 1;
    }
    const TavrikTest::S57FlipSurvey survey = TavrikTest::SurveyS57FlippedCopies(good, copies, seed, jobs, scratch);
    std::filesystem::remove_all(scratch);
    std::printf("copies %d, refused by ogrinfo %d, of those read as good %zu (%.2f %%)\n", survey.copies,
                survey.refusedByGdal, survey.slipped.size(), 100.0 * survey.SlippedShare());
    const std::vector<TavrikTest::S57Flip> flips = TavrikTest::S57Flips(good.size(), copies, seed);
    for (const auto& [copy, reason] : survey.slipped)
        std::printf("  copy %d: offset %zu mask 0x%02X: %s\n", copy, flips[copy].offset, flips[copy].mask, reason.c_str());
    return 0;
}
