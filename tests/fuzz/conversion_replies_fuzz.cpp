// The AutoCAD conversion client's readers of the service's replies: the opening and chunk JSON
// replies, and a block of the converted store with its status field, appended to a store in a
// temporary data folder. The first byte chooses the reader (and the block's status).
#include "auxdata/conversion_replies.h"
#include "core/file_system.h"
#include "store/config_db.h"

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

// A data folder for the blocks, made once and removed at exit; the store is removed after each
// input.
struct ScratchFolder {
    ScratchFolder() {
        char pattern[] = "/tmp/tavrik-conversion-fuzz-XXXXXX";
        app = std::string(mkdtemp(pattern)) + "/";
        Tavrik::g_appFolder = app;
        Tavrik::MakeDirectory(app + "data", false);
        data = app + "data/";
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(app, ignored);
    }
    std::string app;
    std::string data;
};

const std::string& DataFolder() {
    static const ScratchFolder folder;
    return folder.data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& folder = DataFolder();
    if (size == 0) return 0;
    const std::uint8_t choice = data[0];
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (choice % 3) {
    case 0: {
        const Tavrik::OpenReply reply = Tavrik::ParseOpenReply(body);
        if (reply.valid && reply.status.empty() && reply.maxSize > 2147483647) std::abort();
        break;
    }
    case 1: {
        const Tavrik::ChunkReply reply = Tavrik::ParseChunkReply(body);
        if (reply.hasSize && (reply.size < -2147483648LL || reply.size > 2147483647)) std::abort();
        break;
    }
    default: {
        const char* statuses[] = {"0", "1", "-1", "", "2"};
        Tavrik::HttpHeaders headers{{"status", statuses[(choice / 3) % 5]}, {"file", "block"}};
        std::string dataset;
        const nlohmann::json result = Tavrik::StoreConvertedBlock(dataset, headers, body);
        if (dataset != "block") std::abort();
        Tavrik::RemoveFile(folder + "block.ode");
        (void)result;
        break;
    }
    }
    return 0;
}
