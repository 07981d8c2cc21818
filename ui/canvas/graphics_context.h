// The per-thread graphics context: what one thread needs before it can decode images, draw
// and lay out text.
//
// Every thread that draws gets its own context on first use (thread-local); it lives until the
// thread ends. Nothing in it is shared between threads, so canvases and images of one thread
// never wait on another's. Text needs the application's font database, which exists only once
// a QGuiApplication has been made (the program makes it first thing; tests make one too);
// before that, text cannot be laid out and every text call of a canvas draws and measures
// nothing.
#pragma once

namespace Tavrik {

class GraphicsFactories {
public:
    GraphicsFactories() = default;
    GraphicsFactories(const GraphicsFactories&) = delete;
    GraphicsFactories& operator=(const GraphicsFactories&) = delete;

    // Image decoding and bitmaps are always available.
    bool Wic() const noexcept { return true; }
    // True once text can be laid out on this thread: the font database exists and the family
    // substitutions (the default "Consolas" to Inconsolata, with a CJK fallback) are installed.
    // Asked again at every use until it succeeds.
    bool DWrite();

private:
    bool textReady_ = false;
};

// The calling thread's context, made on its first call.
GraphicsFactories& GetGraphicsFactories();

}  // namespace Tavrik
