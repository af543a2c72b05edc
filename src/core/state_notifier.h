#pragma once

#include <functional>
#include <utility>

#include "core/listener_list.h"
#include "core/subscription.h"

namespace pelora::core {

// Holds one immutable state and replaces it as a whole; listeners receive each
// new state. Used on the main loop's thread only.
template <typename S>
class StateNotifier {
public:
    using State = S;

    explicit StateNotifier(S initial) : _state(std::move(initial)) {}
    StateNotifier(const StateNotifier&) = delete;
    StateNotifier& operator=(const StateNotifier&) = delete;
    virtual ~StateNotifier() = default;

    const S& state() const { return _state; }

    Subscription addListener(std::function<void(const S&)> listener) {
        if (_disposed) return {};
        return _listeners.add(std::move(listener));
    }

    // Detaches every listener; a later setState() changes the state but tells
    // nobody. Overrides must call this one.
    virtual void dispose() {
        _disposed = true;
        _listeners.clear();
    }
    bool isDisposed() const { return _disposed; }

protected:
    void setState(S state) {
        _state = std::move(state);
        if (!_disposed) _listeners.notify(_state);
    }

private:
    S _state;
    ListenerList<const S&> _listeners;
    bool _disposed = false;
};

}  // namespace pelora::core
