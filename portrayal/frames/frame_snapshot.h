// What a render layer draws from data that the UI thread changes: the UI thread publishes a new
// immutable value whenever its data changes, and the layer takes the current value once at the
// start of each frame. Both steps hold a small lock for the length of a pointer copy, so neither
// thread waits on the other's work, and a frame draws one consistent state from start to end
// even when the UI thread publishes again in the middle of it.
//
// The value is shared: a frame keeps the one it took alive until it ends, however often the UI
// thread publishes meanwhile.
#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace Tavrik {

template <typename T>
class FrameSnapshot {
public:
    // UI thread: makes `value` what the next frames draw.
    void Publish(T value)
    {
        auto next = std::make_shared<const T>(std::move(value));
        const std::lock_guard<std::mutex> lock(mutex_);
        current_.swap(next);
        // The old value, when no frame holds it any more, is released after the lock is let go.
    }
    void Clear() { Publish(T{}); }

    // Render thread, once per frame: the value to draw; null before the first Publish.
    std::shared_ptr<const T> Take() const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return current_;
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const T> current_;
};

}  // namespace Tavrik
