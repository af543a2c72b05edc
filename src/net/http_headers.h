#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace pelora::net {

// HTTP header fields in the order they were first set. Names compare without
// regard to case (HTTP says so), but keep the spelling they were first given,
// because that is what goes on the wire and into the log.
class HttpHeaders {
public:
    using Field = std::pair<QString, QString>;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Field> fields);

    // Replaces the value of a field of the same name, or appends the field.
    void set(const QString& name, const QString& value);
    void remove(const QString& name);
    std::optional<QString> value(const QString& name) const;
    bool contains(const QString& name) const { return value(name).has_value(); }

    // `overlay`'s fields replace ours of the same name; the rest are appended.
    HttpHeaders mergedWith(const HttpHeaders& overlay) const;

    const std::vector<Field>& fields() const { return _fields; }
    bool isEmpty() const { return _fields.empty(); }
    bool operator==(const HttpHeaders&) const = default;

private:
    std::vector<Field>::iterator find(const QString& name);
    std::vector<Field> _fields;
};

}  // namespace pelora::net
