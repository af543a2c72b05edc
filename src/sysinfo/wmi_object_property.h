#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace pelora::sysinfo {

// A named function that turns the (key, value) pairs read from all instances
// of a class into one result. Reducers are constants compared by identity: a
// row's reducer equals only itself.
template <typename In, typename Out>
struct Reducer {
    const char* name;
    Out (*reduce)(const std::vector<In>& pairs);
};

// A descriptor row: which WMI class to query (with an optional WQL condition),
// which property to read from each instance and how several instances become
// one result. `Value` is the type read per instance, `Result` what the row's
// reducer yields.
//
// Rows are keys of result maps: equal when they are of the same kind and have
// the same class, property, condition and reducer.
template <typename Value, typename Result>
class WmiObjectProperty {
public:
    using Pair = std::pair<std::string, Value>;
    using Group = Reducer<Pair, Result>;

    WmiObjectProperty(std::string clazz, std::string property,
                      std::optional<std::string> query = std::nullopt, const Group* group = nullptr)
        : clazz(std::move(clazz)), property(std::move(property)), query(std::move(query)), group(group) {}
    WmiObjectProperty(const WmiObjectProperty&) = default;
    WmiObjectProperty& operator=(const WmiObjectProperty&) = default;
    virtual ~WmiObjectProperty() = default;

    std::string clazz;
    std::string property;
    std::optional<std::string> query;
    const Group* group;

    // For logs: "WmiObjectProperty{clazz: …, property: …, query: …, group: …}",
    // an absent query or reducer written as null.
    virtual std::string toString() const {
        return "WmiObjectProperty{clazz: " + clazz + ", property: " + property +
               ", query: " + query.value_or("null") + ", group: " + (group ? group->name : "null") +
               "}";
    }

    std::size_t hash() const {
        return std::hash<std::string>{}(clazz) ^ std::hash<std::string>{}(property) ^
               (query ? std::hash<std::string>{}(*query) : std::size_t{0}) ^
               std::hash<const void*>{}(group);
    }

    friend bool operator==(const WmiObjectProperty& a, const WmiObjectProperty& b) {
        return typeid(a) == typeid(b) && a.clazz == b.clazz && a.property == b.property &&
               a.query == b.query && a.group == b.group;
    }
};

}  // namespace pelora::sysinfo

template <typename Value, typename Result>
struct std::hash<pelora::sysinfo::WmiObjectProperty<Value, Result>> {
    std::size_t operator()(const pelora::sysinfo::WmiObjectProperty<Value, Result>& row) const {
        return row.hash();
    }
};
