// The identify query: turns the objects that the chart window's search found into the rows of
// the identify result list, marks the objects the user has hidden (global.ftb), and adds rows
// for hidden objects inside the query rectangle that the search did not return (a hidden object
// is not drawn, so this is how the user finds it again).
//
// The identify dialog runs it on the UI thread and shows the result: the message, the rows, the
// selection and the state of its buttons; the object rows go to the selection highlight layer,
// which the dialog replaces with the render thread paused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/int_geometry.h"
#include "editing/identify_hit.h"
#include "store/hidden_object_table.h"

// The message of a query that found nothing, and of one that found objects (dataset, count).
inline constexpr char kIdentifyNothingFound[] = "请使用鼠标左键点击或右键拉框查询";
inline constexpr char kIdentifyFoundFormat[] = "[%s]共查询到 [%d] 个物标";
// Shown when global.ftb exists but cannot be read.
inline constexpr char kHiddenTableUnreadable[] = "打开物标隐藏配置文件失败！";
// The texts of the hide-or-show button, and the row text of a hidden sounding.
inline constexpr char kShowObjectText[] = "显示";
inline constexpr char kHideObjectText[] = "隐藏";
inline constexpr char kHiddenSoundingText[] = "水深点";

struct IdentifyQueryResult {
    std::u16string message;
    std::vector<IdentifyRow> rows;        // in list order
    std::vector<IdentifyRow> objectRows;  // for the highlight layer
    // The hidden-object table exists but could not be read: the caller shows
    // kHiddenTableUnreadable. The file is left alone and the query ran without hidden objects.
    bool hiddenTableUnreadable = false;
    std::int32_t selectedRow = -1;         // 0 when there is an object row
    bool hideButtonEnabled = false;        // button 1065
    std::u16string hideButtonText;         // "显示" or "隐藏" when enabled
};

class IdentifyQuery {
public:
    // `rect` is the query rectangle in world centimetres (the click point plus and minus the
    // tolerance, or the dragged box). Reads <dataFolder>global.ftb afresh; sets
    // g_identifySelectedHit to 0 when an object row is selected.
    static IdentifyQueryResult QueryObjects(const std::vector<IdentifyHit>& hits, const Tavrik::IntRect& rect,
                                            const std::string& dataFolder);

    // True when the table records the hit: a sounding by its key and position, any other object
    // by its key among the hidden areas, lines or points.
    static bool IsHiddenHit(const Tavrik::HiddenObjectTable& table, const IdentifyHit& hit);

    // Appends a row for each hidden object recorded inside the rectangle (bounds inclusive) whose
    // key no row carries yet: points, then single soundings, then lines, then areas, each in key
    // order. Nothing for an all-zero rectangle.
    static void AddHiddenInBox(const Tavrik::IntRect& rect, std::vector<IdentifyRow>& rows,
                               std::vector<IdentifyRow>& objectRows, const Tavrik::HiddenObjectTable& table);

    static bool HasRowForKey(const std::vector<IdentifyRow>& rows, const Tavrik::FeatureKey& key);

    // The message of a query with these hits.
    static std::u16string Message(const std::vector<IdentifyHit>& hits);
};
