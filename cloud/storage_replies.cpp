// Reading the storage service's list, lock and download replies.
#include "cloud/storage_replies.h"

#include "cloud/bounded_read.h"
#include "core/byte_buffer.h"
#include "core/compression.h"
#include "net/service_call.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace {

constexpr int kNetworkError = Tavrik::kServiceNetworkError;

// The largest download frame: a piece of at most a few hundred kilobytes compressed, with
// room to spare; a larger announced length is a broken reply, not a reason to buffer gigabytes.
constexpr std::uint32_t kMaxFrameBytes = 16U << 20;
// A piece of a file never inflates past this; bounds the memory a hostile frame can take.
constexpr std::size_t kMaxPieceBytes = 64U << 20;

bool ReadListEntry(const std::uint8_t* data, std::size_t& position, std::size_t end, bool withChunkCount,
                   WorkspaceFileEntry& entry)
{
    std::uint32_t chunks = 0;
    if (withChunkCount && !ReadBounded(data, position, end, chunks)) return false;
    if (!Tavrik::ReadString16(data, position, end, entry.name) || !ReadBounded(data, position, end, entry.hash) ||
        !ReadBounded(data, position, end, entry.size) || !ReadBounded(data, position, end, entry.time) ||
        !Tavrik::ReadString16(data, position, end, entry.uploaderId))
        return false;
    if (chunks > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) return false;
    entry.state = static_cast<int>(chunks);
    return true;
}

int ResultOfText(const std::string& text)
{
    const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return kNetworkError;
    return Tavrik::ResultOf(parsed);
}

}  // namespace

int ParseListReply(const std::uint8_t* data, std::size_t length, bool withChunkCounts,
                   std::vector<WorkspaceFileEntry>& out)
{
    out.clear();
    if (data == nullptr) return kNetworkError;
    std::size_t position = 0;
    std::uint32_t textLength = 0;
    if (!ReadBounded(data, position, length, textLength) || length - position < textLength) return kNetworkError;
    const std::string text(reinterpret_cast<const char*>(data + position), textLength);
    position += textLength;
    if (position < length) {
        std::uint32_t count = 0;
        if (!ReadBounded(data, position, length, count)) return kNetworkError;
        for (std::uint32_t i = 0; i < count; ++i) {
            WorkspaceFileEntry entry;
            if (!ReadListEntry(data, position, length, withChunkCounts, entry)) {
                out.clear();
                return kNetworkError;
            }
            out.push_back(std::move(entry));
        }
    }
    const int result = ResultOfText(text);
    if (result == kNetworkError) out.clear();
    return result;
}

std::pair<std::int64_t, int> ParseLockReply(const std::string& text)
{
    const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return {0, kNetworkError};
    const int result = Tavrik::ResultOf(parsed);
    if (result != 0) return {0, result};
    const auto lock = parsed.find("lockUid");
    if (lock == parsed.end() || !lock->is_number_integer()) return {0, kNetworkError};
    if (lock->is_number_unsigned() && lock->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return {0, kNetworkError};
    const auto id = lock->get<std::int64_t>();
    if (id <= 0) return {0, kNetworkError};
    return {id, 0};
}

bool DownloadFrameReader::Feed(const std::uint8_t* data, std::size_t length)
{
    if (sinkFailed_) return false;
    pending_.insert(pending_.end(), data, data + length);
    std::size_t position = 0;
    while (pending_.size() - position >= sizeof(std::uint32_t)) {
        const std::uint32_t frameLength = Tavrik::LoadLE<std::uint32_t>(pending_.data() + position);
        if (frameLength > kMaxFrameBytes) {
            // Nothing sensible follows a frame no service sends; keep the bytes so Result fails.
            break;
        }
        if (pending_.size() - position - sizeof(std::uint32_t) < frameLength) break;
        const std::uint8_t* frame = pending_.data() + position + sizeof(std::uint32_t);
        position += sizeof(std::uint32_t) + frameLength;
        if (!haveJson_) {
            json_.assign(reinterpret_cast<const char*>(frame), frameLength);
            haveJson_ = true;
            continue;
        }
        const std::int32_t produced =
            Tavrik::InflateToVector(frame, static_cast<std::int32_t>(frameLength), inflated_, kMaxPieceBytes);
        if (produced > 0 && !sink_(inflated_.data(), static_cast<std::size_t>(produced))) {
            sinkFailed_ = true;
            return false;
        }
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(position));
    return true;
}

int DownloadFrameReader::Result() const
{
    if (!haveJson_ || !pending_.empty()) return kNetworkError;
    return ResultOfText(json_);
}
