// Leg arrays in their stored and exchanged forms.
#include "overlays/route_legs.h"

#include <algorithm>

nlohmann::json DefaultLeg() { return nlohmann::json{{"maxv", 0}, {"xte", 0}}; }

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

nlohmann::json ParseTrackLeg(const std::string& desc)
{
    nlohmann::json leg = nlohmann::json::parse(desc, nullptr, false);
    return !leg.is_discarded() && leg.is_object() ? leg : DefaultLeg();
}

nlohmann::json ParseGpxLeg(const std::string& desc)
{
    std::string text = desc;
    std::replace(text.begin(), text.end(), '|', '"');
    return ParseTrackLeg(text);
}

std::string GpxLegText(const nlohmann::json& leg)
{
    std::string text = CompactLegText(leg);
    std::replace(text.begin(), text.end(), '"', '|');
    return text;
}

void FitLegs(nlohmann::json& legs, std::size_t count)
{
    if (!legs.is_array()) legs = nlohmann::json::array();
    while (legs.size() < count) legs.push_back(DefaultLeg());
    while (legs.size() > count) legs.erase(legs.size() - 1);
}
