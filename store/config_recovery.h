// A settings database (.tavrik.cfg) that SQLite finds damaged. Opened as it is, a cut file fails
// the start ("database disk image is malformed" on the first statement), and one damaged
// further in answers some settings and silently loses others. It is treated as a damaged
// cells.cat is: set aside under a name that says so, and a fresh one made in its place.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Tavrik {

// A setting that a fresh settings database takes over from the damaged one.
struct CarriedSetting {
    std::string_view key;
    // What the user must choose or do again when its value no longer reads (UTF-8).
    std::string_view lostAdvice;
    // Whether a value that SQLite still gives is whole: a page cut short reads with zeros in
    // place of its lost end, so a row may read yet hold a value that is not the one written. One
    // that fails is not carried over and counts as lost. Null: every value counts.
    bool (*isWhole)(std::span<const std::uint8_t> value) = nullptr;
};

// Before the settings database at `path` is opened: when the file is there and damaged
// (CheckSqliteFile), moves it aside (KeepDamagedDataFile) and makes a fresh settings database
// holding only the values of the `carried` settings that still read, whole, from any part of the
// damaged one (the caller's workspace name and file list, without which the data folder's
// unsynchronised work would be taken for stale); every other setting is back at its default. The
// message for the user (UTF-8), empty when the file was not damaged: it adds the advice of each
// carried setting that did not come over; a file that cannot be moved aside is left as it is,
// and the message says so.
std::string RecoverDamagedConfig(const std::string& path, const std::vector<CarriedSetting>& carried);

}  // namespace Tavrik
