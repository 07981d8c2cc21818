// The shared rules of the overlay stores: the workspace side, the write bracket and loading.
#include "overlays/overlay_store.h"

#include "cloud/workspace_session.h"
#include "store/field_set.h"
#include "store/query_cursor.h"

#include <sqlite3.h>

#include <ctime>
#include <filesystem>
#include <utility>

// Ties the overlay stores to the workspace session and to SQLite: file states and paths come from
// the session, rows go out through OverlayWrite and come in through ReadOverlayRows. A write runs
// in a fixed order: the constructor, then for each row BeginInsert or BeginUpdate, the setters and
// WriteRow, or DeleteRow alone, then Commit. A failed step in the constructor leaves ok_ false,
// which the row calls test before they touch the layer. Writes of one file can share an open store
// through g_heldStore.
std::string OverlayPath(const std::string& fileName) { return WorkspaceSession::Instance().LocalPath(fileName); }

std::int64_t OverlayNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

// Code units outside a to z pass unchanged, so "süd" becomes "SüD" and surrogate pairs stay whole.
std::u16string UpperAsciiName(std::u16string name)
{
    for (char16_t& c : name)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return name;
}

bool OverlayEditMode() { return WorkspaceSession::Instance().editMode; }

// An entry that is neither local nor NotDownloaded comes back as Absent, just like an unlisted
// one, so EnsureOverlayLoaded may create the store anew for it.
OverlayFileState LookupOverlayFile(const std::string& fileName)
{
    WorkspaceFileEntry entry;
    if (!WorkspaceSession::Instance().LookupFile(fileName, entry)) return OverlayFileState::Absent;
    if (IsLocalState(entry.state)) return OverlayFileState::Local;
    return entry.state == NotDownloaded ? OverlayFileState::Listed : OverlayFileState::Absent;
}

bool CheckLocalOverlayFile(const std::string& fileName)
{
    return WorkspaceSession::Instance().CheckLocalStore(fileName);
}

void StartOverlayDownload(const std::string& fileName)
{
    constexpr std::int32_t kMainWindowDownloadKey = 0;
    WorkspaceSession::Instance().StartDownload(fileName, kMainWindowDownloadKey);
}

bool RemoveOverlayFile(const std::string& fileName)
{
    WorkspaceFileEntry entry;
    const bool listed = WorkspaceSession::Instance().LookupFile(fileName, entry);
    if (!listed || entry.state == Removed) return true;
    return WorkspaceSession::Instance().RemoveFile(fileName);
}

bool CreateOverlayFile(const std::string& fileName)
{
    const std::string path = OverlayPath(fileName);
    {
        // The inner scope ends this store object before the session is told of the file and before
        // the path may be deleted.
        Tavrik::LstFile store;
        if (!store.Create(path)) return false;
    }
    if (WorkspaceSession::Instance().MarkFileChanged(fileName)) return true;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return false;
}

namespace {

OverlayStoreHold* g_heldStore = nullptr;

}  // namespace

OverlayStoreHold::OverlayStoreHold(std::string fileName) : fileName_(std::move(fileName))
{
    // The first hold wins: a second one made while it lives is not registered, and writes of
    // another file open their own store.
    if (g_heldStore == nullptr) g_heldStore = this;
}

OverlayStoreHold::~OverlayStoreHold()
{
    if (g_heldStore == this) g_heldStore = nullptr;
    store_.Close();
}

Tavrik::LstFile* OverlayStoreHold::HeldStore(const std::string& fileName)
{
    OverlayStoreHold* hold = g_heldStore;
    if (hold == nullptr || hold->fileName_ != fileName) return nullptr;
    // A store that is not there yet (the first route creates it) is opened at a later write.
    if (!hold->open_) hold->open_ = hold->store_.Open(OverlayPath(fileName));
    return hold->open_ ? &hold->store_ : nullptr;
}

OverlayWrite::OverlayWrite(const std::string& fileName)
{
    if (!WorkspaceSession::Instance().MarkFileChanged(fileName)) return;
    // A null from HeldStore, for want of a hold or after a failed open, leaves store_ pointing at
    // own_, which is then opened for this write alone.
    if (Tavrik::LstFile* held = OverlayStoreHold::HeldStore(fileName))
        store_ = held;
    else if (!own_.Open(OverlayPath(fileName)))
        return;
    if (store_->Layer() == nullptr || !store_->Begin()) return;
    // The guard is made only after Begin succeeded, so there is a transaction for it to roll back.
    transaction_.emplace(store_);
    ok_ = true;
}

OverlayWrite::~OverlayWrite()
{
    // The guard rolls back an uncommitted transaction before the store closes.
    transaction_.reset();
    // With a borrowed store own_ was never opened, and the held one stays open for the next write.
    own_.Close();
}

std::int32_t OverlayWrite::FieldIndex(std::string_view field)
{
    // A failed constructor and an unknown field both give -1, which stops the setters before they
    // reach the layer.
    Tavrik::FieldSet* fields = ok_ ? store_->Layer()->GetFields() : nullptr;
    return fields != nullptr ? fields->IndexOf(field) : -1;
}

bool OverlayWrite::BeginInsert() { return ok_ && store_->Layer()->BeginInsert(); }

bool OverlayWrite::BeginUpdate(std::int32_t id) { return ok_ && store_->Layer()->BeginUpdate(id); }

bool OverlayWrite::SetInt(std::string_view field, std::int32_t value)
{
    const std::int32_t i = FieldIndex(field);
    return i >= 0 && store_->Layer()->SetInt(i, value);
}

bool OverlayWrite::SetInt64(std::string_view field, std::int64_t value)
{
    const std::int32_t i = FieldIndex(field);
    return i >= 0 && store_->Layer()->SetInt64(i, value);
}

bool OverlayWrite::SetText(std::string_view field, std::string_view value)
{
    const std::int32_t i = FieldIndex(field);
    return i >= 0 && store_->Layer()->SetText(i, value);
}

bool OverlayWrite::SetBlob(std::string_view field, std::span<const std::uint8_t> value)
{
    const std::int32_t i = FieldIndex(field);
    return i >= 0 && store_->Layer()->SetBlob(i, value);
}

bool OverlayWrite::WriteRow(std::int32_t expectedId, std::int32_t* insertedId)
{
    if (!ok_) return false;
    const std::int32_t id = store_->Layer()->WriteRow();
    // A non-null insertedId marks an insert: expectedId is then ignored, and the id is handed back
    // even when it is not above 0. For an update of row 7, only a returned 7 counts as success.
    if (insertedId != nullptr) {
        *insertedId = id;
        return id > 0;
    }
    return id == expectedId;
}

bool OverlayWrite::DeleteRow(std::int32_t id) { return ok_ && store_->Layer()->DeleteRow(id); }

bool OverlayWrite::Commit()
{
    if (!ok_ || !store_->Commit()) return false;
    // Tells the guard that the work is done; otherwise the reset in the destructor would try to
    // roll back after the commit.
    transaction_->committed = true;
    return true;
}

namespace {

std::vector<std::uint8_t> ColumnBlob(sqlite3_stmt* statement, int column)
{
    // The pointer is fetched before the size, as SQLite advises; NULL and a zero-length blob both
    // end as an empty vector.
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
    const int size = sqlite3_column_bytes(statement, column);
    return bytes != nullptr && size > 0 ? std::vector<std::uint8_t>(bytes, bytes + size) : std::vector<std::uint8_t>{};
}

std::string ColumnText(sqlite3_stmt* statement, int column)
{
    // Asking for the text first makes the byte count refer to its UTF-8 form, and passing that
    // count keeps embedded zero bytes.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text != nullptr ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                           : std::string();
}

}  // namespace

bool ReadOverlayRows(const std::string& fileName, std::vector<OverlayRow>& rows)
{
    Tavrik::LstFile store;
    if (!store.Open(OverlayPath(fileName)) || store.Layer() == nullptr) return false;
    Tavrik::FieldSet* fields = store.Layer()->GetFields();
    if (fields == nullptr) return false;
    Tavrik::QueryFilter filter;
    // LoadOverlayList appends rows as they come and NextOrderNumber adds one to the last record's
    // number: after a last row of 12 the next is 13.
    filter.tail = "ORDER BY OrderNumber";
    Tavrik::QueryCursor cursor;
    if (!store.Layer()->Select(filter, cursor, fields, false, false)) return false;
    // Columns by field position; a field the file lacks stays at its empty value.
    const auto column = [&](std::string_view name) {
        const std::int32_t i = fields->IndexOf(name);
        // If the first field column is 1, field 2 is read from column 3; -1 makes the loop skip
        // the field.
        return i >= 0 ? cursor.FirstFieldColumn() + i : -1;
    };
    const int orderNumber = column("OrderNumber"), name = column("Name"), prim = column("PRIM"),
              geom = column("GEOM"), last = column("Last"), json = column("Json"), reserved1 = column("Reserved1"),
              reserved2 = column("Reserved2");
    while (cursor.Next()) {
        sqlite3_stmt* s = cursor.Statement();
        OverlayRow row;
        row.id = sqlite3_column_int(s, 0);
        if (orderNumber >= 0) row.orderNumber = sqlite3_column_int(s, orderNumber);
        if (name >= 0) row.name = ColumnText(s, name);
        if (prim >= 0) row.prim = sqlite3_column_int(s, prim);
        if (geom >= 0) row.geom = ColumnBlob(s, geom);
        if (last >= 0) row.last = sqlite3_column_int64(s, last);
        if (json >= 0) row.json = ColumnText(s, json);
        if (reserved1 >= 0) row.reserved1 = ColumnText(s, reserved1);
        if (reserved2 >= 0) row.reserved2 = ColumnBlob(s, reserved2);
        rows.push_back(std::move(row));
    }
    cursor.Reset();
    return true;
}
