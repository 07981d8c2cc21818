// The identify query; see identify_query.h.
#include "editing/identify_query.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "core/code_page.h"
#include "portrayal/view/render_thread.h"
#include "store/s57_dictionary.h"

namespace {

// Builds the identify list as one flat sequence: an object row for a hit, its attribute rows
// straight after it, and at the end rows for recorded hidden objects that no hit covers.
// QueryObjects drives this and loads the hidden-object table first, because marking the hits and
// adding the missing objects both read it. The rows built so far serve as the duplicate check, so
// hits must be listed before hidden objects. A second list repeats just the object rows for the
// highlight.
IdentifyRow ObjectRow(const IdentifyHit& hit, bool hidden, std::int32_t rowIndex)
{
    IdentifyRow row;
    row.text = hit.className;
    row.kind = hit.kind;
    row.objectRow = 1;
    row.geometry = hit.geometry;
    row.hidden = hidden ? 1 : 0;
    row.rowIndex = rowIndex;
    row.hitIndex = hit.index;
    row.classCode = hit.classCode;
    row.key = hit.key;
    return row;
}

// A row for a hidden object that the search did not return, at its one recorded position. Its
// hit index is its row index, which is never a valid hit index: every hit has a row before it.
void AddHiddenRow(std::u16string text, std::int32_t classCode, const Tavrik::FeatureKey& key,
                  const Tavrik::IntPoint& position, std::vector<IdentifyRow>& rows,
                  std::vector<IdentifyRow>& objectRows)
{
    IdentifyRow row;
    row.text = std::move(text);
    row.kind = kIdentifyKindPoint;
    row.objectRow = 1;
    // Edit gives the new row a buffer of its own; the two copies pushed below then share it.
    row.geometry.Edit().AppendPoint(position.x, position.y);
    row.hidden = 1;
    // Taken before the push, so it equals the row's position. With two hits of three attributes
    // each, the rows 0 to 7 are used and the first hidden row gets 8, well above the hit indexes 0
    // and 1.
    row.rowIndex = static_cast<std::int32_t>(rows.size());
    row.hitIndex = row.rowIndex;
    row.classCode = classCode;
    row.key = key;
    rows.push_back(row);
    objectRows.push_back(std::move(row));
}

std::u16string ClassChineseName(std::int32_t classCode)
{
    const Tavrik::S57ClassDef* definition = Tavrik::g_dictionary.FindClass(classCode);
    // An unknown class gives an empty name, as does one without a Chinese name; the row is still
    // added.
    if (definition == nullptr) return {};
    const auto name = definition->names.find("zh_CN");
    return name != definition->names.end() ? Tavrik::FromUtf8(name->second) : std::u16string();
}

void AddHiddenObjects(const Tavrik::IntRect& rect, const std::map<Tavrik::FeatureKey, Tavrik::HiddenObject>& objects,
                      std::vector<IdentifyRow>& rows, std::vector<IdentifyRow>& objectRows)
{
    for (const auto& [key, object] : objects) {
        const Tavrik::IntPoint position{object.x, object.y};
        // The rows grow during the loop and across the calls for points, lines and areas, so a key
        // recorded in more than one of these maps gets a single row.
        if (!rect.Contains(position) || IdentifyQuery::HasRowForKey(rows, key)) continue;
        AddHiddenRow(ClassChineseName(object.classCode), object.classCode, key, position, rows, objectRows);
    }
}

}  // namespace

std::u16string IdentifyQuery::Message(const std::vector<IdentifyHit>& hits)
{
    if (hits.empty()) return Tavrik::FromUtf8(kIdentifyNothingFound);
    // The first call only measures. The buffer has one extra byte for the terminator, which the
    // final resize removes; a negative length from a failed format ends as an empty message. The
    // dataset named is that of the first hit, while the count covers the whole list.
    const int length = std::snprintf(nullptr, 0, kIdentifyFoundFormat, hits.front().dataset.c_str(),
                                     static_cast<int>(hits.size()));
    std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
    std::snprintf(text.data(), text.size(), kIdentifyFoundFormat, hits.front().dataset.c_str(),
                  static_cast<int>(hits.size()));
    text.resize(static_cast<std::size_t>(std::max(length, 0)));
    return Tavrik::FromUtf8(text);
}

bool IdentifyQuery::IsHiddenHit(const Tavrik::HiddenObjectTable& table, const IdentifyHit& hit)
{
    // Several soundings can be recorded under one key, so the key alone does not tell which is
    // hidden. The hit's first point must equal a recorded position exactly; a hit without points
    // counts as not hidden.
    if (hit.classCode == kSoundingClassCode) {
        const auto positions = table.soundings.find(hit.key);
        if (positions == table.soundings.end() || hit.geometry.Get().PointCount() < 1) return false;
        const Tavrik::IntPoint at = hit.geometry.Get().Points()[0];
        return std::find(positions->second.begin(), positions->second.end(), at) != positions->second.end();
    }
    return table.areas.count(hit.key) != 0 || table.lines.count(hit.key) != 0 || table.points.count(hit.key) != 0;
}

bool IdentifyQuery::HasRowForKey(const std::vector<IdentifyRow>& rows, const Tavrik::FeatureKey& key)
{
    return std::any_of(rows.begin(), rows.end(), [&](const IdentifyRow& row) { return row.key == key; });
}

void IdentifyQuery::AddHiddenInBox(const Tavrik::IntRect& rect, std::vector<IdentifyRow>& rows,
                                   std::vector<IdentifyRow>& objectRows, const Tavrik::HiddenObjectTable& table)
{
    if (rect == Tavrik::IntRect{}) return;
    // The render thread may be inside a frame that draws the hidden objects: wait until it leaves.
    { const std::lock_guard<std::mutex> wait(Tavrik::g_renderMutex); }
    AddHiddenObjects(rect, table.points, rows, objectRows);
    for (const auto& [key, positions] : table.soundings) {
        for (const Tavrik::IntPoint& position : positions) {
            // The key is tested again for each position, so once one position has a row, the
            // others under that key are passed over.
            if (!rect.Contains(position) || HasRowForKey(rows, key)) continue;
            AddHiddenRow(Tavrik::FromUtf8(kHiddenSoundingText), -1, key, position, rows, objectRows);
        }
    }
    AddHiddenObjects(rect, table.lines, rows, objectRows);
    AddHiddenObjects(rect, table.areas, rows, objectRows);
}

IdentifyQueryResult IdentifyQuery::QueryObjects(const std::vector<IdentifyHit>& hits, const Tavrik::IntRect& rect,
                                                const std::string& dataFolder)
{
    IdentifyQueryResult result;
    result.message = Message(hits);
    Tavrik::HiddenObjectTable table;
    const std::string tablePath = dataFolder + Tavrik::kHiddenObjectFileName;
    // With an error code, exists does not throw; if the check itself fails it returns false, and
    // the query continues as if there were no file.
    std::error_code error;
    // An unreadable table is reported and the query goes on without hidden objects; the file
    // stays, since it may be a newer program's or the workspace's copy the user wants to keep.
    if (std::filesystem::exists(tablePath, error) && !table.Load(tablePath)) result.hiddenTableUnreadable = true;

    for (const IdentifyHit& hit : hits) {
        const bool hidden = IsHiddenHit(table, hit);
        // The row index is the list size before the push. A first hit with two attributes takes
        // rows 0 to 2, and the next object row is 3.
        IdentifyRow object = ObjectRow(hit, hidden, static_cast<std::int32_t>(result.rows.size()));
        result.objectRows.push_back(object);
        result.rows.push_back(object);
        for (const auto& [name, value] : hit.attributes) {
            // Starting from a copy of the object row gives the attribute row the same hit index,
            // key, hidden mark and geometry, so selecting it acts on its object. The geometry
            // buffer is shared, not duplicated.
            IdentifyRow attribute = object;
            attribute.text = name;
            attribute.objectRow = 0;
            attribute.value = Tavrik::FromUtf8(value);
            attribute.rowIndex = static_cast<std::int32_t>(result.rows.size());
            result.rows.push_back(std::move(attribute));
        }
    }
    // Must follow the loop above: the key check has to see the rows of the hits, and the new row
    // indexes have to lie beyond the hit indexes.
    AddHiddenInBox(rect, result.rows, result.objectRows, table);

    if (!result.objectRows.empty()) {
        result.selectedRow = 0;
        // Zero suits both cases: row 0 belongs to the first hit, or, when there were no hits, to a
        // hidden object whose hit index is its row index 0.
        g_identifySelectedHit = 0;
        result.hideButtonEnabled = true;
        result.hideButtonText = Tavrik::FromUtf8(result.rows.front().hidden ? kShowObjectText : kHideObjectText);
    }
    return result;
}
