// The conversion service's replies as the client reads them: the JSON replies of the opening
// and of each chunk, and a block of the converted store with its header fields. Replies come
// from outside; every reader checks types and sizes before anything is used.
#pragma once

#include "net/http_cli.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace Tavrik {

// Numbers are read as the service writes them: integers kept within int32, floating values
// truncated toward zero, booleans 0 or 1.
struct OpenReply {
    bool valid = false;  // an object with "status" as text and "maxSize" as a number
    std::string status;
    std::int64_t maxSize = 0;
    bool hasToken = false;
    std::string token;
    std::string message;  // empty unless given as text
};

struct ChunkReply {
    bool valid = false;  // an object with "status" as text
    std::string status;
    bool hasSize = false;
    std::int64_t size = 0;
    bool hasFile = false;
    std::string file;
};

OpenReply ParseOpenReply(std::string_view body);
ChunkReply ParseChunkReply(std::string_view body);

// The size of a file, -1 when the file system cannot tell it.
std::int64_t FileSizeOf(const std::string& path);

// Appends a block (one gzip member) to "<data folder><dataset>.ode"; an empty dataset name is
// taken from the reply's "file" field. The result is null when the store's size cannot be read,
// else {"status": the reply's "status" (empty without one), "pos": the store's size after the
// block as decimal text, "dataSet", "appended": whether the whole block reached the store}. A
// block of status "-1" is not appended, and no block takes the store past 2 GiB - 1.
nlohmann::json StoreConvertedBlock(std::string& datasetName, const HttpHeaders& headers, std::string_view body);

}  // namespace Tavrik
