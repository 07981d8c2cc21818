// Byte-flipped copies of an S-57 cell, each read twice: by GDAL's ogrinfo, the field's own
// reader, and by the program's reader as an import uses it (the cell read, then its geometry and
// features built). Counts the copies ogrinfo refuses (it fails, or reports an error while
// reading) and, of those, the ones the program takes as good. The copies are the same for the
// same cell, count and seed: copy i has one byte XORed with a non-zero mask, both drawn from a
// fixed generator, so a copy can be made again from its number alone.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "s57/s57_reader.h"
#include "s57/to_oec.h"

namespace TavrikTest {

struct S57Flip {
    std::size_t offset = 0;
    std::uint8_t mask = 0;
};

// The flips of copies 0 to count-1.
inline std::vector<S57Flip> S57Flips(std::size_t fileBytes, int count, std::uint64_t seed)
{
    std::vector<S57Flip> flips;
    std::uint64_t state = seed;
    const auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return state >> 33;
    };
    for (int i = 0; i < count; ++i) {
        S57Flip flip;
        flip.offset = static_cast<std::size_t>(next() % fileBytes);
        flip.mask = static_cast<std::uint8_t>(1 + next() % 255);
        flips.push_back(flip);
    }
    return flips;
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The first error ogrinfo reports on the cell, "exit <n>" when it fails without one, empty when
// it reads the cell cleanly. `scratch` is a file the report goes to.
inline std::string GdalRefusal(const std::string& cell, const std::string& scratch)
{
    // Without updates: the copy stands alone, as the program reads it here.
    const std::string command =
        "ogrinfo -ro -oo UPDATES=IGNORE -al -q '" + cell + "' >/dev/null 2>'" + scratch + "'";
    const int status = std::system(command.c_str());
    std::ifstream report(scratch);
    for (std::string line; std::getline(report, line);)
        if (line.rfind("ERROR", 0) == 0) return line;
    return status == 0 ? std::string() : "exit " + std::to_string(status);
}

// Why the program refuses the cell at `path`, empty when it reads it as good: the cell read
// without updates, and its geometry and features built as the import builds them.
inline std::string ProgramRefusal(const std::string& path)
{
    Tavrik::S57Reader reader(nullptr, 0);
    if (!reader.ReadCell(path, false)) return reader.failureText.empty() ? "read failed" : reader.failureText;
    Tavrik::ToOEC converter(false);
    if (!converter.BuildGeometry(reader)) return "geometry not built";
    return {};
}

struct S57FlipSurvey {
    int copies = 0;
    int refusedByGdal = 0;
    // Copies ogrinfo refuses and the program takes as good: their number with ogrinfo's reason.
    std::map<int, std::string> slipped;

    double SlippedShare() const { return refusedByGdal > 0 ? double(slipped.size()) / refusedByGdal : 0; }
};

// Surveys `count` copies of `good`, running up to `jobs` copies of ogrinfo at once; `scratch`
// is a folder for the copies.
inline S57FlipSurvey SurveyS57FlippedCopies(const std::vector<std::uint8_t>& good, int count, std::uint64_t seed,
                                            int jobs, const std::filesystem::path& scratch)
{
    const std::vector<S57Flip> flips = S57Flips(good.size(), count, seed);
    std::vector<std::string> gdal(flips.size());
    std::mutex mutex;
    std::size_t nextCopy = 0;
    std::vector<std::thread> workers;
    for (int job = 0; job < jobs; ++job) {
        workers.emplace_back([&, job] {
            const std::filesystem::path folder = scratch / ("gdal" + std::to_string(job));
            std::filesystem::create_directories(folder);
            std::vector<std::uint8_t> copy = good;
            for (;;) {
                std::size_t i = 0;
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    if (nextCopy == flips.size()) return;
                    i = nextCopy++;
                }
                copy[flips[i].offset] ^= flips[i].mask;
                // The cell's name as ogrinfo's S-57 driver recognises it.
                WriteBytes((folder / "CELL.000").string(), copy);
                gdal[i] = GdalRefusal((folder / "CELL.000").string(), (folder / "report.txt").string());
                copy[flips[i].offset] = good[flips[i].offset];
            }
        });
    }
    for (std::thread& worker : workers) worker.join();

    S57FlipSurvey survey;
    survey.copies = count;
    std::vector<std::uint8_t> copy = good;
    const std::string path = (scratch / "CELL.000").string();
    for (std::size_t i = 0; i < flips.size(); ++i) {
        if (gdal[i].empty()) continue;
        ++survey.refusedByGdal;
        copy[flips[i].offset] ^= flips[i].mask;
        WriteBytes(path, copy);
        if (ProgramRefusal(path).empty()) survey.slipped[static_cast<int>(i)] = gdal[i];
        copy[flips[i].offset] = good[flips[i].offset];
    }
    return survey;
}

}  // namespace TavrikTest
