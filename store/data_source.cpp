// Feature stores: creating and opening them, the layer registry, the creation and deletion of
// layers with their tables, and the store extent and outline of the META row.
#include "store/data_source.h"

#include "core/file_system.h"
#include "core/geometry_blob.h"
#include "store/sql_names.h"
#include "store/workspace_link.h"

#include <algorithm>

namespace Tavrik {

namespace {

// Runs of seven tabs separate the column groups, as in every store the program has written.
constexpr const char* kCreateRegistry =
    "CREATE TABLE TAVRIK_REGISTRY(TAVRIK_ID INTEGER PRIMARY KEY,"
    "TAVRIK_X1 INTEGER,TAVRIK_X2 INTEGER,TAVRIK_Y1 INTEGER,TAVRIK_Y2 INTEGER,"
    "\t\t\t\t\t\t\tNAME TEXT,TYPE INTEGER,COUNT INTEGER,FIELDS BLOB,STYLE BLOB,"
    "\t\t\t\t\t\t\tHIDE INTEGER,SCAMIN INTEGER,SCAMAX INTEGER,RESERVED1 TEXT,RESERVED2 BLOB)";

// LoadLayers reads these columns by number, 0 to 9 in the order listed here, so a column may be
// moved or added only together with its reads. ORDER BY makes the position of a layer in the list
// follow its TAVRIK_ID.
constexpr const char* kLoadRegistry =
    "SELECT TAVRIK_X1,TAVRIK_X2,TAVRIK_Y1,TAVRIK_Y2,NAME,TYPE,COUNT,HIDE,SCAMIN,SCAMAX"
    " \t\t\t\t\t\t\t FROM TAVRIK_REGISTRY WHERE NAME <> 'TAVRIK_META' ORDER BY TAVRIK_ID";

// The values go by position into all fifteen columns of the table. The NULL in first place lets
// SQLite assign TAVRIK_ID, and the three parameters are NAME, TYPE and FIELDS. Extent and count
// start at 0 until the layer's statistics are written.
constexpr const char* kInsertLayerRow =
    "INSERT INTO TAVRIK_REGISTRY VALUES(NULL,0,0,0,0,?,?,0,?,NULL,0,0,0,NULL,NULL)";

// Lower-cased because CreateLayer compares it with a key from LowerAscii, which refuses the name
// in whatever case it is given.
constexpr std::string_view kMetaKey = "tavrik_meta";

// One nautical mile in stored units: the margin around a store extent computed from its layers.
constexpr std::int32_t kExtentMargin = 185200;
// Half the Web-Mercator circumference in stored units: no extent reaches beyond it.
constexpr std::int32_t kWorldHalfExtent = 2003750834;

// An all-zero rectangle stands for "no extent": new registry rows carry it, and ComputeExtent and
// GetMetaExtent leave it out of their unions.
constexpr bool IsZero(const IntRect& r) noexcept
{
    return r.minX == 0 && r.minY == 0 && r.maxX == 0 && r.maxY == 0;
}

IntRect Union(const IntRect& a, const IntRect& b) noexcept
{
    return {std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX),
            std::max(a.maxY, b.maxY)};
}

// The 64-bit margin makes the sum 64-bit, so it cannot overflow before it is clamped. For example,
// 2003700000 + 185200 gives 2003885200, which is cut to 2003750834.
std::int32_t WidenClamped(std::int32_t value, std::int64_t margin) noexcept
{
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(value + margin, -kWorldHalfExtent, kWorldHalfExtent));
}

IntRect Widened(const IntRect& r) noexcept
{
    IntRect out{WidenClamped(r.minX, -kExtentMargin), WidenClamped(r.minY, -kExtentMargin),
                WidenClamped(r.maxX, kExtentMargin), WidenClamped(r.maxY, kExtentMargin)};
    // Widening moves each pair of edges 370400 units apart, so only an input inverted by more than
    // that is still inverted here. A minX of 500000 with a maxX of 0 becomes 314800 and 185200,
    // and the swap puts them in order.
    if (out.maxX < out.minX)
        std::swap(out.minX, out.maxX);
    if (out.maxY < out.minY)
        std::swap(out.minY, out.maxY);
    return out;
}

// The leading space separates the type from the quoted name that BuildCreateTable has just
// written. Text fields, kFieldNone and unknown codes all take the default and become TEXT columns.
const char* ColumnTypeOf(std::uint8_t fieldType) noexcept
{
    switch (fieldType) {
    case kFieldInt32:
    case kFieldInt64:
    case kFieldBool: return " INTEGER";
    case kFieldDouble: return " REAL";
    case kFieldBlob: return " BLOB";
    default: return " TEXT";
    }
}

// The CREATE TABLE statement of a layer; false when a name cannot be quoted.
bool BuildCreateTable(const std::string& name, const FieldSet& fields, std::uint8_t type,
                      std::string& sql)
{
    // Columns follow the order of the field set, after the row id and the optional geometry. A
    // geometry layer with a text field Name and a bool field Lit gets TAVRIK_ID, TAVRIK_GE, Name
    // TEXT and Lit INTEGER. When a name is refused, the caller must discard the unfinished
    // statement left in the output string.
    sql = "CREATE TABLE ";
    if (!AppendQuotedName(sql, name))
        return false;
    sql += "(TAVRIK_ID INTEGER PRIMARY KEY";
    if (HasGeometryColumn(type))
        sql += ",TAVRIK_GE BLOB";
    for (std::int32_t i = 0; i < fields.Count(); ++i) {
        const std::shared_ptr<FieldInfo> field = fields.At(i);
        sql += ',';
        if (!AppendQuotedName(sql, field->name))
            return false;
        sql += ColumnTypeOf(field->type);
    }
    sql += ')';
    return true;
}

}  // namespace

// The layers have to go while the base class still holds the connection, because they write their
// statistics through it. The qualified name shows that no override in a derived class is reached
// from a destructor.
DataSource::~DataSource() { DataSource::Close(); }

bool DataSource::Create(const std::string& path)
{
    // Closing comes first because the path may be that of the store now open. It also means that a
    // failed Create leaves the object closed, whatever it held before.
    Close();
    if (path.empty())
        return false;
    if (FileExists(path) && !RemoveFile(path))
        return false;
    // The base version is called by name: DataSource::Open refuses a path where no file exists,
    // and the file has just been removed.
    if (!SqliteBase::Open(path))
        return false;
    if (!Exec(kCreateRegistry)) {
        Close();
        return false;
    }
    SetCacheSize();
    return true;
}

bool DataSource::Open(const std::string& path) { return OpenStore(path, false); }

bool DataSource::OpenToRead(const std::string& path)
{
    // Its bytes must stay the workspace's: no journal beside it is rolled back into it.
    return OpenStore(path, IsInSyncWorkspaceFile(path));
}

bool DataSource::OpenStore(const std::string& path, bool asItStands)
{
    Close();
    // Set before the first check, so that a missing file or an empty path reports kUnavailable
    // with error 0 and not the outcome of an earlier open.
    openCondition_ = FileCondition::kUnavailable;
    openError_ = 0;
    if (path.empty() || !FileExists(path))
        return false;
    // The qualified call is needed here, since a plain Open would dispatch back to
    // DataSource::Open and recurse into this function.
    const bool opened = asItStands ? OpenAsItStands(path) : SqliteBase::Open(path);
    if (!opened || !TableExists("TAVRIK_REGISTRY") || !LoadLayers()) {
        // The read that failed tells a file at fault (not a store) from a moment at fault (a
        // lock another connection holds) and from a lasting refusal of the system (no read
        // permission, a read error); a read that succeeded found no store.
        openError_ = LastSystemError();
        openCondition_ = SqliteFailureCondition(LastFailure(), openError_);
        // This also discards the layers that LoadLayers had added before it failed. It must follow
        // the two assignments above, which ask the connection about its last failure.
        Close();
        return false;
    }
    openCondition_ = FileCondition::kIntact;
    SetCacheSize();
    return true;
}

bool DataSource::LoadLayers()
{
    SqliteStatement statement = PrepareStatement(kLoadRegistry);
    if (!statement)
        return false;
    while (statement.StepRow()) {
        auto layer = std::make_unique<DataLayer>(this, std::string(statement.ColumnText(4)),
                                                 static_cast<std::uint8_t>(statement.ColumnInt(5)));
        // The registry keeps the extent as X1, X2, Y1, Y2, while IntRect takes minX, minY, maxX,
        // maxY; hence the column order 0, 2, 1, 3.
        layer->extent_ = {statement.ColumnInt(0), statement.ColumnInt(2), statement.ColumnInt(1),
                          statement.ColumnInt(3)};
        layer->count_ = statement.ColumnInt(6);
        layer->hidden_ = statement.ColumnInt(7) != 0;
        layer->minScale_ = statement.ColumnInt(8);
        layer->maxScale_ = statement.ColumnInt(9);
        std::string key = LowerAscii(layer->name_);
        // Two names that differ only in ASCII case would share one index key, so such a registry
        // is refused as a whole, as is an empty name. The layers loaded so far stay in the list
        // until OpenStore closes the store.
        if (key.empty() || index_.contains(key))
            return false;
        index_.emplace(std::move(key), layer.get());
        layers_.push_back(std::move(layer));
    }
    // The loop ends when no further row comes, which alone does not tell the end of the table from
    // a failed read. The result of Finalize settles it.
    return statement.Finalize();
}

void DataSource::Close()
{
    // In registry order, while the connection is still open: a layer writes its statistics.
    for (std::unique_ptr<DataLayer>& layer : layers_)
        layer.reset();
    layers_.clear();
    // The index holds plain pointers to the layers destroyed above, so it is emptied together with
    // the list.
    index_.clear();
    SqliteBase::Close();
}

DataLayer* DataSource::LayerAt(std::int32_t position) const noexcept
{
    if (position < 0 || position >= LayerCount())
        return nullptr;
    return layers_[static_cast<std::size_t>(position)].get();
}

DataLayer* DataSource::FindLayer(std::string_view name) const
{
    const auto found = index_.find(LowerAscii(name));
    return found == index_.end() ? nullptr : found->second;
}

DataLayer* DataSource::CreateLayer(const std::string& name, const FieldSet& fields,
                                   std::uint8_t type)
{
    const std::string key = LowerAscii(name);
    std::string createTable;
    std::vector<std::uint8_t> fieldsBlob;
    // Begin stands last, so a refusal by one of the earlier checks leaves no transaction open. The
    // cheap checks on the name run before the statement and the blob are built.
    if (!IsOpen() || key.empty() || key == kMetaKey || index_.contains(key) ||
        !BuildCreateTable(name, fields, type, createTable) ||
        !EncodeFieldsBlob(fields, fieldsBlob) || !Begin())
        return nullptr;
    TransactionGuard guard(this);
    if (!Exec(createTable))
        return nullptr;
    // The spatial index is a separate R*Tree table with 32-bit integer coordinates. It is created
    // in the same transaction, so a failure here leaves no layer table without its index.
    if (IsGeometryLayerType(type)) {
        std::string createIndex = "CREATE VIRTUAL TABLE ";
        AppendQuotedRtreeName(createIndex, name);
        createIndex += " USING rtree_i32(TAVRIK_RD,TAVRIK_X1,TAVRIK_X2,TAVRIK_Y1,TAVRIK_Y2)";
        if (!Exec(createIndex))
            return nullptr;
    }
    SqliteStatement insert = PrepareStatement(kInsertLayerRow);
    if (!insert || !insert.BindText(1, name) || !insert.BindInt(2, type) ||
        !insert.BindBlob(3, fieldsBlob))
        return nullptr;
    const bool inserted = insert.StepDone();
    // Finalize runs whether or not the step succeeded, so the statement is finished before the
    // transaction ends either way.
    if (!insert.Finalize() || !inserted)
        return nullptr;
    // From here the function handles the rollback itself: a failed Commit is followed by an
    // explicit Rollback.
    guard.committed = true;
    if (!Commit()) {
        Rollback();
        return nullptr;
    }
    // The object is made only after the commit, so a failed creation leaves the list and index
    // untouched. Appending it agrees with the order of a later load, since SQLite normally gives a
    // new row an id above the largest in use.
    auto layer = std::make_unique<DataLayer>(this, name, type);
    DataLayer* created = layer.get();
    index_.emplace(key, created);
    layers_.push_back(std::move(layer));
    return created;
}

bool DataSource::DeleteLayer(std::int32_t position)
{
    DataLayer* layer = LayerAt(position);
    if (!IsOpen() || layer == nullptr)
        return false;
    std::string dropIndex = "DROP TABLE ";
    std::string dropTable = "DROP TABLE ";
    // Both DROP statements are built before Begin, so a name that cannot be quoted is refused
    // before anything has changed.
    if (!AppendQuotedRtreeName(dropIndex, layer->Name()) ||
        !AppendQuotedName(dropTable, layer->Name()) || !Begin())
        return false;
    TransactionGuard guard(this);
    SqliteStatement remove = PrepareStatement("DELETE FROM TAVRIK_REGISTRY WHERE NAME=?");
    if (!remove || !remove.BindText(1, layer->Name()))
        return false;
    const bool removed = remove.StepDone();
    if (!remove.Finalize() || !removed)
        return false;
    // SQLite refuses to drop a table while a statement is still reading it, so the layer gives up
    // its statements before the two drops.
    layer->ForgetStatements();
    if (layer->IsGeometryLayer() && !Exec(dropIndex))
        return false;
    if (!Exec(dropTable))
        return false;
    guard.committed = true;
    if (!Commit()) {
        Rollback();
        return false;
    }
    // The key is taken from the layer's own name, so this must come before the layer is destroyed
    // by the erase below.
    index_.erase(LowerAscii(layer->Name()));
    // The layer's statistics went with its tables: nothing may be written back for it.
    layer->statsDirty_ = false;
    // Destroys the layer, which makes pointers to it invalid, and moves every later layer down one
    // position.
    layers_.erase(layers_.begin() + position);
    return true;
}

bool DataSource::SetMetaExtent(const IntRect& extent)
{
    SqliteStatement count =
        PrepareStatement("SELECT COUNT(*) FROM TAVRIK_REGISTRY WHERE NAME = 'TAVRIK_META'");
    if (!count || !count.StepRow())
        return false;
    const bool exists = count.ColumnInt(0) > 0;
    // The count is finished before the row is written, and an error in it stops the function
    // before it chooses between UPDATE and INSERT.
    if (!count.Finalize())
        return false;
    const std::string x1 = std::to_string(extent.minX);
    const std::string x2 = std::to_string(extent.maxX);
    const std::string y1 = std::to_string(extent.minY);
    const std::string y2 = std::to_string(extent.maxY);
    // The update touches only the four extent columns, so a coverage outline kept in RESERVED2
    // survives a change of extent.
    if (exists) {
        return Exec("UPDATE TAVRIK_REGISTRY SET TAVRIK_X1 = " + x1 + ", TAVRIK_X2 = " + x2 +
                    ", TAVRIK_Y1 = " + y1 + ", TAVRIK_Y2 = " + y2 +
                    " WHERE NAME = 'TAVRIK_META'");
    }
    return Exec("INSERT INTO TAVRIK_REGISTRY VALUES(NULL, " + x1 + ", " + x2 + ", " + y1 + ", " +
                y2 + ", 'TAVRIK_META', 255, 0, NULL, NULL, 0, 0, 0, NULL, NULL)");
}

IntRect DataSource::GetMetaExtent()
{
    SqliteStatement query = PrepareStatement(
        "SELECT TAVRIK_X1,TAVRIK_X2,TAVRIK_Y1,TAVRIK_Y2 FROM TAVRIK_REGISTRY"
        " WHERE NAME = 'TAVRIK_META'");
    IntRect meta{};
    const bool found = query && query.StepRow();
    if (found) {
        meta = {query.ColumnInt(0), query.ColumnInt(2), query.ColumnInt(1), query.ColumnInt(3)};
    }
    // Finalize is on the left so that it runs even when no row was found. The statement is then
    // finished before ComputeExtent, which may update layer statistics. A failed read is treated
    // like a missing row.
    if (query.Finalize() && found) {
        if (!layers_.empty()) {
            const IntRect layers = ComputeExtent();
            if (!IsZero(layers))
                meta = Union(meta, layers);
        }
        return meta;
    }
    const IntRect layers = ComputeExtent();
    // A zero extent is returned as it is: widened, an empty store would seem to cover a square of
    // 185200 units to each side of the origin.
    return IsZero(layers) ? layers : Widened(layers);
}

IntRect DataSource::ComputeExtent()
{
    IntRect extent{};
    bool first = true;
    for (const std::unique_ptr<DataLayer>& layer : layers_) {
        if (!layer->IsGeometryLayer())
            continue;
        // Out-of-date statistics are refreshed first, because the extent read below is part of
        // them.
        if (layer->StatsDirty())
            layer->UpdateStats();
        if (IsZero(layer->Extent()))
            continue;
        // The first extent replaces the zero rectangle instead of being united with it. Otherwise
        // a single layer from (100,100) to (200,200) would give an extent reaching from (0,0).
        extent = first ? layer->Extent() : Union(extent, layer->Extent());
        first = false;
    }
    return extent;
}

bool DataSource::LoadCoverageGeometry(GeometryI& outline)
{
    outline.Clear();
    SqliteStatement query =
        PrepareStatement("SELECT RESERVED2 FROM TAVRIK_REGISTRY WHERE NAME = 'TAVRIK_META'");
    // A META row written by SetMetaExtent has NULL in RESERVED2 until an outline is stored, and
    // that counts as having none.
    if (!query || !query.StepRow() || query.ColumnIsNull(0))
        return false;
    std::uint8_t kind = 0;
    // Decoding comes before Finalize, because SQLite's column memory does not outlive the
    // statement. A failed decode clears whatever part of the outline had been filled.
    const bool copied = DecodeGeometryBlob(query.ColumnBlob(0), outline, kind);
    if (!copied)
        outline.Clear();
    return query.Finalize() && copied;
}

void DataSource::MoveIndexEntry(const std::string& oldName, const std::string& newName,
                                DataLayer* layer)
{
    // The old key goes first, so that a rename that changes only the case works: from "Roads" to
    // "ROADS" both keys are "roads", and emplace would otherwise keep the entry and the erase
    // remove it.
    index_.erase(LowerAscii(oldName));
    index_.emplace(LowerAscii(newName), layer);
}

}  // namespace Tavrik
