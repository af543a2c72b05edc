#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "core/event_loop.h"

namespace pelora::core {

// A single-threaded future on the main loop: pending until its promise
// resolves or rejects it; continuations run on the main loop after the step
// that completed it. Copies share the same result.
template <typename T>
class Future {
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        std::vector<std::pair<std::function<void(const T&)>, std::function<void(std::exception_ptr)>>>
            continuations;
        bool done() const { return value.has_value() || error != nullptr; }
        void settle() {
            auto conts = std::move(continuations);
            continuations.clear();
            for (auto& [onValue, onError] : conts) dispatch(std::move(onValue), std::move(onError));
        }
        void dispatch(std::function<void(const T&)> onValue,
                      std::function<void(std::exception_ptr)> onError) {
            mainLoop().post([v = value, e = error, onValue = std::move(onValue),
                             onError = std::move(onError)] {
                if (e) {
                    if (onError) onError(e);
                } else if (onValue) {
                    onValue(*v);
                }
            });
        }
    };

public:
    class Promise {
    public:
        Promise() : _state(std::make_shared<State>()) {}
        Future future() const { return Future(_state); }
        void resolve(T value) const {
            if (_state->done()) return;
            _state->value = std::move(value);
            _state->settle();
        }
        void reject(std::exception_ptr error) const {
            if (_state->done()) return;
            _state->error = std::move(error);
            _state->settle();
        }
        bool done() const { return _state->done(); }

    private:
        std::shared_ptr<State> _state;
    };

    static Future ready(T value) {
        Promise p;
        p.resolve(std::move(value));
        return p.future();
    }
    static Future failed(std::exception_ptr error) {
        Promise p;
        p.reject(std::move(error));
        return p.future();
    }

    void then(std::function<void(const T&)> onValue,
              std::function<void(std::exception_ptr)> onError = {}) const {
        if (_state->done())
            _state->dispatch(std::move(onValue), std::move(onError));
        else
            _state->continuations.emplace_back(std::move(onValue), std::move(onError));
    }

    bool isDone() const { return _state->done(); }
    // The result once done: the value, or the error rethrown. Pending is a programming error.
    const T& get() const {
        if (_state->error) std::rethrow_exception(_state->error);
        return *_state->value;
    }

private:
    explicit Future(std::shared_ptr<State> s) : _state(std::move(s)) {}
    std::shared_ptr<State> _state;
};

// The empty result of an operation that yields nothing.
struct Done {
    bool operator==(const Done&) const = default;
};

// Runs `work` on a thread of its own and completes the future on the main loop
// with its result or error. Only the result crosses back; `work` must not touch
// state of the main loop's thread.
template <typename F>
auto runOnWorker(F work) -> Future<decltype(work())> {
    using R = decltype(work());
    typename Future<R>::Promise promise;
    auto future = promise.future();
    std::thread([work = std::move(work), promise]() mutable {
        std::optional<R> result;
        std::exception_ptr error;
        try {
            result.emplace(work());
        } catch (...) {
            error = std::current_exception();
        }
        mainLoop().post([promise, result = std::move(result), error]() mutable {
            if (error)
                promise.reject(error);
            else
                promise.resolve(std::move(*result));
        });
    }).detach();
    return future;
}

}  // namespace pelora::core
