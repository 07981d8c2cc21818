// The frame of every JSON reader and writer of the symbol classes: a reader never throws (the
// JSON library's exceptions and any failed check leave the object cleared and give false), and a
// writer sets its keys only on an object (a null value becomes one).
#pragma once

#include <nlohmann/json.hpp>

namespace Tavrik {

template <typename Read, typename Clear>
bool ReadJsonGuarded(Read&& read, Clear&& clear)
{
    try {
        if (read()) return true;
    } catch (const nlohmann::json::exception&) {
    }
    clear();
    return false;
}

inline bool PrepareJsonObject(nlohmann::json& object)
{
    if (object.is_null()) object = nlohmann::json::object();
    return object.is_object();
}

}  // namespace Tavrik
