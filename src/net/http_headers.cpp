/*
 * Stores fields in a vector and finds names case-insensitively by linear scan, which keeps
 * insertion order and each name's first spelling.
 */
#include "net/http_headers.h"

#include <algorithm>

namespace pelora::net {

HttpHeaders::HttpHeaders(std::initializer_list<Field> fields) {
    // Duplicate names collapse into one field with the last value, at the first spelling's
    // position.
    for (const auto& [name, value] : fields) set(name, value);
}

std::vector<HttpHeaders::Field>::iterator HttpHeaders::find(const QString& name) {
    return std::find_if(_fields.begin(), _fields.end(), [&](const Field& f) {
        return f.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

void HttpHeaders::set(const QString& name, const QString& value) {
    if (auto it = find(name); it != _fields.end())
        it->second = value;
    else
        _fields.emplace_back(name, value);
}

void HttpHeaders::remove(const QString& name) {
    // At most one field can match, since set() never appends a second field of the same name.
    if (auto it = find(name); it != _fields.end()) _fields.erase(it);
}

std::optional<QString> HttpHeaders::value(const QString& name) const {
    for (const auto& [n, v] : _fields)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
    return std::nullopt;
}

// E.g. {Vendor, Accept} merged with {accept: x, Trace: y} gives Vendor, Accept: x, Trace: y, with
// the overlay's value under our spelling.
HttpHeaders HttpHeaders::mergedWith(const HttpHeaders& overlay) const {
    HttpHeaders merged = *this;
    for (const auto& [name, value] : overlay._fields) merged.set(name, value);
    return merged;
}

}  // namespace pelora::net
