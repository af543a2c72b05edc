#pragma once

#include <functional>
#include <list>
#include <memory>
#include <utility>

#include "core/subscription.h"

namespace pelora::platform {

// The handlers of one "something changed" event. A handler that a running
// handler cancels is not called afterwards; one added meanwhile waits for the
// next notify(). Single-threaded.
class ChangeHandlers {
public:
    core::Subscription add(std::function<void()> handler) {
        auto entry = std::make_shared<Entry>(Entry{std::move(handler), true});
        _entries->push_back(entry);
        std::weak_ptr<Entries> weak = _entries;
        return core::Subscription([weak, entry] {
            entry->active = false;
            if (auto entries = weak.lock()) entries->remove(entry);
        });
    }

    void notify() const {
        const auto snapshot = *_entries;
        for (const auto& entry : snapshot)
            if (entry->active) entry->handler();
    }

private:
    struct Entry {
        std::function<void()> handler;
        bool active;
    };
    using Entries = std::list<std::shared_ptr<Entry>>;
    std::shared_ptr<Entries> _entries = std::make_shared<Entries>();
};

}  // namespace pelora::platform
