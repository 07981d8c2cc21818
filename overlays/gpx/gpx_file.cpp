// GPX files on disk.
#include "overlays/gpx/gpx_file.h"

#include "overlays/gpx/parser.h"
#include "overlays/gpx/writer.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace gpx {

// Loads a GPX file into a node tree, saves a tree, and words a failed read for display. Reading
// feeds the stream through a local Parser and copies its outcome into GpxFileRead; the root
// outlives that parser because g_gpxNodes owns it, until DeleteAllNodes runs. Callers must test
// root as well as complete, since well-formed XML without a gpx element parses fully and leaves
// root null. Writing goes to a side file that replaces the target only at the end.
GpxFileRead ReadGpxFile(const std::string& path, Report* report)
{
    GpxFileRead read;
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) return read;
    read.opened = true;
    Parser parser(report);
    read.complete = ParseStream(in, parser);
    read.root = parser.Root();
    read.errorText = parser.ErrorText();
    read.errorLine = parser.ErrorLine();
    read.errorColumn = parser.ErrorColumn();
    return read;
}

bool WriteGpxFile(const std::string& path, const Node& root)
{
    // The process id keeps two processes apart: for process 42, a.gpx is written as a.gpx.tmp42.
    // Being in the same directory, it can be renamed without crossing file systems.
    const std::string temporary = path + ".tmp" + std::to_string(getpid());
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out.is_open()) return false;
    bool ok = Writer().Write(out, &root);
    // Closing flushes the last buffered bytes, so a full disk may show only now; fail() has to be
    // read after it.
    out.close();
    ok = ok && !out.fail();
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    std::remove(temporary.c_str());
    return false;
}

std::string DescribeReadError(const GpxFileRead& read)
{
    if (!read.opened) return "cannot open the file";
    std::string text = read.errorText.empty() ? std::string("no gpx element") : read.errorText;
    return text + ", line " + std::to_string(read.errorLine) + ", column " + std::to_string(read.errorColumn);
}

}  // namespace gpx
