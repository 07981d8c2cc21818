// A list of subscribers to one kind of workspace event. Each function is kept under an id one
// above the last one handed out; notification calls them in ascending id order. A subscriber
// that goes away erases its id; a subscriber may do so while it is being notified.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

template <typename... Args>
class WorkspaceCallbackList {
public:
    using Function = std::function<void(Args...)>;

    std::uint64_t Add(Function function)
    {
        functions_.emplace(++lastId_, std::move(function));
        return lastId_;
    }

    void Remove(std::uint64_t id) { functions_.erase(id); }

    bool Empty() const noexcept { return functions_.empty(); }

    void Notify(Args... args) const
    {
        std::vector<std::uint64_t> ids;
        ids.reserve(functions_.size());
        for (const auto& entry : functions_) ids.push_back(entry.first);
        for (const std::uint64_t id : ids) {
            const auto found = functions_.find(id);
            if (found != functions_.end()) found->second(args...);
        }
    }

private:
    std::uint64_t lastId_ = 0;
    std::map<std::uint64_t, Function> functions_;
};
