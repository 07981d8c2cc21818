// Tavrik::RecentFileCache: a bounded set of open files by name, the least recently used going
// first when a new one is opened. The open-cell cache and the user-data-source cache are both
// one of these.
//
// A file that failed to open is remembered as failed (null), so a damaged file, or one the system
// refuses to read for a lasting reason (no read permission, a read error), is tried once, not on
// every request, until it is closed by name or the cache is emptied; so is a file found damaged
// after it opened. A file the workspace does not yet have locally, and one that could not be read
// at the moment (locked by another program, no file handle left), is not remembered at all and is
// asked for again next time.
#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <string>

namespace Tavrik {

template <typename File>
class RecentFileCache {
public:
    explicit RecentFileCache(std::size_t capacity) noexcept : capacity_(capacity) {}

    // The open file of that name, moved to the most recently used place; otherwise, when
    // `isLocal` says the file is there, `open` and the result remembered, evicting the least
    // recently used file when the cache is full. `open(later)` returns the open file, or null
    // with `later` set when the file is to be tried again rather than remembered as failed.
    template <typename IsLocal, typename Open>
    File* Get(const std::string& name, IsLocal&& isLocal, Open&& open)
    {
        const auto found = files_.find(name);
        if (found != files_.end()) {
            if (found->second) Touch(name);
            return found->second.get();
        }
        if (!isLocal()) return nullptr;
        bool later = false;
        std::unique_ptr<File> file = open(later);
        if (!file) {
            if (!later) files_[name] = nullptr;
            return nullptr;
        }
        if (recent_.size() >= capacity_) {
            files_.erase(recent_.front());
            recent_.pop_front();
        }
        recent_.push_back(name);
        return (files_[name] = std::move(file)).get();
    }

    // Closes the file and forgets the name, failed or not; false when the cache knew nothing of it.
    bool Close(const std::string& name)
    {
        const auto found = files_.find(name);
        if (found == files_.end()) return false;
        recent_.remove(name);
        files_.erase(found);
        return true;
    }

    // Closes an open file that has turned out damaged and remembers it as failed, as if it had
    // not opened.
    void Refuse(const std::string& name)
    {
        recent_.remove(name);
        files_[name] = nullptr;
    }

    void CloseAll() noexcept
    {
        files_.clear();
        recent_.clear();
    }

    bool Knows(const std::string& name) const { return files_.count(name) != 0; }
    bool IsOpen(const std::string& name) const
    {
        const auto found = files_.find(name);
        return found != files_.end() && found->second != nullptr;
    }
    std::size_t KnownCount() const noexcept { return files_.size(); }
    std::size_t OpenCount() const noexcept { return recent_.size(); }

private:
    void Touch(const std::string& name)
    {
        recent_.remove(name);
        recent_.push_back(name);
    }

    std::size_t capacity_;
    std::map<std::string, std::unique_ptr<File>> files_;  // null: failed to open
    std::list<std::string> recent_;                       // open names, least recently used first
};

}  // namespace Tavrik
