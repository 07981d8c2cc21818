// Hiding and showing identified objects; see hidden_object_edit.h.
#include "editing/hidden_object_edit.h"

#include <algorithm>
#include <filesystem>

#include "core/label_points.h"

namespace {

// Turns identify hits into entries of the hidden-object table and back, keeping the result rows in
// step. RecordHiddenHit and ForgetHiddenHit change the table for one hit; Hide and Show run them
// over the selected indexes and then update the rows. The table must be loaded first, since these
// edits build on its content.
Tavrik::IntPoint FirstPoint(const Tavrik::GeometryI& geometry)
{
    return geometry.PointCount() > 0 ? geometry.Points()[0] : Tavrik::IntPoint{0, 0};
}

Tavrik::IntPoint AreaLabelPoint(const Tavrik::GeometryI& geometry)
{
    Tavrik::IntRect bounds;
    // With two or more parts the part sizes are needed to tell the rings apart; otherwise all
    // points form one ring.
    if (geometry.PartCount() >= 2)
        return Tavrik::MultiPolygonLabelPoint(geometry.Points(), geometry.PartSizes(), geometry.PartCount(), bounds);
    return Tavrik::PolygonLabelPoint(geometry.Points(), geometry.PointCount(), bounds);
}

void SetHiddenFlag(std::vector<IdentifyRow>& rows, std::int32_t hitIndex, bool hidden)
{
    // The loop runs to the end because several rows may carry the same hit index.
    for (IdentifyRow& row : rows) {
        if (row.hitIndex == hitIndex) row.hidden = hidden ? 1 : 0;
    }
}

void RemoveRowsWithKey(std::vector<IdentifyRow>& rows, const Tavrik::FeatureKey& key)
{
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const IdentifyRow& row) { return row.key == key; }),
               rows.end());
}

}  // namespace

void RecordHiddenHit(Tavrik::HiddenObjectTable& table, const IdentifyHit& hit)
{
    const Tavrik::GeometryI& geometry = hit.geometry.Get();
    // Soundings are kept as positions under a shared key, so they bypass the one-entry-per-key
    // containers below.
    if (hit.kind == 1 && hit.classCode == kSoundingClassCode) {
        table.AddPoints(hit.key, {FirstPoint(geometry)});
        return;
    }
    Tavrik::IntPoint position;
    std::map<Tavrik::FeatureKey, Tavrik::HiddenObject>* container = nullptr;
    switch (hit.kind) {
    case 1:
        container = &table.points;
        position = FirstPoint(geometry);
        break;
    case 2:
        container = &table.lines;
        position = Tavrik::PolylineMidpoint(geometry.Points(), geometry.PointCount());
        break;
    case 3:
        container = &table.areas;
        position = AreaLabelPoint(geometry);
        break;
    default:
        return;
    }
    Tavrik::HiddenObject& entry = Tavrik::HiddenObjectTable::Entry(*container, hit.key);
    // Assigning the whole entry means that hiding the same object again replaces its record and
    // adds no duplicate.
    entry = {hit.classCode, position.x, position.y};
}

void ForgetHiddenHit(Tavrik::HiddenObjectTable& table, const IdentifyHit& hit)
{
    if (hit.classCode != kSoundingClassCode) {
        table.RemoveAll({hit.key});
        return;
    }
    const auto found = table.soundings.find(hit.key);
    if (found == table.soundings.end()) return;
    const Tavrik::IntPoint position = FirstPoint(hit.geometry.Get());
    std::vector<Tavrik::IntPoint> remaining;
    // The key is removed and the other positions are added back. With P, Q, R stored and Q shown
    // again, P and R return; if Q was the only one, the key stays out.
    for (const Tavrik::IntPoint& p : found->second) {
        if (!(p == position)) remaining.push_back(p);
    }
    table.RemoveAll({hit.key});
    if (!remaining.empty()) table.AddPoints(hit.key, remaining);
}

bool HiddenObjectEdit::LoadTable(const std::string& path)
{
    table.Clear();
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return true;
    return table.Load(path);
}

void HiddenObjectEdit::Hide(const std::vector<IdentifyHit>& hits, const std::set<std::int32_t>& hitIndexes,
                            std::vector<IdentifyRow>& rows)
{
    for (const std::int32_t index : hitIndexes) {
        // An index without a hit has no geometry to record, so its rows keep their flag.
        if (index < 0 || static_cast<std::size_t>(index) >= hits.size()) continue;
        RecordHiddenHit(table, hits[static_cast<std::size_t>(index)]);
        SetHiddenFlag(rows, index, true);
    }
}

void HiddenObjectEdit::Show(const std::vector<IdentifyHit>& hits, const std::set<std::int32_t>& hitIndexes,
                            std::vector<IdentifyRow>& rows, std::vector<IdentifyRow>& highlightRows)
{
    // The keys of rows the search did not return are taken before any row goes away.
    std::set<Tavrik::FeatureKey> unreturned;
    for (const IdentifyRow& row : rows) {
        // The cast turns a negative index into a huge value, so such a row also counts as past the
        // hits.
        if (hitIndexes.count(row.hitIndex) != 0 && static_cast<std::size_t>(row.hitIndex) >= hits.size())
            unreturned.insert(row.key);
    }
    for (const std::int32_t index : hitIndexes) {
        if (index >= 0 && static_cast<std::size_t>(index) < hits.size()) {
            ForgetHiddenHit(table, hits[static_cast<std::size_t>(index)]);
            SetHiddenFlag(rows, index, false);
        }
    }
    // The set holds copies of the keys, so erasing rows cannot invalidate the key in use, and rows
    // sharing a key are handled once.
    for (const Tavrik::FeatureKey& key : unreturned) {
        table.RemoveAll({key});
        RemoveRowsWithKey(rows, key);
        RemoveRowsWithKey(highlightRows, key);
    }
    // Erasing leaves gaps in the numbering: rows 0, 1, 2 without row 1 would otherwise stay 0 and
    // 2.
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].rowIndex = static_cast<std::int32_t>(i);
}
