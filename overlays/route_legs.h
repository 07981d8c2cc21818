// The leg array of a route: one JSON object per way point ("maxv" speed limit in knots, "xte"
// cross-track distance in metres, "tgname" turning-point name), stored as compact JSON in the
// route store's Json column and carried in GPX "desc" elements with "|" for every double quote.
//
// The array is kept at exactly one leg per way point wherever it is written or read back, so
// that leg i always belongs to way point i.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

// {"maxv":0,"xte":0}: the leg of a way point that has none of its own, as the imports, the
// editor's deletes and a way point inserted on the chart make it.
nlohmann::json DefaultLeg();
// {"maxv":0,"tgname":"未命名","xte":0}: the leg the route store gives a way point saved without
// one (a way point appended on the chart). Other clients of the workspace read the turning-point
// name of every leg the store wrote.
nlohmann::json StoredDefaultLeg();

// Compact JSON: no blanks, keys in byte order, non-ASCII characters as UTF-8 bytes.
std::string CompactLegText(const nlohmann::json& legs);

// The legs stored as text: empty text is null; text that is not JSON is null too, so that one
// damaged route never stops the others from loading.
nlohmann::json ParseStoredLegs(const std::string& text);

// One leg from a GPX "desc": "|" turned back into double quotes; empty, unparsable or anything
// but an object gives the default leg.
nlohmann::json ParseGpxLeg(const std::string& desc);
// One leg from a track point's "desc", which carries its JSON as it stands (no "|" form); the
// same default for anything unusable.
nlohmann::json ParseTrackLeg(const std::string& desc);

// The GPX "desc" text of a leg: its compact JSON with every double quote as "|".
std::string GpxLegText(const nlohmann::json& leg);

// Makes legs an array of exactly count legs: a value that is no array starts empty, missing legs
// are `filler` legs appended at the end, surplus legs at the end are dropped.
void FitLegs(nlohmann::json& legs, std::size_t count, const nlohmann::json& filler = DefaultLeg());
