// The window's modal flag and its scope guard.
#include "platform/widgets/modal_state.h"

int g_modalOpen = 0;

namespace Tavrik {

ModalScope::ModalScope() : previous_(g_modalOpen) { g_modalOpen = 1; }

ModalScope::~ModalScope() { g_modalOpen = previous_; }

}  // namespace Tavrik
