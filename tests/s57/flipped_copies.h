// Byte-flipped copies of a chart cell, each read twice: by the strict reader of
// tests/s57/oec_strict_check.h and by the program's reader as a drawing would use it (open, then
// every layer walked and every feature record and geometry read). Counts the copies the strict
// reader refuses and, of those, the ones the program reads in full without marking the cell
// damaged. The copies are the same for the same cell, count and seed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "store/oec_file.h"
#include "tests/s57/oec_strict_check.h"

namespace TavrikTest {

struct FlipSurvey {
    int copies = 0;
    int refusedByStrict = 0;
    int readAsGood = 0;  // of those refused by the strict reader
    // The strict reader's reason for each copy read as good, with the count of such copies.
    std::map<std::string, int> slipped;

    double SlippedShare() const { return refusedByStrict > 0 ? double(readAsGood) / refusedByStrict : 0; }
};

// True when the program reads the cell at `path` in full with nothing marked damaged.
inline bool ProgramReadsAsGood(const std::string& path)
{
    Tavrik::OECFile cell;
    if (!cell.Open(path) || cell.IsDamaged()) return false;
    Tavrik::OECFile::Feature feature;
    Tavrik::GeometryI geometry;
    for (const Tavrik::OecDescriptor& descriptor : cell.Descriptors()) {
        Tavrik::OECFile::FeatureIterator walk;
        walk.StartAll(cell.Stream(), descriptor);
        while (walk.Next()) {
            const auto handle = Tavrik::OECFile::FeatureHandle::FromWalk(walk, descriptor);
            if (!handle.ReadFeature(cell, feature) || !handle.ReadGeometry(cell, geometry)) return false;
        }
        if (walk.Damaged()) return false;
    }
    return !cell.IsDamaged();
}

// `count` copies of `good`, each with one byte XORed with a non-zero mask at a position drawn
// from a fixed generator; `scratch` is a file path the copies are written to.
inline FlipSurvey SurveyFlippedCopies(const std::vector<std::uint8_t>& good, int count, std::uint64_t seed,
                                      const std::string& scratch)
{
    FlipSurvey survey;
    std::uint64_t state = seed;
    const auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return state >> 33;
    };
    std::vector<std::uint8_t> copy = good;
    for (int i = 0; i < count; ++i) {
        const std::size_t at = static_cast<std::size_t>(next() % good.size());
        const auto mask = static_cast<std::uint8_t>(1 + next() % 255);
        copy[at] ^= mask;
        ++survey.copies;
        const std::string reason = OecStrictCheck::Check(copy);
        if (!reason.empty()) {
            ++survey.refusedByStrict;
            std::ofstream(scratch, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(copy.data()), static_cast<std::streamsize>(copy.size()));
            if (ProgramReadsAsGood(scratch)) {
                ++survey.readAsGood;
                ++survey.slipped[reason];
            }
        }
        copy[at] = good[at];
    }
    return survey;
}

}  // namespace TavrikTest
