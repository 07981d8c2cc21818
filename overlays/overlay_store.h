// What the three overlay stores (corrections, notices, routes) share. Each store is a LstFile
// in the data folder that is also a workspace file, mirrored in one global list that the chart
// layers draw from on the render thread.
//
// Every change of a store follows one rule: with the render thread paused, the workspace
// session marks the file changed first (nothing is written when it refuses), the rows are
// written in one transaction, and only after the commit does the in-memory list change. The
// store is closed on every path; a path that does not commit rolls back.
#pragma once

#include "store/data_layer.h"
#include "store/lst_file.h"
#include "store/sqlite_base.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "portrayal/view/render_thread.h"

// The global list of one store: records in display order (owned), the same records by id, and
// whether the list holds the file's contents.
template <class Record>
struct OverlayList {
    std::vector<std::unique_ptr<Record>> records;
    std::map<std::int32_t, Record*> byId;
    bool loaded = false;

    Record* Find(std::int32_t id) const
    {
        const auto it = byId.find(id);
        return it == byId.end() ? nullptr : it->second;
    }
    Record* At(int index) const
    {
        return index >= 0 && static_cast<std::size_t>(index) < records.size() ? records[index].get() : nullptr;
    }
    void Append(std::unique_ptr<Record> record)
    {
        byId[record->id] = record.get();
        records.push_back(std::move(record));
    }
    // Frees every record; the list is empty and not loaded afterwards.
    void Clear()
    {
        byId.clear();
        records.clear();
        records.shrink_to_fit();
        loaded = false;
    }
    // Removes and frees the record of that id.
    void Remove(std::int32_t id)
    {
        byId.erase(id);
        std::erase_if(records, [&](const std::unique_ptr<Record>& r) { return r->id == id; });
    }
    // The position of the record in records, or -1.
    int IndexOf(const Record* record) const
    {
        for (std::size_t i = 0; i < records.size(); ++i)
            if (records[i].get() == record) return static_cast<int>(i);
        return -1;
    }
};

// The pause bracket: the render thread stands paused for the life of the object, when it runs.
class OverlayPause {
public:
    OverlayPause()
    {
        if (Tavrik::RenderThread::IsRunning()) guard_.emplace();
    }

private:
    std::optional<Tavrik::RenderPauseGuard> guard_;
};

// The path of a workspace file in the data folder.
std::string OverlayPath(const std::string& fileName);

// One write of an overlay store: marks the file changed, opens the store (or takes the one an
// OverlayStoreHold keeps open) and begins the transaction on construction; Ok() says whether all
// three succeeded. The row calls fail once one of them failed. Commit ends it; destruction
// without a commit rolls back; a store it opened itself is closed either way.
class OverlayWrite {
public:
    explicit OverlayWrite(const std::string& fileName);
    ~OverlayWrite();
    OverlayWrite(const OverlayWrite&) = delete;
    OverlayWrite& operator=(const OverlayWrite&) = delete;

    bool Ok() const noexcept { return ok_; }

    bool BeginInsert();
    bool BeginUpdate(std::int32_t id);
    // Field setters by name; an unknown name fails the write.
    bool SetInt(std::string_view field, std::int32_t value);
    bool SetInt64(std::string_view field, std::int64_t value);
    bool SetText(std::string_view field, std::string_view value);
    bool SetBlob(std::string_view field, std::span<const std::uint8_t> value);
    // Writes the row; true when the store returned the expected id (for an insert: any id above
    // 0, handed back in insertedId).
    bool WriteRow(std::int32_t expectedId, std::int32_t* insertedId = nullptr);
    bool DeleteRow(std::int32_t id);
    bool Commit();

private:
    std::int32_t FieldIndex(std::string_view field);

    Tavrik::LstFile own_;
    Tavrik::LstFile* store_ = &own_;
    std::optional<Tavrik::TransactionGuard> transaction_;
    bool ok_ = false;
};

// Keeps one store open for an operation that writes record after record (a route import): while
// the hold lives, every OverlayWrite of that file uses the one open store, opened at the first
// write, instead of opening and closing it for each. Every write is still its own transaction,
// committed in turn. What is saved is the opening (the schema read, the page cache filled again)
// and the count of the layer's rows, which a store brings up to date when it closes after an
// insert by a scan of the whole table: once at the end instead of after every record, which made
// an import of thousands of routes slower with every route it stored. One hold at a time, on
// the UI thread.
class OverlayStoreHold {
public:
    explicit OverlayStoreHold(std::string fileName);
    ~OverlayStoreHold();
    OverlayStoreHold(const OverlayStoreHold&) = delete;
    OverlayStoreHold& operator=(const OverlayStoreHold&) = delete;

    // The open store of fileName while a hold of that file lives (opened now if need be); null
    // otherwise.
    static Tavrik::LstFile* HeldStore(const std::string& fileName);

private:
    const std::string fileName_;
    Tavrik::LstFile store_;
    bool open_ = false;
};

// One row of an overlay store as loading reads it; absent or NULL fields read as 0 or empty.
struct OverlayRow {
    std::int32_t id = 0;
    std::int32_t orderNumber = 0;
    std::string name;
    std::int32_t prim = 0;
    std::vector<std::uint8_t> geom;
    std::int64_t last = 0;
    std::string json;
    std::string reserved1;
    std::vector<std::uint8_t> reserved2;
};

// Reads every row of the store ordered by OrderNumber; false when the file cannot be opened or
// the query cannot start.
bool ReadOverlayRows(const std::string& fileName, std::vector<OverlayRow>& rows);

// Creates the empty store file, then marks it changed; when the session refuses, the new file is
// deleted again. Runs inside the pause bracket.
bool CreateOverlayFile(const std::string& fileName);

// Where a store's file stands in the workspace.
enum class OverlayFileState {
    Local,     // listed and present in the data folder
    Listed,    // listed, not downloaded yet
    Absent,    // not listed, or removed locally
};
OverlayFileState LookupOverlayFile(const std::string& fileName);
// WorkspaceSession::CheckLocalStore of the program's session; outside the render pause bracket.
bool CheckLocalOverlayFile(const std::string& fileName);
// Asks the workspace session to fetch a listed file (download key 0, as for the main window).
void StartOverlayDownload(const std::string& fileName);
bool OverlayEditMode();

// The ensure-loaded rule: a loaded list answers at once; a file present locally is checked whole
// and loaded (with the render thread paused); one only listed is fetched and not loaded yet; an
// absent one is created when create is true and the session is in edit mode. Returns whether the
// list is loaded.
template <class Record>
bool EnsureOverlayLoaded(const std::string& fileName, OverlayList<Record>& list, bool create,
                         void (*load)(OverlayList<Record>&))
{
    if (list.loaded) return true;
    switch (LookupOverlayFile(fileName)) {
    case OverlayFileState::Local: {
        // A store that does not read whole is never shown as empty: it is set aside and the
        // workspace's copy fetched (the session tells the user).
        if (!CheckLocalOverlayFile(fileName)) return false;
        OverlayPause pause;
        load(list);
        return list.loaded;
    }
    case OverlayFileState::Listed:
        // The chart view's callback for the file loads the list once the download completes.
        StartOverlayDownload(fileName);
        return false;
    case OverlayFileState::Absent:
        break;
    }
    if (!create || !OverlayEditMode()) return false;
    OverlayPause pause;
    if (!CreateOverlayFile(fileName)) return false;
    list.Clear();
    list.loaded = true;
    return true;
}

// Removes the local copy through the session unless the file is unlisted or already removed.
bool RemoveOverlayFile(const std::string& fileName);

// The reset rule: with the render thread paused, the local copy is removed (see
// RemoveOverlayFile) and, when that succeeded or was not needed, the list is emptied.
template <class Record>
bool ResetOverlayStore(const std::string& fileName, OverlayList<Record>& list)
{
    OverlayPause pause;
    if (!RemoveOverlayFile(fileName)) return false;
    list.Clear();
    return true;
}

// Loads a store: every row in OrderNumber order made into a record by makeRecord; the list is
// emptied first and is loaded only when the rows could be read.
template <class Record>
void LoadOverlayList(const std::string& fileName, OverlayList<Record>& list,
                     const std::function<std::unique_ptr<Record>(const OverlayRow&)>& makeRecord)
{
    list.Clear();
    std::vector<OverlayRow> rows;
    if (!ReadOverlayRows(fileName, rows)) return;
    for (const OverlayRow& row : rows) list.Append(makeRecord(row));
    list.loaded = true;
}

// The OrderNumber of a new record: the last record's plus one, 1 for an empty list.
template <class Record>
std::int32_t NextOrderNumber(const OverlayList<Record>& list)
{
    return list.records.empty() ? 1 : list.records.back()->orderNumber + 1;
}

// Names of notices and routes are compared with the ASCII letters upper-cased, other characters
// as they are.
std::u16string UpperAsciiName(std::u16string name);

// Seconds since 1970, the time of a change.
std::int64_t OverlayNow();

// The delete operation of every store: removes the rows of the ids in one transaction and, after
// the commit, their records. Fails without a change when any id has no record.
template <class Record>
bool DeleteOverlayRecords(const std::string& fileName, OverlayList<Record>& list, const std::set<std::int32_t>& ids)
{
    OverlayWrite write(fileName);
    for (std::int32_t id : ids)
        if (list.Find(id) == nullptr || !write.DeleteRow(id)) return false;
    if (!write.Commit()) return false;
    for (std::int32_t id : ids) list.Remove(id);
    return true;
}

// The neighbour a record exchanges OrderNumbers with when it moves: direction 0 up (the greatest
// number below its own), 1 down (the smallest above it); first in list order on equal numbers;
// a record with the same number is never a neighbour. accept filters the candidates.
template <class Record>
Record* FindMoveNeighbour(const OverlayList<Record>& list, const Record& moved, int direction,
                          const std::function<bool(const Record&)>& accept)
{
    Record* best = nullptr;
    for (const auto& candidate : list.records) {
        if (!accept(*candidate)) continue;
        const std::int32_t n = candidate->orderNumber;
        if (direction == 0 && n < moved.orderNumber && (best == nullptr || n > best->orderNumber)) best = candidate.get();
        if (direction == 1 && n > moved.orderNumber && (best == nullptr || n < best->orderNumber)) best = candidate.get();
    }
    return best;
}

// The move operation of every store: exchanges the OrderNumbers of the record and its
// neighbour in one transaction, and after the commit their numbers and places in the list.
// Without a neighbour the empty transaction commits and nothing changes.
template <class Record>
bool MoveOverlayRecord(const std::string& fileName, OverlayList<Record>& list, std::int32_t id, int direction,
                       const std::function<bool(const Record&)>& accept)
{
    OverlayWrite write(fileName);
    Record* moved = list.Find(id);
    if (!write.Ok() || moved == nullptr) return false;
    Record* neighbour = FindMoveNeighbour(list, *moved, direction, accept);
    if (neighbour == nullptr) return write.Commit();
    const bool written = write.BeginUpdate(moved->id) && write.SetInt("OrderNumber", neighbour->orderNumber) &&
                         write.WriteRow(moved->id) && write.BeginUpdate(neighbour->id) &&
                         write.SetInt("OrderNumber", moved->orderNumber) && write.WriteRow(neighbour->id);
    if (!written || !write.Commit()) return false;
    std::swap(moved->orderNumber, neighbour->orderNumber);
    std::swap(list.records[list.IndexOf(moved)], list.records[list.IndexOf(neighbour)]);
    return true;
}
