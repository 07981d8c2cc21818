/*
 * Turns what the service sends into plain values for the exchange. The two JSON parsers share the
 * typed field readers below and return a reply with its default values, so not valid, when the
 * body is no JSON object. StoreConvertedBlock instead takes its fields from the reply's headers,
 * inflates the body and appends it to the local store. It reports the store's real size from the
 * file system, so the position in its result does not rest on a running count.
 */
#include "auxdata/conversion_replies.h"

#include "auxdata/conversion_tasks.h"
#include "auxdata/gzip_member.h"
#include "cloud/workspace_session.h"
#include "core/path.h"
#include "core/reader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

namespace Tavrik {

namespace {

constexpr std::int64_t kMinInt32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMaxInt32 = std::numeric_limits<std::int32_t>::max();

// Returns false and leaves `value` alone when the field is missing or no number. Unsigned must be
// tested before integer, because nlohmann counts unsigned numbers as integers too and a huge one
// would turn negative as int64. So 3000000000 is read as 2147483647, and -2.7 as -2.
bool ReadInt32(const nlohmann::json& object, const char* name, std::int64_t& value) {
    const auto it = object.find(name);
    if (it == object.end()) return false;
    if (it->is_boolean()) value = it->get<bool>() ? 1 : 0;
    else if (it->is_number_unsigned()) value = static_cast<std::int64_t>(std::min<std::uint64_t>(it->get<std::uint64_t>(), kMaxInt32));
    else if (it->is_number_integer()) value = std::clamp<std::int64_t>(it->get<std::int64_t>(), kMinInt32, kMaxInt32);
    else if (it->is_number_float()) value = static_cast<std::int64_t>(std::trunc(std::clamp<double>(it->get<double>(), kMinInt32, kMaxInt32)));
    else return false;
    return true;
}

bool ReadText(const nlohmann::json& object, const char* name, std::string& value) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return false;
    value = it->get<std::string>();
    return true;
}

std::string HeaderValue(const HttpHeaders& headers, const std::string& name) {
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

}  // namespace

OpenReply ParseOpenReply(std::string_view body) {
    OpenReply reply;
    // With exceptions switched off, broken JSON gives a discarded value, which is no object and so
    // ends at the next check.
    const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object()) return reply;
    // A missing "status" stops the reading here, so maxSize then stays 0 even if the body holds
    // one.
    reply.valid = ReadText(json, "status", reply.status) && ReadInt32(json, "maxSize", reply.maxSize);
    reply.hasToken = ReadText(json, "fileToken", reply.token);
    ReadText(json, "message", reply.message);
    return reply;
}

ChunkReply ParseChunkReply(std::string_view body) {
    ChunkReply reply;
    const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object()) return reply;
    reply.valid = ReadText(json, "status", reply.status);
    reply.hasSize = ReadInt32(json, "size", reply.size);
    reply.hasFile = ReadText(json, "file", reply.file);
    return reply;
}

std::int64_t FileSizeOf(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(NativePath(path), error);
    return error ? -1 : static_cast<std::int64_t>(size);
}

nlohmann::json StoreConvertedBlock(std::string& datasetName, const HttpHeaders& headers, std::string_view body) {
    if (datasetName.empty()) datasetName = HeaderValue(headers, "file");
    const std::string status = HeaderValue(headers, "status");
    const std::string storePath = GetDataFolder() + datasetName + ".ode";
    bool appended = false;
    // A reply without a status field gives an empty text here, which differs from "-1", so its
    // block is still appended.
    if (status != "-1") {
        std::vector<std::uint8_t> block;
        FileReader store;
        const std::int64_t before = FileSizeOf(storePath);
        // The checks run from left to right, so the store is opened only when the block is whole
        // and fits. A size of -1 must stop it before that, because "ab+" would create a missing
        // file. With 2147483000 bytes in the store, a block of 647 bytes still fits and one of 648
        // does not.
        if (InflateMember(body, block, kMaxConversionReplyBytes) && before >= 0 &&
            before + static_cast<std::int64_t>(block.size()) <= kMaxInt32 && store.OpenWithMode(storePath, "ab+"))
            appended = block.empty() || store.Write(block.data(), static_cast<std::int32_t>(block.size())) ==
                                            static_cast<std::int32_t>(block.size());
    }
    // Measured again after the write, so after a partial write "pos" shows what the file really
    // holds while "appended" is false.
    const std::int64_t size = FileSizeOf(storePath);
    if (size < 0) return nullptr;
    return {{"status", status}, {"pos", std::to_string(size)}, {"dataSet", datasetName}, {"appended", appended}};
}

}  // namespace Tavrik
