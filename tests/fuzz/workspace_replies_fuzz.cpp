// The workspace code's readers of outside bytes: the storage service's list and staged-list
// replies, its framed download replies (fed in pieces of every size), its lock replies, and the
// file-list record stored in the settings database. The first byte chooses the reader. Every
// reader must stay in bounds; a record that reads must write back to the same bytes.
#include "cloud/file_list_record.h"
#include "cloud/storage_replies.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::uint8_t choice = data[0];
    ++data;
    --size;
    std::vector<WorkspaceFileEntry> entries;
    switch (choice % 5) {
    case 0:
    case 1: ParseListReply(data, size, choice % 5 == 1, entries); break;
    case 2: {
        const std::size_t piece = 1 + choice / 5;
        std::size_t written = 0;
        DownloadFrameReader reader([&written](const std::uint8_t*, std::size_t length) {
            written += length;
            return true;
        });
        for (std::size_t at = 0; at < size; at += piece) reader.Feed(data + at, std::min(piece, size - at));
        reader.Result();
        break;
    }
    case 3: ParseLockReply(std::string(reinterpret_cast<const char*>(data), size)); break;
    default: {
        WorkspaceEditData edit;
        if (!ParseFileList(data, size, entries, edit)) break;
        std::vector<std::uint8_t> written;
        if (!WriteFileList(entries, edit, written)) std::abort();
        std::vector<WorkspaceFileEntry> again;
        WorkspaceEditData editAgain;
        // Bytes between the password hash and the checksum are dropped by a rewrite, and state
        // and edit flag bytes are normalised; what is read must read back the same.
        if (!ParseFileList(written.data(), written.size(), again, editAgain)) std::abort();
        if (again.size() != entries.size() || editAgain.editMode != edit.editMode || editAgain.lockUid != edit.lockUid ||
            editAgain.user != edit.user || editAgain.passwordHash != edit.passwordHash)
            std::abort();
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (!(again[i] == entries[i])) std::abort();
        break;
    }
    }
    return 0;
}
