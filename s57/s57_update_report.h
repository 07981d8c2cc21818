// What the import tells the user of a cell whose updates stop short: which update files were not
// merged and why, and which record instructions of merged ones could not be carried out. Such a
// cell lacks corrections its producer issued (new wrecks, lights and buoys come in updates), so
// it is never imported as if it were current without the user's word.
#pragma once

#include <cstddef>
#include <string>

namespace Tavrik {

class S57Reader;

// True when an update file of the read cell was not merged, or was merged without some of its
// record instructions.
bool UpdatesStopShort(const S57Reader& reader) noexcept;

// The report, in the window's language: how far the updates went, then one line per update file
// not merged ("<file>：<reason>") and per failed record instruction, at most kReportedUpdateLines
// of them and the count of the rest. Empty when the updates do not stop short.
std::string UpdatesStopShortReport(const S57Reader& reader);

// Lines of files and record instructions a report lists: a cell has a few update files a month,
// and a question that lists more would grow taller than the screen, so the rest is counted.
inline constexpr std::size_t kReportedUpdateLines = 10;

}  // namespace Tavrik
