/*
 * Checks the sysinfo command line. One test checks how parseOptions turns arguments into Options,
 * ShowUsage or a UsageError with an exact message. The others check how the report functions print
 * an inventory record and a performance sample as JSON or as aligned text. Records are filled in
 * by hand, so nothing here reads the real machine.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "sysinfo/cli/options.h"
#include "sysinfo/cli/report.h"

namespace pelora::sysinfo::cli {
namespace {

TEST(CliOptions, AcceptsTheDocumentedFormsAndExplainsTheRest) {
    struct Accepted {
        std::vector<std::string> args;
        bool json;
        std::optional<std::int64_t> samples;
        std::int64_t interval;
    };
    // Without --samples the sample count stays empty and the interval is 1, and options may come
    // in any order.
    const Accepted accepted[] = {
        {{}, false, std::nullopt, 1},
        {{"--json"}, true, std::nullopt, 1},
        {{"--samples", "3", "--json"}, true, 3, 1},
        {{"--interval", "65535", "--samples", "1"}, false, 1, 65535},
    };
    for (const auto& c : accepted) {
        const auto parsed = parseOptions(c.args);
        ASSERT_TRUE(std::holds_alternative<Options>(parsed));
        const auto& o = std::get<Options>(parsed);
        EXPECT_EQ(o.json, c.json);
        EXPECT_EQ(o.samples, c.samples);
        EXPECT_EQ(o.intervalSeconds, c.interval);
    }
    // --help produces ShowUsage even after a valid option.
    EXPECT_TRUE(std::holds_alternative<ShowUsage>(parseOptions({"--json", "--help"})));

    // Messages are compared whole, so any change to parseOptions' wording has to be copied here.
    // The cases also show that --interval is refused without --samples.
    const std::pair<std::vector<std::string>, std::string> rejected[] = {
        {{"--samples"}, "--samples needs a value"},
        {{"--samples", "0"}, "--samples takes a whole number of at least 1, not \"0\""},
        {{"--samples", "3x"}, "--samples takes a whole number of at least 1, not \"3x\""},
        {{"--samples", "2", "--interval", "0"}, "--interval takes whole seconds from 1 to 65535, not \"0\""},
        {{"--samples", "2", "--interval", "65536"}, "--interval takes whole seconds from 1 to 65535, not \"65536\""},
        {{"--interval", "5"}, "--interval needs --samples"},
        {{"--jsn"}, "unknown argument \"--jsn\""},
    };
    for (const auto& [args, message] : rejected) {
        const auto parsed = parseOptions(args);
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << message;
        EXPECT_EQ(std::get<UsageError>(parsed).message, message);
    }
}

TEST(CliReport, JsonEscapesWhatJsonRequires) {
    EXPECT_EQ(jsonString("plain"), "\"plain\"");
    EXPECT_EQ(jsonString("a \"b\" \\ c\n\t\x01"), "\"a \\\"b\\\" \\\\ c\\n\\t\\u0001\"");
    // Non-ASCII UTF-8 text passes through unescaped.
    EXPECT_EQ(jsonString("Intel® Core™ 处理器"), "\"Intel® Core™ 处理器\"");
}

TEST(CliReport, PrintsTheRecordsByTheirFieldNames) {
    WmiWin32Properties record;
    record.biosSerialNumber = "SN\"1";
    record.physicalMemoryCapacity = "17179869184";
    record.logicDiskTotalSize = "0";
    const std::string json = inventoryJson(record);
    // Fields print with a two-space indent, and there is no comma after the last field.
    EXPECT_TRUE(json.starts_with("{\n  \"biosSerialNumber\": \"SN\\\"1\",\n")) << json;
    EXPECT_NE(json.find("  \"physicalMemoryCapacity\": \"17179869184\",\n"), std::string::npos);
    EXPECT_NE(json.find("  \"logicDiskTotalSize\": \"0\"\n}\n"), std::string::npos);

    const std::string text = inventoryText(record);
    // In text mode names are padded to one column, and an unset field prints as its bare name. The
    // memory byte count also gets a GB figure: 17179869184 / 2^30 = 16.
    EXPECT_TRUE(text.starts_with("biosSerialNumber            SN\"1\ncomputerSystemManufacturer\n")) << text;
    EXPECT_NE(text.find("\nphysicalMemoryCapacity      17179869184 (16GB)\n"), std::string::npos);
    EXPECT_NE(text.find("\nlogicDiskTotalSize          0\n"), std::string::npos);

    const WmiWin32PerfData sample{8000, 42, 250000, 12, 88, {{"0", 80}, {"_Total", 88}}};
    EXPECT_EQ(sampleJson(sample),
              "{\"memoryAvailableMBytes\": 8000, \"logicalDiskTotalPercentFreeSpace\": 42, "
              "\"logicalDiskTotalFreeMegabytes\": 250000, \"processorPercentProcessorTime\": 12, "
              "\"processorPercentIdleTime\": 88, \"processorPercentIdleTimeList\": "
              "[{\"name\": \"0\", \"value\": 80}, {\"name\": \"_Total\", \"value\": 88}]}\n");
    // In text mode the per-instance idle list appears as space-separated name=value pairs.
    EXPECT_NE(sampleText(sample).find("\nprocessorPercentIdleTimeList      0=80 _Total=88\n"), std::string::npos);
}

}  // namespace
}  // namespace pelora::sysinfo::cli
