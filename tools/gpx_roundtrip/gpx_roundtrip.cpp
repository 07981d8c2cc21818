// gpx_roundtrip IN.gpx OUT.gpx: parses IN into the GPX model and writes the model to OUT, so that
// tests and people can compare a file with what the program makes of it. A file that does not
// parse gives one line naming the problem and its place, exit status 1 and no OUT.
#include "overlays/gpx/gpx_file.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: gpx_roundtrip IN.gpx OUT.gpx\n";
        return 2;
    }
    const gpx::GpxFileRead read = gpx::ReadGpxFile(argv[1], nullptr);
    int status = 0;
    if (!read.complete || read.root == nullptr) {
        std::cerr << argv[1] << ": " << gpx::DescribeReadError(read) << "\n";
        status = 1;
    } else if (!gpx::WriteGpxFile(argv[2], *read.root)) {
        std::cerr << argv[2] << ": cannot write the file\n";
        status = 1;
    }
    gpx::DeleteAllNodes();
    return status;
}
