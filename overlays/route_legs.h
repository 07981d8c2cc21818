// The leg array of a route: one JSON object per way point ("maxv" speed limit in knots, "xte"
// cross-track distance in metres, "tgname" turning-point name), stored as compact JSON in the
// route store's Json column and carried in GPX "desc" elements with "|" for every double quote.
// Other programs and earlier files know the "desc" in that form only, so the form stays; the
// characters it cannot carry as they are travel as JSON escapes, which any reader of the form
// turns back into the same characters.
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

// What a GPX "desc" gives a way point: the leg it holds, or the default leg. A text written as a
// leg (a JSON object: what begins with "{" after JSON's blanks) that does not read as one, cut or
// damaged, is `unreadable`, for the imports to say that a leg was lost. Any other text holds no
// leg and loses none: empty, null, or a description for people that another program wrote there.
struct DescLeg {
    nlohmann::json leg;
    bool unreadable = false;
};

// One leg from a route or vertex-list way point's "desc", in the "|" form: every "|" turned back
// into a double quote before the JSON is read.
DescLeg ParseGpxLeg(const std::string& desc);
// One leg from a track point's "desc", which carries its JSON as it stands (no "|" form).
DescLeg ParseTrackLeg(const std::string& desc);

// The GPX "desc" text of a leg: its compact JSON with every double quote as "|". A "|" of the
// leg's own texts is written as the escape \u007c, or the "|" form would read it as a quote; so
// are U+FFFE and U+FFFF, which an XML document cannot hold at all.
std::string GpxLegText(const nlohmann::json& leg);

// Makes legs an array of exactly count legs: a value that is no array starts empty, missing legs
// are `filler` legs appended at the end, surplus legs at the end are dropped.
void FitLegs(nlohmann::json& legs, std::size_t count, const nlohmann::json& filler = DefaultLeg());
