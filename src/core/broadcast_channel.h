#pragma once

#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <utility>
#include <variant>

#include "core/event_loop.h"
#include "core/stream.h"
#include "core/subscription.h"

namespace pelora::core {

// A broadcast channel without history: an event goes to the listeners attached
// when it is sent, and is delivered on the main loop after the sender's
// current step (as with an asynchronous broadcast stream). Listeners that
// cancel before delivery do not receive it. Events and errors keep their order.
// Used on the main loop's thread only.
template <typename T>
class BroadcastChannel {
public:
    BroadcastChannel() : _state(std::make_shared<State>()) {}

    void add(T value) { send(Event{std::in_place_index<0>, std::move(value)}); }
    void addError(std::exception_ptr error) {
        send(Event{std::in_place_index<1>, std::move(error)});
    }

    Subscription listen(StreamSink<T> sink) { return attach(_state, std::move(sink)); }

    // A stream over this channel; it stays valid after the channel object is gone
    // (it then simply receives nothing).
    Stream<T> stream() const {
        return Stream<T>([state = _state](StreamSink<T> sink) { return attach(state, std::move(sink)); });
    }

    bool hasListeners() const { return !_state->listeners.empty(); }

private:
    using Event = std::variant<T, std::exception_ptr>;
    struct Listener {
        StreamSink<T> sink;
        bool active;
    };
    struct State {
        std::list<std::shared_ptr<Listener>> listeners;
    };

    static Subscription attach(const std::shared_ptr<State>& state, StreamSink<T> sink) {
        auto entry = std::make_shared<Listener>(Listener{std::move(sink), true});
        state->listeners.push_back(entry);
        std::weak_ptr<State> weak = state;
        return Subscription([weak, entry] {
            entry->active = false;
            if (auto s = weak.lock()) s->listeners.remove(entry);
        });
    }

    void send(Event event) {
        auto targets = _state->listeners;  // those attached now
        if (targets.empty()) return;
        mainLoop().post([targets = std::move(targets), event = std::move(event)] {
            for (const auto& l : targets) {
                if (!l->active) continue;
                if (event.index() == 0)
                    l->sink.onData(std::get<0>(event));
                else
                    l->sink.onError(std::get<1>(event));
            }
        });
    }

    std::shared_ptr<State> _state;
};

}  // namespace pelora::core
