// The room of the bodies being received; see body_room.h.
#include "tools/standin_server/body_room.h"

namespace Tavrik::Standin {

bool BodyRoom::Take(std::size_t bytes) noexcept {
    std::size_t used = used_.load();
    do {
        if (bytes > limit_ - used) return false;
    } while (!used_.compare_exchange_weak(used, used + bytes));
    return true;
}

std::size_t BodyRoom::Left() const noexcept {
    const std::size_t used = used_.load();
    return used < limit_ ? limit_ - used : 0;
}

}  // namespace Tavrik::Standin
