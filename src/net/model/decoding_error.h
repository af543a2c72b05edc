#pragma once

#include <QString>
#include <stdexcept>

namespace pelora::net {

// A body, envelope or bean of the wrong shape: a missing member or a value of
// another JSON type. It is a type error of the data, not an HTTP error.
class DecodingError : public std::runtime_error {
public:
    explicit DecodingError(const QString& what)
        : std::runtime_error(("DecodingError: " + what).toStdString()) {}
};

}  // namespace pelora::net
