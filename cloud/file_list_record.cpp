// Writing and reading the workspace file-list record.
#include "cloud/file_list_record.h"

#include "cloud/bounded_read.h"
#include "core/byte_buffer.h"
#include "core/text.h"

#include <xxhash.h>

namespace {

// Turns the workspace's file list and edit lock into one checksummed byte record and back. Writing
// appends the count, the entries and the lock fields, then a hash of all of them; reading verifies
// that hash before it parses a single field. The append and read helpers must keep the same field
// order and widths, since nothing in the record names its fields. Helpers may leave partial output
// on failure, and the public functions clear it.
constexpr std::size_t kChecksumBytes = 4;

bool AppendEntry(const WorkspaceFileEntry& entry, int state, std::vector<std::uint8_t>& out)
{
    if (Tavrik::AppendString16(entry.name, out) == 0) return false;
    Tavrik::AppendLE(out, entry.hash);
    Tavrik::AppendLE(out, entry.size);
    Tavrik::AppendLE(out, entry.time);
    if (Tavrik::AppendString16(entry.uploaderId, out) == 0) return false;
    // One byte holds the state, so only values from 0 to 255 come back unchanged.
    out.push_back(static_cast<std::uint8_t>(state));
    return true;
}

bool ReadEntry(const std::uint8_t* data, std::size_t& position, std::size_t end, WorkspaceFileEntry& entry)
{
    std::uint8_t state = 0;
    if (!Tavrik::ReadString16(data, position, end, entry.name) || !ReadBounded(data, position, end, entry.hash) ||
        !ReadBounded(data, position, end, entry.size) || !ReadBounded(data, position, end, entry.time) ||
        !Tavrik::ReadString16(data, position, end, entry.uploaderId) || !ReadBounded(data, position, end, state))
        return false;
    entry.state = state;
    return true;
}

bool ReadBody(const std::uint8_t* data, std::size_t end, std::vector<WorkspaceFileEntry>& files,
              WorkspaceEditData& edit)
{
    std::size_t position = 0;
    std::uint32_t count = 0;
    if (!ReadBounded(data, position, end, count)) return false;
    // The count is not used to reserve memory; a count larger than the data ends at the first
    // entry that does not fit.
    for (std::uint32_t i = 0; i < count; ++i) {
        WorkspaceFileEntry entry;
        if (!ReadEntry(data, position, end, entry)) return false;
        files.push_back(std::move(entry));
    }
    std::uint8_t editFlag = 0;
    if (!ReadBounded(data, position, end, editFlag) || !ReadBounded(data, position, end, edit.lockUid) ||
        !Tavrik::ReadString16(data, position, end, edit.user) || !ReadBounded(data, position, end, edit.passwordHash))
        return false;
    edit.editMode = editFlag != 0;
    return true;
}

}  // namespace

bool WriteFileListWithStates(const std::vector<WorkspaceFileEntry>& files, const std::map<std::string, int>& states,
                             const WorkspaceEditData& edit, std::vector<std::uint8_t>& out)
{
    out.clear();
    Tavrik::AppendLE(out, static_cast<std::uint32_t>(files.size()));
    std::string upper;
    for (const WorkspaceFileEntry& entry : files) {
        int state = entry.state;
        if (!states.empty()) {
            upper = entry.name;
            // Keys of the map must already be upper case, as only the entry's name is folded here,
            // and only its ASCII letters.
            Tavrik::ToUpperAscii(upper);
            if (const auto found = states.find(upper); found != states.end()) state = found->second;
        }
        if (!AppendEntry(entry, state, out)) {
            out.clear();
            return false;
        }
    }
    out.push_back(edit.editMode ? 1 : 0);
    Tavrik::AppendLE(out, edit.lockUid);
    if (Tavrik::AppendString16(edit.user, out) == 0) {
        out.clear();
        return false;
    }
    Tavrik::AppendLE(out, edit.passwordHash);
    // The hash is computed before AppendLE adds its four bytes, so it covers exactly what precedes
    // it.
    Tavrik::AppendLE(out, static_cast<std::uint32_t>(XXH32(out.data(), out.size(), 0)));
    return true;
}

bool WriteFileList(const std::vector<WorkspaceFileEntry>& files, const WorkspaceEditData& edit,
                   std::vector<std::uint8_t>& out)
{
    // An empty map leaves every entry with its own state.
    return WriteFileListWithStates(files, {}, edit, out);
}

bool ParseFileList(const std::uint8_t* data, std::size_t length, std::vector<WorkspaceFileEntry>& files,
                   WorkspaceEditData& edit)
{
    files.clear();
    edit = WorkspaceEditData{};
    // Checked before the subtraction below, which is unsigned and would wrap to a huge length for
    // a shorter input.
    if (data == nullptr || length < kChecksumBytes) return false;
    const std::size_t bodyLength = length - kChecksumBytes;
    // For the 27-byte empty record this hashes the first 23 bytes and compares them with the value
    // stored at offset 23.
    if (XXH32(data, bodyLength, 0) != Tavrik::LoadLE<std::uint32_t>(data + bodyLength)) return false;
    if (ReadBody(data, bodyLength, files, edit)) return true;
    // A matching checksum does not prove the layout: ReadBody may have stored some entries or lock
    // fields before one failed to fit, and callers must not see half a list.
    files.clear();
    edit = WorkspaceEditData{};
    return false;
}
