#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <exception>
#include <optional>
#include <utility>

namespace pelora::test {

// Runs a task to its end in a nested event loop and returns its result or
// rethrows its exception. QCoro::waitFor() of QCoro 0.8 never returns when the
// task throws, so tests of failure paths use this instead.
template <typename T>
T waitForTask(QCoro::Task<T> task) {
    QEventLoop loop;
    bool done = false;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    std::exception_ptr error;
    auto run = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                result.emplace(true);
            } else {
                result.emplace(co_await std::move(task));
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto runner = run();
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// The exception of type E that `task` fails with; none (and so a test
// failure where the caller asserts it) when it succeeds.
template <typename E, typename T>
std::optional<E> waitForTaskError(QCoro::Task<T> task) {
    try {
        waitForTask(std::move(task));
    } catch (const E& e) {
        return e;
    }
    return std::nullopt;
}

}  // namespace pelora::test
