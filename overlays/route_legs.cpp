// Leg arrays in their stored and exchanged forms.
#include "overlays/route_legs.h"

#include <algorithm>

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

// The leg a "desc" carries (in the "|" form when barForm); the default leg when it holds none:
// it is empty, no JSON, or JSON but no object (null among them), which the readers of a leg
// could not take apart.
nlohmann::json LegInDesc(const std::string& desc, bool barForm)
{
    std::string text = desc;
    if (barForm) std::replace(text.begin(), text.end(), '|', '"');
    nlohmann::json leg = nlohmann::json::parse(text, nullptr, false);
    return leg.is_discarded() || !leg.is_object() ? DefaultLeg() : leg;
}

}  // namespace

nlohmann::json ParseTrackLeg(const std::string& desc) { return LegInDesc(desc, false); }

nlohmann::json ParseGpxLeg(const std::string& desc) { return LegInDesc(desc, true); }

std::string GpxLegText(const nlohmann::json& leg)
{
    std::string text = CompactLegText(leg);
    std::replace(text.begin(), text.end(), '"', '|');
    return text;
}

void FitLegs(nlohmann::json& legs, std::size_t count, const nlohmann::json& filler)
{
    if (!legs.is_array()) legs = nlohmann::json::array();
    while (legs.size() < count) legs.push_back(filler);
    while (legs.size() > count) legs.erase(legs.size() - 1);
}
