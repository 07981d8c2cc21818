// A layer's registry side: its fields, its statistics, its name and its registry attributes
// (scale range, hidden flag, style). Every value reaches SQL as a bound parameter; the layer
// name appears as text only where it is a table identifier.
#include "store/data_layer.h"

#include "store/data_source.h"
#include "store/read_int32_at.h"
#include "store/sql_names.h"

#include <limits>

namespace Tavrik {

namespace {

constexpr std::size_t kLengthWordBytes = 4;
constexpr std::string_view kMetaKey = "tavrik_meta";

// The length word that opens a stored instruction list; false when the bytes hold none.
bool ReadLengthWord(std::span<const std::uint8_t> bytes, std::int32_t& length)
{
    std::int32_t position = 0;
    return bytes.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) &&
           ReadInt32At(bytes.data(), position, static_cast<std::int32_t>(bytes.size()), length);
}

}  // namespace

DataLayer::DataLayer(DataSource* owner, std::string name, std::uint8_t type)
    : owner_(owner), name_(std::move(name)), type_(type)
{
}

DataLayer::~DataLayer()
{
    if (statsDirty_)
        UpdateStats();
}

FieldSet* DataLayer::GetFields()
{
    if (fields_)
        return fields_.get();
    SqliteStatement query = owner_->PrepareStatement("SELECT FIELDS FROM TAVRIK_REGISTRY WHERE NAME=?");
    if (!query || !query.BindText(1, name_))
        return nullptr;
    if (query.StepRow()) {
        fields_ = std::make_unique<FieldSet>();
        if (!query.ColumnIsNull(0))
            DecodeFieldsBlob(query.ColumnBlob(0), *fields_);
    }
    return fields_.get();
}

bool DataLayer::UpdateStats()
{
    std::string sql = "SELECT COUNT(*)";
    if (IsGeometryLayer()) {
        sql += ",MIN(TAVRIK_X1),MAX(TAVRIK_X2),MIN(TAVRIK_Y1),MAX(TAVRIK_Y2) FROM ";
        if (!AppendQuotedRtreeName(sql, name_))
            return false;
    } else {
        sql += " FROM ";
        if (!AppendQuotedName(sql, name_))
            return false;
    }
    SqliteStatement query = owner_->PrepareStatement(sql);
    if (!query || !query.StepRow())
        return false;
    const std::int32_t count = query.ColumnInt(0);
    IntRect extent{};
    if (IsGeometryLayer())
        extent = {query.ColumnInt(1), query.ColumnInt(3), query.ColumnInt(2), query.ColumnInt(4)};
    if (!query.Finalize())
        return false;

    SqliteStatement update;
    int next = 1;
    if (IsGeometryLayer()) {
        update = owner_->PrepareStatement(
            "UPDATE TAVRIK_REGISTRY SET TAVRIK_X1=?,TAVRIK_X2=?,TAVRIK_Y1=?,TAVRIK_Y2=?,COUNT=?"
            " WHERE NAME=?");
        if (!update || !update.BindInt(1, extent.minX) || !update.BindInt(2, extent.maxX) ||
            !update.BindInt(3, extent.minY) || !update.BindInt(4, extent.maxY))
            return false;
        next = 5;
    } else {
        update = owner_->PrepareStatement("UPDATE TAVRIK_REGISTRY SET COUNT=? WHERE NAME=?");
        if (!update)
            return false;
    }
    if (!update.BindInt(next, count) || !update.BindText(next + 1, name_))
        return false;
    const bool done = update.StepDone();
    if (!update.Finalize() || !done)
        return false;
    count_ = count;
    if (IsGeometryLayer())
        extent_ = extent;
    statsDirty_ = false;
    return true;
}

bool DataLayer::DeleteRow(std::int32_t rowId)
{
    const std::string id = std::to_string(rowId);
    std::string sql = "DELETE FROM ";
    if (!AppendQuotedName(sql, name_) || !owner_->Exec(sql + " WHERE TAVRIK_ID=" + id))
        return false;
    if (IsGeometryLayer()) {
        sql = "DELETE FROM ";
        if (!AppendQuotedRtreeName(sql, name_) || !owner_->Exec(sql + " WHERE TAVRIK_RD=" + id))
            return false;
    }
    statsDirty_ = true;
    return true;
}

bool DataLayer::Rename(const std::string& newName)
{
    const std::string key = LowerAscii(newName);
    std::string renameTable = "ALTER TABLE ";
    std::string renameIndex = "ALTER TABLE ";
    if (newName.empty() || newName == name_ || key == kMetaKey ||
        owner_->FindLayer(newName) != nullptr || !AppendQuotedName(renameTable, name_) ||
        !AppendQuotedRtreeName(renameIndex, name_))
        return false;
    renameTable += " RENAME TO ";
    renameIndex += " RENAME TO ";
    if (!AppendQuotedName(renameTable, newName) || !AppendQuotedRtreeName(renameIndex, newName) ||
        !owner_->Begin())
        return false;
    TransactionGuard guard(owner_);
    ForgetStatements();
    if (!owner_->Exec(renameTable) || (IsGeometryLayer() && !owner_->Exec(renameIndex)))
        return false;
    SqliteStatement update =
        owner_->PrepareStatement("UPDATE TAVRIK_REGISTRY SET NAME=? WHERE NAME=?");
    if (!update || !update.BindText(1, newName) || !update.BindText(2, name_))
        return false;
    const bool done = update.StepDone();
    if (!update.Finalize() || !done)
        return false;
    guard.committed = true;
    if (!owner_->Commit()) {
        owner_->Rollback();
        return false;
    }
    owner_->MoveIndexEntry(name_, newName, this);
    name_ = newName;
    return true;
}

bool DataLayer::SetRegistryInt(const char* column, std::int32_t value)
{
    // The column is one of this file's constants; the value and the name are bound.
    SqliteStatement update = owner_->PrepareStatement(std::string("UPDATE TAVRIK_REGISTRY SET ") +
                                                      column + " = ? WHERE NAME = ?");
    if (!update || !update.BindInt(1, value) || !update.BindText(2, name_))
        return false;
    const bool done = update.StepDone();
    return update.Finalize() && done;
}

bool DataLayer::SetMinScale(std::int32_t scale)
{
    if (!SetRegistryInt("SCAMIN", scale))
        return false;
    minScale_ = scale;
    return true;
}

bool DataLayer::SetMaxScale(std::int32_t scale)
{
    if (!SetRegistryInt("SCAMAX", scale))
        return false;
    maxScale_ = scale;
    return true;
}

bool DataLayer::SetHidden(bool hidden)
{
    if (!SetRegistryInt("HIDE", hidden ? 1 : 0))
        return false;
    hidden_ = hidden;
    return true;
}

bool DataLayer::SetStyle(std::span<const std::uint8_t> storedList)
{
    std::int32_t length = 0;
    if (!ReadLengthWord(storedList, length) || length < 0 ||
        static_cast<std::size_t>(length) != storedList.size() - kLengthWordBytes)
        return false;
    SqliteStatement update =
        owner_->PrepareStatement("UPDATE TAVRIK_REGISTRY SET STYLE = ? WHERE NAME = ?");
    if (!update || !update.BindBlob(1, storedList) || !update.BindText(2, name_))
        return false;
    const bool done = update.StepDone();
    return update.Finalize() && done;
}

bool DataLayer::GetStyle(std::vector<std::uint8_t>& storedList)
{
    storedList.clear();
    SqliteStatement query =
        owner_->PrepareStatement("SELECT STYLE FROM TAVRIK_REGISTRY WHERE NAME = ?");
    if (!query || !query.BindText(1, name_) || !query.StepRow())
        return false;
    const std::span<const std::uint8_t> blob = query.ColumnBlob(0);
    std::int32_t word = 0;
    // The word is read as unsigned: a count with the top bit set runs past any blob.
    if (!ReadLengthWord(blob, word) ||
        static_cast<std::uint32_t>(word) > blob.size() - kLengthWordBytes)
        return false;
    storedList.assign(blob.begin(), blob.begin() + kLengthWordBytes + static_cast<std::uint32_t>(word));
    if (query.Finalize())
        return true;
    storedList.clear();
    return false;
}

}  // namespace Tavrik
