#pragma once

#include <QCoro/QCoroTask>

#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/future.h"

namespace pelora::core {

// co_await awaitFuture(future) in a QCoro task: suspends until the future
// completes, resumes on the main loop with its value, or rethrows its error.
// The awaiting coroutine must stay alive until then (QCoro tasks do: a task
// runs to its end even when nobody holds it any more).
template <typename T>
class FutureAwaiter {
public:
    explicit FutureAwaiter(Future<T> future) : _future(std::move(future)) {}

    bool await_ready() const { return _future.isDone(); }

    void await_suspend(std::coroutine_handle<> awaiting) {
        _future.then(
            [awaiting](const T&) { awaiting.resume(); },
            [awaiting](std::exception_ptr) { awaiting.resume(); });
    }

    T await_resume() { return _future.get(); }

private:
    Future<T> _future;
};

template <typename T>
FutureAwaiter<T> awaitFuture(Future<T> future) {
    return FutureAwaiter<T>(std::move(future));
}

namespace detail {

template <typename T>
using FutureValueOf = std::conditional_t<std::is_void_v<T>, Done, T>;

template <typename T>
QCoro::Task<> settleFromTask(QCoro::Task<T> task, typename Future<FutureValueOf<T>>::Promise promise) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            promise.resolve(Done{});
        } else {
            promise.resolve(co_await std::move(task));
        }
    } catch (...) {
        promise.reject(std::current_exception());
    }
}

}  // namespace detail

// The result of a QCoro task as a core::Future (a task without a result gives
// Done), e.g. to build a FutureProvider from a coroutine.
template <typename T>
Future<detail::FutureValueOf<T>> futureFromTask(QCoro::Task<T> task) {
    typename Future<detail::FutureValueOf<T>>::Promise promise;
    auto future = promise.future();
    detail::settleFromTask<T>(std::move(task), promise);  // runs on by itself
    return future;
}

}  // namespace pelora::core
