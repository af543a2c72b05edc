#pragma once

#include <optional>

namespace pelora::core {

// One event of a broadcast channel whose values may be absent: wrapping the
// optional value lets "no value" travel as an ordinary event, not as an error
// or the end of the stream.
template <typename T>
struct ValueWrapper {
    std::optional<T> value;
};

}  // namespace pelora::core
