/*
 * Formats the inventory record and performance samples as aligned text or JSON for the
 * command-line tool. The inventory walks WmiWin32Properties::fields, a list of (name, member
 * pointer) pairs, so its keys and order follow that list. Samples go through counters(), which
 * pairs the five scalar values with their names, followed by the per-processor list. Text output
 * goes through alignedLines, and every JSON key and string value goes through jsonString.
 */
#include "sysinfo/cli/report.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "util/capacity.h"

namespace pelora::sysinfo::cli {

namespace {

using Line = std::pair<std::string_view, std::string>;

// Pads each name to the longest name plus two spaces. With names "a" and "abc", "a" gets four
// spaces and "abc" two before the value. A line with an empty value is the name alone, with no
// trailing spaces.
std::string alignedLines(const std::vector<Line>& lines) {
    std::size_t width = 0;
    for (const auto& [name, value] : lines) width = std::max(width, name.size());
    std::string text;
    for (const auto& [name, value] : lines) {
        text += name;
        if (!value.empty()) text.append(width + 2 - name.size(), ' ').append(value);
        text += '\n';
    }
    return text;
}

// A decimal byte count with its short form; other texts as they are.
std::string withCapacity(const std::string& bytes) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
    // Empty, partly numeric, zero or negative text is returned unchanged, without the bracketed
    // short form.
    if (bytes.empty() || error != std::errc() || end != bytes.data() + bytes.size() || value <= 0) return bytes;
    return bytes + " (" + util::capacityFormatBytes(value) + ")";
}

// This order sets the order of keys in sampleJson and of lines in sampleText.
std::vector<std::pair<std::string_view, std::int64_t>> counters(const WmiWin32PerfData& s) {
    return {
        {"memoryAvailableMBytes", s.memoryAvailableMBytes},
        {"logicalDiskTotalPercentFreeSpace", s.logicalDiskTotalPercentFreeSpace},
        {"logicalDiskTotalFreeMegabytes", s.logicalDiskTotalFreeMegabytes},
        {"processorPercentProcessorTime", s.processorPercentProcessorTime},
        {"processorPercentIdleTime", s.processorPercentIdleTime},
    };
}

}  // namespace

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[7];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string inventoryJson(const WmiWin32Properties& record) {
    std::string json = "{\n";
    for (std::size_t i = 0; i < WmiWin32Properties::fields.size(); ++i) {
        const auto& [name, member] = WmiWin32Properties::fields[i];
        json += "  " + jsonString(name) + ": " + jsonString(record.*member);
        // A comma follows every field except the last, which keeps the object valid JSON.
        json += i + 1 < WmiWin32Properties::fields.size() ? ",\n" : "\n";
    }
    return json + "}\n";
}

std::string inventoryText(const WmiWin32Properties& record) {
    std::vector<Line> lines;
    for (const auto& [name, member] : WmiWin32Properties::fields) {
        const std::string& value = record.*member;
        // Only the memory and disk totals get the capacity suffix; they are picked out by member
        // pointer, not by name.
        const bool isSize = member == &WmiWin32Properties::physicalMemoryCapacity ||
                            member == &WmiWin32Properties::logicDiskTotalSize;
        lines.emplace_back(name, isSize ? withCapacity(value) : value);
    }
    return alignedLines(lines);
}

std::string sampleJson(const WmiWin32PerfData& sample) {
    std::string json = "{";
    for (const auto& [name, value] : counters(sample))
        json += jsonString(name) + ": " + std::to_string(value) + ", ";
    json += "\"processorPercentIdleTimeList\": [";
    bool first = true;
    for (const auto& [name, value] : sample.processorPercentIdleTimeList) {
        if (!first) json += ", ";
        first = false;
        json += "{\"name\": " + jsonString(name) + ", \"value\": " + std::to_string(value) + "}";
    }
    return json + "]}\n";
}

std::string sampleText(const WmiWin32PerfData& sample) {
    std::vector<Line> lines;
    for (const auto& [name, value] : counters(sample)) lines.emplace_back(name, std::to_string(value));
    std::string list;
    for (const auto& [name, value] : sample.processorPercentIdleTimeList) {
        // Pairs are separated by single spaces. An empty list leaves the line as the bare name in
        // alignedLines.
        if (!list.empty()) list += ' ';
        list += name + "=" + std::to_string(value);
    }
    lines.emplace_back("processorPercentIdleTimeList", list);
    return alignedLines(lines);
}

}  // namespace pelora::sysinfo::cli
