#pragma once

// The subset of WQL that the inventory uses: "SELECT * FROM <class>" with an
// optional "WHERE <Prop>=<value> [AND <Prop>=<value> ...]". Shared by the
// Linux backend and the test fake, so both read queries the same way.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelora::sysinfo::wbem {

struct WqlCondition {
    std::u16string property;
    std::u16string value;  // quotes removed
};

struct WqlQuery {
    std::u16string className;
    std::vector<WqlCondition> conditions;  // all must hold
};

// Keywords are case-insensitive, as in WQL. Anything outside the subset
// (other columns, OR, comparisons other than "=", unbalanced quotes) gives
// nullopt, which the callers report as an invalid query.
std::optional<WqlQuery> parseWql(std::u16string_view text);

// WQL compares names and values without regard to case (TRUE = true).
bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b);

}  // namespace pelora::sysinfo::wbem
