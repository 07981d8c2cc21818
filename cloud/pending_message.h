// The program-wide slot in which the background tasks of the self-update and of the drawing
// conversion leave their last status text. Any thread may post; the flag tells a reader that a
// text has been posted since it cleared it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace Tavrik {

extern std::u16string g_pendingMessage;
extern std::mutex g_pendingMessageMutex;
extern std::atomic<std::int32_t> g_pendingMessageFlag;

// Raises the flag, then stores the text under the mutex.
void PostPendingMessage(const std::u16string& text);

// The posted text, read under the mutex.
std::u16string PendingMessage();

}  // namespace Tavrik
