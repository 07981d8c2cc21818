// Identify over auxiliary charts; see identify_ode_hits.h.
#include "editing/identify_ode_hits.h"

#include <sstream>

#include "core/code_page.h"
#include "store/data_layer.h"
#include "store/data_source.h"
#include "store/field_set.h"
#include "store/query_cursor.h"

// Turns the feature rows that a data source selects around a point into identify hits. The
// collector walks the geometry layers, derives a class name from the table name by way of the bar
// splitter, and reads the shown fields of a row into the attribute map. Hits are appended, so the
// caller's earlier entries stay in place.
std::int32_t SplitBar(const std::string& text, std::vector<std::string>& pieces)
{
    static constexpr char kSpace[] = " \t\n\v\f\r";
    pieces.clear();
    std::size_t start = 0;
    // The bound is inclusive so that the text after the last bar is reached; with no further bar,
    // end is the text size and start becomes size + 1, which ends the loop. "a| |b" gives "a" and
    // "b".
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('|', start), text.size());
        const std::string piece = text.substr(start, end - start);
        const std::size_t first = piece.find_first_not_of(kSpace);
        if (first != std::string::npos) pieces.push_back(piece.substr(first, piece.find_last_not_of(kSpace) - first + 1));
        start = end + 1;
    }
    return static_cast<std::int32_t>(pieces.size());
}

std::u16string OdeLayerClassName(const std::string& tableName)
{
    std::string marked = tableName;
    const std::size_t underscore = marked.rfind('_');
    // Only the last underscore is a separator: "depth_area_geometry" becomes "depth_area|geometry"
    // and yields "depth_area". With nothing before it, as in "_geometry", the empty piece is
    // dropped and "geometry" is the result.
    if (underscore != std::string::npos) marked[underscore] = '|';
    std::vector<std::string> pieces;
    if (SplitBar(marked, pieces) == 0) return Tavrik::FromUtf8(kUnknownLayerName);
    return Tavrik::Utf8ToWide(pieces.front(), Tavrik::kCodePageAnsi);
}

namespace {

// The value text of a field, or false for the kinds not shown (text and blob).
bool FieldValue(const Tavrik::QueryCursor& cursor, std::int32_t position, const Tavrik::FieldInfo& field,
                std::string& value)
{
    switch (field.type) {
    case Tavrik::kFieldInt32:
    case Tavrik::kFieldInt64:
        value = cursor.GetText(position);
        return true;
    case Tavrik::kFieldDouble: {
        std::ostringstream text;
        // The stream's default precision keeps six significant digits, so 1234.5678 is shown as
        // 1234.57.
        text << cursor.GetDouble(field.name);
        value = text.str();
        return true;
    }
    case Tavrik::kFieldBool:
        value = cursor.GetBool(field.name) ? "1" : "0";
        return true;
    default:
        return false;
    }
}

}  // namespace

void CollectOdeHits(Tavrik::DataSource& source, const std::string& datasetName, const Tavrik::IntPoint& point,
                    double tolerance, std::vector<IdentifyHit>& hits)
{
    if (!source.ComputeExtent().Contains(point)) return;
    for (std::int32_t position = 0; position < source.LayerCount(); ++position) {
        Tavrik::DataLayer* layer = source.LayerAt(position);
        if (layer == nullptr || !layer->IsGeometryLayer()) continue;
        const std::u16string className = OdeLayerClassName(layer->Name());
        Tavrik::FieldSet* fields = layer->GetFields();
        Tavrik::QueryFilter filter;
        filter.SetPoint(point, tolerance);
        Tavrik::QueryCursor cursor;
        // A layer whose selection fails is skipped and the remaining layers are still searched.
        if (!layer->Select(filter, cursor, fields, true, false)) continue;
        while (cursor.Next()) {
            IdentifyHit hit;
            hit.kind = layer->Type();
            hit.className = className;
            hit.dataset = datasetName;
            // A placeholder: SearchObjectsAtPoint renumbers the appended hits by their place in
            // the whole list.
            hit.index = 0;
            for (std::int32_t i = 0; fields != nullptr && i < fields->Count(); ++i) {
                const std::shared_ptr<Tavrik::FieldInfo> field = fields->At(i);
                // Integers are read by column position and the other kinds by name, so the
                // cursor's columns must follow the order of the field set.
                std::string value;
                if (field != nullptr && FieldValue(cursor, i, *field, value))
                    hit.attributes[Tavrik::FromUtf8(field->name)] = value;
            }
            hits.push_back(std::move(hit));
        }
    }
}
