// Making, freeing and comparing instruction lists. Their stored form is in instruction_binary.cpp.
#include "presentation/inst_list.h"

namespace Tavrik {

InstList MakeInstList(std::unique_ptr<InstBS> instruction) {
    InstList list;
    // The procedures make an instruction only when its colour or style resolves: an unresolved
    // name adds nothing, and no list ever holds a null instruction for the draw lists to meet.
    if (instruction != nullptr) {
        list.push_back(std::move(instruction));
    }
    return list;
}

void FreeInstList(InstList& list) noexcept {
    list.clear();
    list.shrink_to_fit();
}

bool InstListsEqual(const InstList& a, const InstList& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!a[i]->Equals(b[i].get())) {
            return false;
        }
    }
    return true;
}

}  // namespace Tavrik
