// What the list of an overlay module (corrections, routes, notices) tells the selection frame on
// the chart: the ids of the records checked in it. Each such list view implements it.
#pragma once

#include <cstdint>
#include <set>

namespace Tavrik {

class RecordSelection {
public:
    virtual const std::set<std::int32_t>& SelectedRecordIds() const = 0;

protected:
    ~RecordSelection() = default;
};

}  // namespace Tavrik
