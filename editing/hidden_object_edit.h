// Hiding and showing identified chart objects: what global.ftb records of an object, and how the
// identify result rows follow. The identify dialog runs these on the UI thread between loading
// the table and saving it (SaveGlobalTable); nothing here touches a file but LoadTable.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "editing/identify_hit.h"
#include "store/hidden_object_table.h"

// Records a found object as hidden: a sounding by its position under its key, a point by its
// first point, a line by its midpoint, an area by its label point (of its largest ring when it
// has several). Other kinds are not recorded.
void RecordHiddenHit(Tavrik::HiddenObjectTable& table, const IdentifyHit& hit);

// Shows a found object again: only that position of a sounding, any other object under its key
// in every container. Nothing when the table does not record it.
void ForgetHiddenHit(Tavrik::HiddenObjectTable& table, const IdentifyHit& hit);

class HiddenObjectEdit {
public:
    // Reads the table from `path` when the file exists; false when it exists but cannot be read,
    // and then the file is left as it is and nothing may be saved.
    bool LoadTable(const std::string& path);

    // Hides the objects of the selected hit indexes (each once) and sets the hidden flag of
    // their rows.
    void Hide(const std::vector<IdentifyHit>& hits, const std::set<std::int32_t>& hitIndexes,
              std::vector<IdentifyRow>& rows);
    // Shows them again and clears the rows' flags. A selected row of a hidden object the search
    // did not return (hit index past the hits) loses its key in the table, and every row with
    // that key leaves `rows` and `highlightRows`; the remaining rows are renumbered.
    void Show(const std::vector<IdentifyHit>& hits, const std::set<std::int32_t>& hitIndexes,
              std::vector<IdentifyRow>& rows, std::vector<IdentifyRow>& highlightRows);

    Tavrik::HiddenObjectTable table;
};
