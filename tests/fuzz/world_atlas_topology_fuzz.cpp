// The world-atlas TopoJSON reader on arbitrary files (the stand-in reads any file it is given with
// --world): a file that is no topology is refused, a malformed object gives no features, and arc
// entries out of range are skipped, never read out of bounds.
#include "tools/world_atlas/topology.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::string& ScratchFile()
{
    static const std::string path = [] {
        char pattern[] = "/tmp/tavrik-topology-fuzz-XXXXXX";
        const int handle = mkstemp(pattern);
        if (handle >= 0) close(handle);
        return std::string(pattern);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::ofstream(ScratchFile(), std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
    Tavrik::WorldAtlas::Topology topology;
    if (!topology.Load(ScratchFile())) return 0;
    std::vector<Tavrik::WorldAtlas::Feature> features;
    for (const char* object : {"land", "countries"}) topology.ReadFeatures(object, features);
    return 0;
}
