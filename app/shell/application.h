// The application: the program's way in. It finishes a pending self-update hand-off, makes sure
// it is the only running instance, starts the engine, runs the main window until it closes, and
// stops the engine again.
#pragma once

#include <string>

#include "app/shell/engine_runtime.h"
#include "platform/single_instance_lock.h"

namespace Tavrik {

class CVostrafelApp {
public:
    // Tries of the single-instance lock and the wait of each: a second start gives up after
    // about 1.1 s, long enough for an instance that is closing to let the lock go.
    static constexpr int kLockAttempts = 11;
    static constexpr int kLockWaitMs = 100;
    // How long an instance named by the hand-off file has to end.
    static constexpr int kHandOffWaitMs = 1000;

    // Where the application finds its files; the program uses the defaults, tests their own.
    struct Options {
        std::string executableFolder;  // empty: the program's own folder
        std::string lockPath;          // empty: the per-user lock file
        // Empty: the executable's folder, or the user's data folder when the application folder
        // can be neither found nor made there.
        std::string rootFolder;
        int handOffWaitMs = kHandOffWaitMs;
        RuntimeEnvironment runtime;
    };

    CVostrafelApp();
    explicit CVostrafelApp(Options options);
    // Releases the single-instance lock when it is still held.
    ~CVostrafelApp();
    CVostrafelApp(const CVostrafelApp&) = delete;
    CVostrafelApp& operator=(const CVostrafelApp&) = delete;

    // The hand-off, the single-instance lock and the engine start, each failure shown to the
    // user; then the main window, modally. Always false: the program ends after it, through
    // ExitInstance.
    bool InitInstance();
    // Stops the engine and deletes the left-over OldVostrafel; the program's exit code.
    int ExitInstance();

    // The steps of InitInstance before the main window; false (with the message shown) when the
    // program must end.
    bool StartUp();

    SingleInstanceLock instanceLock;

private:
    std::string ExecutableFolder() const;

    Options options_;
};

}  // namespace Tavrik
