// The built-in composite styles, used for a kind whose configuration key is absent. Their names
// are what corrections store, so they never change.
#include "editing/composite_style_list.h"

namespace {

// Holds three JSON arrays of name and instruction pairs and picks one by kind: 1 point, 2 line, 3
// area. The json tag on the raw strings is needed because the text itself contains a closing
// bracket followed by a quote, as after DEFSYM01, which would end an untagged raw string there.
constexpr std::string_view kDefaultPointStyles = R"json([
{"name":"默认符号","inst":"SY(DEFSYM01)"},
{"name":"无符号","inst":""},
{"name":"删除符号","inst":"SY(CHCRDEL1)"},
{"name":"孤立危险立标","inst":"SY(BCNISD21)"},
{"name":"孤立危险浮标","inst":"SY(BOYISD12)"},
{"name":"锚泊区","inst":"SY(ACHARE51)"},
{"name":"左侧面浮标","inst":"SY(BOYLAT24)"},
{"name":"右侧面浮标","inst":"SY(BOYLAT13)"},
{"name":"左侧面立标","inst":"SY(BCNLAT15)"},
{"name":"右侧面立标","inst":"SY(BCNLAT16)"},
{"name":"专用立标","inst":"SY(BCNSPP13)"},
{"name":"安全水域浮标","inst":"SY(BOYSAW12)"},
{"name":"黄色安全标","inst":"SY(BOYSPP35)"},
{"name":"系泊浮标","inst":"SY(BOYMOR11)"},
{"name":"北方位标","inst":"SY(BOYCAR01)"},
{"name":"南方位标","inst":"SY(BOYCAR03)"},
{"name":"东方位标","inst":"SY(BOYCAR02)"},
{"name":"西方位标","inst":"SY(BOYCAR04)"},
{"name":"陆标","inst":"SY(POSGEN03)"},
{"name":"无线电台","inst":"SY(RDOSTA02)"},
{"name":"沉船","inst":"SY(WRECKS04)"},
{"name":"露出水面的沉船","inst":"SY(WRECKS01)"},
{"name":"障碍物","inst":"SY(UWTROC04)"},
{"name":"红色灯标","inst":"SY(LIGHTS11,135)"},
{"name":"绿色灯标","inst":"SY(LIGHTS12,135)"},
{"name":"黄色灯标","inst":"SY(LIGHTS13,135)"}
])json";

constexpr std::string_view kDefaultLineStyles = R"json([
{"name":"默认线","inst":"LS(SOLD,1,CHRED)"},
{"name":"删除线","inst":"LC(CHCRDEL1)"},
{"name":"实线","inst":"LS(SOLD,2,CHMGD)"},
{"name":"虚线","inst":"LS(DASH,2,CHMGD)"},
{"name":"航道边线","inst":"LC(NAVARE51)"},
{"name":"航道中心线","inst":"LC(RECTRC09)"},
{"name":"靠泊线","inst":"LS(SOLD,1,CHBLK)"}
])json";

// One style may carry several instructions separated by semicolons: the first entry pairs an AC
// with an LS.
constexpr std::string_view kDefaultAreaStyles = R"json([
{"name":"默认面","inst":"AC(CHYLW,64);LS(SOLD,1,CHGRF)"},
{"name":"陆地面","inst":"AC(LANDA)"},
{"name":"警告区","inst":"LC(CTNARE51)"},
{"name":"登离轮区","inst":"LC(CTYARE51)"}
])json";

}  // namespace

// The returned view points into a string literal, so it stays valid for the whole run and nobody
// frees it.
std::string_view CompositeStyleList::DefaultJson(std::uint8_t kind) noexcept
{
    switch (kind) {
    case 1: return kDefaultPointStyles;
    case 2: return kDefaultLineStyles;
    case 3: return kDefaultAreaStyles;
    // Any other kind gets an empty view, which is not a JSON document, unlike an empty array.
    default: return {};
    }
}
