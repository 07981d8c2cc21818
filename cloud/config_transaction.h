// A change of the settings database made of steps that succeed or fail together: one SQLite
// transaction, rolled back at the first failing step, a failed commit or an exception.
#pragma once

#include <functional>
#include <vector>

namespace Tavrik {
class SqliteBase;
}

struct ConfigTransaction {
    // Not owned; the program's settings database unless a test gives its own.
    Tavrik::SqliteBase* database = nullptr;
    std::vector<std::function<bool()>> steps;

    // True with no steps; otherwise true when every step returned true and the commit held.
    bool Run();
};
