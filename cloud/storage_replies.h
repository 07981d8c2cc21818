// Readers of the storage service's replies, apart from the transfer so that they can be tested
// and fuzzed on bytes alone. Replies are not enciphered.
//
//   list ("/storage/1") and staged list ("/storage/7"):
//     uint32 length L, L bytes of JSON text with "result", then optionally uint32 count and count
//     entries: [uint32 chunks received, staged list only] name, uint64 hash, int32 size,
//     int64 time, uploader id (strings as uint16 length and bytes)
//   download ("/storage/2"): frames of uint32 length n and n bytes; the first is the JSON text,
//     every further one a gzip stream of the next piece of the file
//   lock ("/storage/3"): JSON text with "result" and "lockUid"
#pragma once

#include "cloud/workspace_file_entry.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The result of a list reply, 13 when it is cut short, has bytes it cannot read or its JSON has
// no integer "result"; `out` then is empty. With `withChunkCounts` (the staged list) each entry's
// chunk count is stored in its `state`.
int ParseListReply(const std::uint8_t* data, std::size_t length, bool withChunkCounts,
                   std::vector<WorkspaceFileEntry>& out);

// The lock id and result of a lock reply. A reply that does not parse or has no integer "result"
// gives (0, 13). A result of 0 without a positive 64-bit integer "lockUid" is no lock at all:
// it also gives (0, 13), so that a session never edits under a lock id the service did not give.
std::pair<std::int64_t, int> ParseLockReply(const std::string& text);

// Consumes a download reply piece by piece: keeps the first frame as the reply's JSON text and
// hands every further frame, inflated, to the sink. A frame that does not inflate adds nothing.
class DownloadFrameReader {
public:
    // Receives each inflated piece; returns false to stop the transfer (a local write failed).
    using Sink = std::function<bool(const std::uint8_t*, std::size_t)>;

    explicit DownloadFrameReader(Sink sink) : sink_(std::move(sink)) {}

    // False once the sink refused a piece.
    bool Feed(const std::uint8_t* data, std::size_t length);

    // The reply's "result", 13 without a complete JSON frame holding an integer one, or when
    // bytes of an unfinished frame are left over.
    int Result() const;
    bool SinkFailed() const noexcept { return sinkFailed_; }

private:
    Sink sink_;
    std::vector<std::uint8_t> pending_;
    std::vector<std::uint8_t> inflated_;
    std::string json_;
    bool haveJson_ = false;
    bool sinkFailed_ = false;
};
