#pragma once

#include <functional>

#include "core/listener_list.h"
#include "core/subscription.h"

namespace pelora::core {

// A model that tells its listeners "something changed" and lets them read what
// they need. Used on the main loop's thread only.
class ChangeNotifier {
public:
    ChangeNotifier() = default;
    ChangeNotifier(const ChangeNotifier&) = delete;
    ChangeNotifier& operator=(const ChangeNotifier&) = delete;
    virtual ~ChangeNotifier() = default;

    Subscription addListener(std::function<void()> listener) {
        if (_disposed) return {};
        return _listeners.add(std::move(listener));
    }

    // Releases the model's resources and detaches every listener; later
    // notifications reach nobody. Overrides must call this one.
    virtual void dispose() {
        _disposed = true;
        _listeners.clear();
    }
    bool isDisposed() const { return _disposed; }
    bool hasListeners() const { return !_listeners.empty(); }

protected:
    void notifyListeners() {
        if (!_disposed) _listeners.notify();
    }

private:
    ListenerList<> _listeners;
    bool _disposed = false;
};

}  // namespace pelora::core
