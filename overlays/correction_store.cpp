// The correction store.
#include "overlays/correction_store.h"

#include "overlays/vertex_blob.h"

#include <algorithm>

OverlayList<CorrectionRecord> g_correctionRecords;

namespace {

std::unique_ptr<CorrectionRecord> MakeHeader(std::int32_t id, const std::string& name)
{
    auto header = std::make_unique<CorrectionRecord>();
    header->id = id;
    header->styleName = name;
    header->isGroupHeader = true;
    return header;
}

std::unique_ptr<CorrectionRecord> RecordFromRow(const OverlayRow& row)
{
    auto record = std::make_unique<CorrectionRecord>();
    record->id = row.id;
    record->orderNumber = row.orderNumber;
    record->kind = static_cast<std::uint8_t>(row.prim);
    record->styleName = row.name;
    record->lastModified = row.last;
    record->minScale = static_cast<std::int32_t>(std::strtol(row.json.c_str(), nullptr, 10));
    record->group = row.reserved1;
    record->vertices = VerticesFromBlob(row.geom.data(), row.geom.size());
    record->box = Tavrik::BoundingRect(record->vertices);
    if (record->kind == kKindPoint && !row.reserved2.empty()) {
        auto label = std::make_unique<PointLabelStyle>();
        if (label->Read(row.reserved2.data(), row.reserved2.size()) && !label->text.empty())
            record->labelStyle = std::move(label);
    }
    return record;
}

// Puts the corrections in the list order with header rows: for each group in byte order its
// header (ids -1, -2, ...) and its corrections in their given order, then the ungrouped ones
// under "未分组"; without any group, the corrections alone.
void BuildGroupedList(std::vector<std::unique_ptr<CorrectionRecord>> corrections, OverlayList<CorrectionRecord>& list)
{
    std::set<std::string> groups;
    bool anyUngrouped = false;
    for (const auto& c : corrections) {
        if (c->group.empty())
            anyUngrouped = true;
        else
            groups.insert(c->group);
    }
    list.records.clear();
    list.byId.clear();
    if (groups.empty()) {
        for (auto& c : corrections) list.Append(std::move(c));
        return;
    }
    std::int32_t headerId = -1;
    const auto appendGroup = [&](const std::string& group, const std::string& title) {
        list.Append(MakeHeader(headerId--, title));
        for (auto& c : corrections)
            if (c && c->group == group) list.Append(std::move(c));
    };
    for (const std::string& group : groups) appendGroup(group, group);
    if (anyUngrouped) appendGroup(std::string(), kUngroupedName);
}

// The label a write stores for a point: none when the kind is not a point or the text is empty.
const PointLabelStyle* UsableLabel(std::uint8_t kind, const PointLabelStyle* label)
{
    return kind == kKindPoint && label != nullptr && !label->text.empty() ? label : nullptr;
}

bool LabelUnchanged(const CorrectionRecord& record, const PointLabelStyle& label)
{
    if (record.labelStyle == nullptr) return label.text.empty();
    return record.labelStyle->SameAs(label);
}

}  // namespace

void LoadCorrectionList(OverlayList<CorrectionRecord>& list)
{
    list.Clear();
    std::vector<OverlayRow> rows;
    if (!ReadOverlayRows(kCorrectionFileName, rows)) return;
    std::vector<std::unique_ptr<CorrectionRecord>> corrections;
    for (const OverlayRow& row : rows) corrections.push_back(RecordFromRow(row));
    BuildGroupedList(std::move(corrections), list);
    list.loaded = true;
}

bool EnsureCorrectionListLoaded(bool create)
{
    return EnsureOverlayLoaded(kCorrectionFileName, g_correctionRecords, create, &LoadCorrectionList);
}

bool CreateCorrectionFile() { return CreateOverlayFile(kCorrectionFileName); }

void ClearCorrectionList()
{
    OverlayPause pause;
    g_correctionRecords.Clear();
}

std::int32_t AddCorrection(std::uint8_t kind, const std::string& styleName, const PointLabelStyle* label)
{
    if (kind < kKindPoint || kind > kKindArea || styleName.empty()) return 0;
    const PointLabelStyle* used = UsableLabel(kind, label);
    std::vector<std::uint8_t> labelBlob;
    if (used != nullptr && !used->Write(labelBlob)) return 0;
    if (!EnsureCorrectionListLoaded(true)) return 0;
    OverlayPause pause;
    OverlayWrite write(kCorrectionFileName);
    auto record = std::make_unique<CorrectionRecord>();
    record->orderNumber = NextOrderNumber(g_correctionRecords);
    record->kind = kind;
    record->styleName = styleName;
    record->lastModified = OverlayNow();
    bool written = write.BeginInsert() && write.SetInt("OrderNumber", record->orderNumber) &&
                   write.SetText("Name", styleName) && write.SetInt("PRIM", kind) &&
                   write.SetInt64("Last", record->lastModified);
    if (used != nullptr) written = written && write.SetBlob("Reserved2", labelBlob);
    if (!written || !write.WriteRow(0, &record->id) || !write.Commit()) return 0;
    if (used != nullptr) record->labelStyle = std::make_unique<PointLabelStyle>(*used);
    const std::int32_t id = record->id;
    g_correctionRecords.Append(std::move(record));
    return id;
}

bool SaveCorrectionGeometry(std::int32_t id, const std::vector<Tavrik::IntPoint>& vertices)
{
    if (!EnsureCorrectionListLoaded(false)) return false;
    OverlayPause pause;
    OverlayWrite write(kCorrectionFileName);
    CorrectionRecord* correction = g_correctionRecords.Find(id);
    if (correction == nullptr || correction->isGroupHeader) return false;
    const std::int64_t now = OverlayNow();
    const std::vector<std::uint8_t> blob = VerticesToBlob(vertices);
    const bool written =
        write.BeginUpdate(id) && write.SetInt64("Last", now) && write.SetBlob("GEOM", blob) && write.WriteRow(id);
    if (!written || !write.Commit()) return false;
    correction->lastModified = now;
    correction->vertices = vertices;
    correction->box = Tavrik::BoundingRect(vertices);
    return true;
}

bool SetCorrectionMinScale(const std::set<std::int32_t>& ids, std::int32_t minScale)
{
    OverlayWrite write(kCorrectionFileName);
    for (std::int32_t id : ids) {
        const bool written = g_correctionRecords.Find(id) != nullptr && write.BeginUpdate(id) &&
                             write.SetInt("Json", minScale) && write.WriteRow(id);
        if (!written) return false;
    }
    if (!write.Commit()) return false;
    for (std::int32_t id : ids) g_correctionRecords.Find(id)->minScale = minScale;
    return true;
}

bool RestyleCorrections(const std::set<std::int32_t>& ids, std::uint8_t kind, const std::string& styleName,
                        const PointLabelStyle* label)
{
    if (styleName.empty() || !EnsureCorrectionListLoaded(false)) return false;
    const PointLabelStyle* used = kind == kKindPoint && ids.size() == 1 ? label : nullptr;
    std::vector<std::uint8_t> labelBlob;
    if (used != nullptr && !used->text.empty() && !used->Write(labelBlob)) return false;
    OverlayPause pause;
    OverlayWrite write(kCorrectionFileName);
    const std::int64_t now = OverlayNow();
    std::set<std::int32_t> relabelled;
    for (std::int32_t id : ids) {
        const CorrectionRecord* correction = g_correctionRecords.Find(id);
        if (correction == nullptr || correction->kind != kind || !write.BeginUpdate(id)) return false;
        if (used != nullptr && !LabelUnchanged(*correction, *used)) {
            if (!write.SetBlob("Reserved2", labelBlob)) return false;
            relabelled.insert(id);
        }
        if (!write.SetText("Name", styleName) || !write.SetInt64("Last", now) || !write.WriteRow(id)) return false;
    }
    if (!write.Commit()) return false;
    for (std::int32_t id : ids) {
        CorrectionRecord* correction = g_correctionRecords.Find(id);
        correction->styleName = styleName;
        correction->lastModified = now;
        if (relabelled.contains(id))
            correction->labelStyle = used->text.empty() ? nullptr : std::make_unique<PointLabelStyle>(*used);
    }
    return true;
}

bool SetCorrectionGroup(const std::set<std::int32_t>& ids, const std::string& group)
{
    OverlayWrite write(kCorrectionFileName);
    const std::int64_t now = OverlayNow();
    for (std::int32_t id : ids) {
        const bool written = g_correctionRecords.Find(id) != nullptr && write.BeginUpdate(id) &&
                             write.SetText("Reserved1", group) && write.SetInt64("Last", now) && write.WriteRow(id);
        if (!written) return false;
    }
    if (!write.Commit()) return false;
    for (std::int32_t id : ids) {
        CorrectionRecord* correction = g_correctionRecords.Find(id);
        correction->group = group;
        correction->lastModified = now;
    }
    return true;
}

bool DeleteCorrections(const std::set<std::int32_t>& ids) { return DeleteOverlayRecords(kCorrectionFileName, g_correctionRecords, ids); }

bool MoveCorrection(std::int32_t id, int direction)
{
    // Header rows are no neighbours; moving down stops below the largest OrderNumber.
    return MoveOverlayRecord<CorrectionRecord>(
        kCorrectionFileName, g_correctionRecords, id, direction, [](const CorrectionRecord& c) {
            return !c.isGroupHeader && c.orderNumber < std::numeric_limits<std::int32_t>::max();
        });
}

void RegroupCorrections()
{
    std::vector<std::unique_ptr<CorrectionRecord>> corrections;
    for (auto& record : g_correctionRecords.records)
        if (!record->isGroupHeader) corrections.push_back(std::move(record));
    BuildGroupedList(std::move(corrections), g_correctionRecords);
}

bool ResetCorrectionStore() { return ResetOverlayStore(kCorrectionFileName, g_correctionRecords); }

CorrectionRecord* GetCorrectionAt(int index) { return g_correctionRecords.At(index); }
