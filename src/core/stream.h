#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "core/subscription.h"

namespace pelora::core {

// What a stream listener receives: data events and error events.
template <typename T>
struct StreamSink {
    std::function<void(const T&)> onData;
    std::function<void(std::exception_ptr)> onError;
};

// A lazily started, cancellable stream of events on the main loop. Listening
// runs the stream's start function, which wires the sink up and returns the
// subscription that tears it down again.
template <typename T>
class Stream {
public:
    using Start = std::function<Subscription(StreamSink<T>)>;

    Stream() = default;
    explicit Stream(Start start) : _start(std::move(start)) {}

    Subscription listen(std::function<void(const T&)> onData,
                        std::function<void(std::exception_ptr)> onError = {}) const {
        if (!onError) onError = [](std::exception_ptr) {};
        return _start(StreamSink<T>{std::move(onData), std::move(onError)});
    }

    // A stream of f(event) for every event of this stream; errors pass unchanged.
    template <typename F>
    auto map(F f) const -> Stream<std::decay_t<decltype(f(std::declval<const T&>()))>> {
        using U = std::decay_t<decltype(f(std::declval<const T&>()))>;
        Start start = _start;
        return Stream<U>([start, f](StreamSink<U> sink) {
            return start(StreamSink<T>{[f, onData = sink.onData](const T& v) { onData(f(v)); },
                                       sink.onError});
        });
    }

    explicit operator bool() const { return static_cast<bool>(_start); }

private:
    Start _start;
};

}  // namespace pelora::core
