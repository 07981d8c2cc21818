#include "cloud/pending_message.h"

namespace Tavrik {

std::u16string g_pendingMessage;
std::mutex g_pendingMessageMutex;
std::atomic<std::int32_t> g_pendingMessageFlag{0};

void PostPendingMessage(const std::u16string& text)
{
    g_pendingMessageFlag.exchange(1);
    std::lock_guard lock(g_pendingMessageMutex);
    if (&text != &g_pendingMessage) {
        g_pendingMessage = text;
    }
}

std::u16string PendingMessage()
{
    std::lock_guard lock(g_pendingMessageMutex);
    return g_pendingMessage;
}

}  // namespace Tavrik
