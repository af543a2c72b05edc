#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/subscription.h"

namespace pelora::core {

// The listeners of one notifying object. A listener is removed by cancelling
// the Subscription that add() returned; that subscription may outlive the list.
// notify() calls the listeners registered when it starts, skipping any that are
// removed while it runs, so listeners may add, remove or notify again safely.
template <typename... Args>
class ListenerList {
public:
    using Callback = std::function<void(Args...)>;

    ListenerList() : _entries(std::make_shared<Entries>()) {}
    ListenerList(const ListenerList&) = delete;
    ListenerList& operator=(const ListenerList&) = delete;
    ~ListenerList() { clear(); }

    // `onRemoved` runs when the listener's subscription removes it (not on clear()).
    Subscription add(Callback callback, std::function<void()> onRemoved = {}) {
        auto entry = std::make_shared<Entry>(Entry{std::move(callback), true});
        _entries->push_back(entry);
        std::weak_ptr<Entries> weak = _entries;
        return Subscription([weak, entry, onRemoved = std::move(onRemoved)] {
            if (!entry->active) return;
            entry->active = false;
            auto entries = weak.lock();
            if (!entries) return;
            entries->erase(std::remove(entries->begin(), entries->end(), entry), entries->end());
            if (onRemoved) onRemoved();
        });
    }

    void notify(Args... args) const {
        const auto snapshot = *_entries;
        for (const auto& entry : snapshot)
            if (entry->active) entry->callback(args...);
    }

    std::size_t size() const { return _entries->size(); }
    bool empty() const { return _entries->empty(); }

    // Detaches every listener; their subscriptions become no-ops.
    void clear() {
        for (const auto& entry : *_entries) entry->active = false;
        _entries->clear();
    }

private:
    struct Entry {
        Callback callback;
        bool active;
    };
    using Entries = std::vector<std::shared_ptr<Entry>>;
    std::shared_ptr<Entries> _entries;
};

}  // namespace pelora::core
