// Leg arrays in their stored and exchanged forms.
#include "overlays/route_legs.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

nlohmann::json DefaultLeg() { return nlohmann::json{{"maxv", 0}, {"xte", 0}}; }

nlohmann::json StoredDefaultLeg() { return nlohmann::json{{"maxv", 0}, {"tgname", "未命名"}, {"xte", 0}}; }

std::string CompactLegText(const nlohmann::json& legs)
{
    // nlohmann's objects keep their keys ordered, so dump() is already in byte order.
    return legs.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json ParseStoredLegs(const std::string& text)
{
    if (text.empty()) return nullptr;
    nlohmann::json legs = nlohmann::json::parse(text, nullptr, false);
    return legs.is_discarded() ? nlohmann::json(nullptr) : legs;
}

namespace {

// How a leg's compact JSON is written in a "desc": every double quote as "|", and as their JSON
// escapes the characters that form cannot carry as they are: a text's own "|", which it would
// read back as a quote, and the two characters an XML document cannot hold. Compact JSON has these
// three only inside its strings (and, being valid UTF-8, never their bytes within another
// character), where an escape means the same character.
constexpr std::pair<std::string_view, std::string_view> kDescForms[] = {
    {"\"", "|"},
    {"|", "\\u007c"},
    {"\xEF\xBF\xBE", "\\ufffe"},
    {"\xEF\xBF\xBF", "\\uffff"},
};

// Whether a text is written as a JSON object: its first character but JSON's blanks is "{".
bool WrittenAsObject(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string::npos && text[first] == '{';
}

// The leg a "desc" carries (in the "|" form when barForm): only a JSON object is one, which the
// readers of a leg can take apart.
DescLeg LegInDesc(const std::string& desc, bool barForm)
{
    std::string text = desc;
    if (barForm) std::replace(text.begin(), text.end(), '|', '"');
    nlohmann::json leg = nlohmann::json::parse(text, nullptr, false);
    if (!leg.is_discarded() && leg.is_object()) return {std::move(leg), false};
    return {DefaultLeg(), WrittenAsObject(text)};
}

}  // namespace

DescLeg ParseTrackLeg(const std::string& desc) { return LegInDesc(desc, false); }

DescLeg ParseGpxLeg(const std::string& desc) { return LegInDesc(desc, true); }

std::string GpxLegText(const nlohmann::json& leg)
{
    const std::string json = CompactLegText(leg);
    const std::string_view view(json);
    std::string text;
    text.reserve(json.size());
    for (std::size_t i = 0; i < json.size();) {
        const auto form = std::find_if(std::begin(kDescForms), std::end(kDescForms),
                                       [&](const auto& entry) { return view.substr(i).starts_with(entry.first); });
        if (form == std::end(kDescForms)) {
            text += json[i++];
        } else {
            text += form->second;
            i += form->first.size();
        }
    }
    return text;
}

void FitLegs(nlohmann::json& legs, std::size_t count, const nlohmann::json& filler)
{
    if (!legs.is_array()) legs = nlohmann::json::array();
    while (legs.size() < count) legs.push_back(filler);
    while (legs.size() > count) legs.erase(legs.size() - 1);
}
