#pragma once

#include <exception>
#include <utility>
#include <variant>

namespace pelora::core {

// The state of a value that arrives asynchronously: loading, data or error.
template <typename T>
class AsyncValue {
public:
    struct Loading {};
    struct Data {
        T value;
    };
    struct Error {
        std::exception_ptr error;
    };

    AsyncValue() : _state(Loading{}) {}
    static AsyncValue loading() { return AsyncValue(); }
    static AsyncValue data(T value) { return AsyncValue(Data{std::move(value)}); }
    static AsyncValue error(std::exception_ptr e) { return AsyncValue(Error{std::move(e)}); }

    bool isLoading() const { return std::holds_alternative<Loading>(_state); }
    bool hasData() const { return std::holds_alternative<Data>(_state); }
    bool hasError() const { return std::holds_alternative<Error>(_state); }
    const T* valueOrNull() const {
        auto* d = std::get_if<Data>(&_state);
        return d ? &d->value : nullptr;
    }
    std::exception_ptr errorOrNull() const {
        auto* e = std::get_if<Error>(&_state);
        return e ? e->error : nullptr;
    }

    // The three-way match: exactly one handler runs and its result is returned.
    template <typename OnData, typename OnError, typename OnLoading>
    auto when(OnData onData, OnError onError, OnLoading onLoading) const {
        if (auto* d = std::get_if<Data>(&_state)) return onData(d->value);
        if (auto* e = std::get_if<Error>(&_state)) return onError(e->error);
        return onLoading();
    }

    // Equal when both load, both hold equal data, or both hold the same error object.
    friend bool operator==(const AsyncValue& a, const AsyncValue& b)
        requires requires(const T& x) { x == x; }
    {
        if (a._state.index() != b._state.index()) return false;
        if (a.hasData()) return *a.valueOrNull() == *b.valueOrNull();
        if (a.hasError()) return a.errorOrNull() == b.errorOrNull();
        return true;
    }

private:
    template <typename S>
    explicit AsyncValue(S s) : _state(std::move(s)) {}
    std::variant<Loading, Data, Error> _state;
};

}  // namespace pelora::core
