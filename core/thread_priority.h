// The share of the processors the calling thread gets when others want them too.
#pragma once

namespace Tavrik {

// Makes the calling thread, and the threads it starts afterwards, give way to the program's other
// threads: for work done ahead of need, which should not slow down the frames being drawn.
void LowerThreadPriority() noexcept;

}  // namespace Tavrik
