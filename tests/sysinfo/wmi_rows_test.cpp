/*
 * Tests the row tables that drive the inventory and performance queries: the reducers that fold
 * the values of all instances into one text, row equality, hashing and text form, and the records
 * built from the results. WmiInventoryResult maps each row to its reduced text, and
 * WmiWin32Properties::fromResult reads its fields from that map by row. WmiWin32PerfData is
 * checked for copyWith and its text form.
 */
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "sysinfo/inventory_rows.h"
#include "sysinfo/perf_rows.h"
#include "sysinfo/wmi_win32_perf_data.h"
#include "sysinfo/wmi_win32_properties.h"

namespace pelora::sysinfo {
namespace {

// An empty first element is paired with each text, so only the texts vary between the cases.
std::vector<WmiInventoryProperty::Pair> values(std::vector<std::string> texts) {
    std::vector<WmiInventoryProperty::Pair> pairs;
    for (auto& t : texts) pairs.emplace_back("", std::move(t));
    return pairs;
}

TEST(InventoryReducers, ReduceInstanceValuesAsTheRowsNeed) {
    struct Case {
        const WmiInventoryProperty::Group* group;
        std::vector<std::string> values;
        std::string expected;
    };
    // sumOrEmpty and sumOrZero differ only on no instances, giving "" or "0". Surrounding
    // whitespace is trimmed, so 500107862016 + 1000204886016 = 1500312748032. In the mixed case,
    // 12 + 0 ("n/a") + 0 ("") + 0 ("1.5") - 2 + 3 = 13, and an overflowing value also counts as 0,
    // which leaves 7.
    const Case cases[] = {
        // Two 8 GiB modules make 16 GiB.
        {&reducers::sumOrEmpty, {"8589934592", "8589934592"}, "17179869184"},
        {&reducers::sumOrEmpty, {}, ""},
        {&reducers::sumOrZero, {}, "0"},
        {&reducers::sumOrZero, {" 500107862016\n", "1000204886016"}, "1500312748032"},
        // A value that does not parse counts as 0; signs are read.
        {&reducers::sumOrZero, {"12", "n/a", "", "1.5", "-2", "+3"}, "13"},
        {&reducers::sumOrZero, {"99999999999999999999", "7"}, "7"},
        {&reducers::first, {}, ""},
        {&reducers::first, {"Intel(R) Wi-Fi 6 AX201", "Realtek PCIe GbE"}, "Intel(R) Wi-Fi 6 AX201"},
        {&reducers::bluetoothPick, {}, ""},
        {&reducers::bluetoothPick,
         {"Realtek PCIe GbE", "Bluetooth Device (Personal Area Network)", "Other Bluetooth"},
         "Bluetooth Device (Personal Area Network)"},
        // Case-sensitive: capitals only do not match.
        {&reducers::bluetoothPick, {"Realtek PCIe GbE", "BLUETOOTH RADIO"}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.group->reduce(values(c.values)), c.expected) << c.group->name;
    }
}

TEST(WmiObjectProperty, EqualityHashAndTextForm) {
    const auto& rows = wmiObjectProperties();
    // Emplacing every row and still having 13 entries shows no two rows compare equal. The only
    // difference between rows[12] and the row built here is the reducer, so the reducer takes part
    // in equality.
    ASSERT_EQ(rows.size(), 13u);
    // Rows are map keys: the two network adapter rows differ by condition
    // and reducer, and a copy finds the same entry.
    WmiInventoryResult result;
    for (const auto& row : rows) result.emplace(row, row.property);
    EXPECT_EQ(result.size(), 13u);
    const WmiInventoryProperty copy = rows[10];
    EXPECT_EQ(copy, rows[10]);
    EXPECT_EQ(copy.hash(), rows[10].hash());
    EXPECT_NE(rows[10], rows[11]);
    EXPECT_NE(WmiInventoryProperty("Win32_LogicalDisk", "Size", "DriveType=3", &reducers::sumOrEmpty),
              rows[12]);

    // A missing condition or group prints as null.
    EXPECT_EQ(rows[0].toString(),
              "WmiObjectProperty{clazz: Win32_Bios, property: SerialNumber, query: null, group: null}");
    EXPECT_EQ(rows[12].toString(),
              "WmiObjectProperty{clazz: Win32_LogicalDisk, property: Size, query: DriveType=3, group: "
              "sumOrZero}");

    const auto& perfRows = wmiPerfObjectProperties();
    ASSERT_EQ(perfRows.size(), 6u);
    // The added fields take no part in equality.
    WmiPerfObjectProperty asPath = perfRows[0];
    asPath.refreshType = WmiPerfRefreshType::PATH;
    asPath.keyProperty = "Name";
    EXPECT_EQ(asPath, perfRows[0]);
    EXPECT_EQ(asPath.hash(), perfRows[0].hash());
    EXPECT_EQ(perfRows[5].toString(),
              "WmiPerfObjectProperty{refreshType: WmiPerfRefreshType.ENUM, keyProperty:Name} "
              "extended:WmiObjectProperty{clazz: Win32_PerfFormattedData_PerfOS_Processor, property: "
              "PercentIdleTime, query: null, group: toNamedCounters}");
    EXPECT_EQ(toString(WmiPerfRefreshType::PATH), "WmiPerfRefreshType.PATH");
}

TEST(WmiWin32Properties, TakesFieldsFromRowsAndWritesTextForm) {
    const auto& rows = wmiObjectProperties();
    WmiInventoryResult result;
    // Rows 0, 8 and 12 fill the BIOS serial, the processor name and the disk size. Every row
    // absent from the map leaves its field as an empty string.
    result.emplace(rows[0], "SN123");
    result.emplace(rows[8], "Intel(R) Core(TM) i7");
    result.emplace(rows[12], "0");
    const auto record = WmiWin32Properties::fromResult(result);
    EXPECT_EQ(record.biosSerialNumber, "SN123");
    EXPECT_EQ(record.processorName, "Intel(R) Core(TM) i7");
    EXPECT_EQ(record.logicDiskTotalSize, "0");
    EXPECT_EQ(record.computerSystemManufacturer, "");
    EXPECT_EQ(record.toString(),
              "WmiWin32Properties{biosSerialNumber: SN123, computerSystemManufacturer: , "
              "computerSystemModel: , computerSystemProductUUID: , operatingSystemCaption: , "
              "operatingSystemBuildNumber: , operatingSystemVersion: , videoControllerName: , "
              "processorName: Intel(R) Core(TM) i7, physicalMemoryCapacity: , networkAdapterName: , "
              "bluetoothAdapterName: , logicDiskTotalSize: 0}");
}

TEST(WmiWin32PerfData, CopyWithReplacesOnlyGivenFields) {
    // The aggregate order is memory, disk percent free, disk free MB, processor time, idle time,
    // then the per-instance idle list.
    const WmiWin32PerfData first{1024, 40, 2000, 12, 88, {{"0", 80}, {"_Total", 88}}};
    // Only the fields named in the designated initialisers are replaced; an empty argument returns
    // a record equal to the original. The text form leaves out the per-instance list.
    const auto next = first.copyWith({.memoryAvailableMBytes = 900, .processorPercentIdleTimeList = NamedCounters{}});
    EXPECT_EQ(next.memoryAvailableMBytes, 900);
    EXPECT_TRUE(next.processorPercentIdleTimeList.empty());
    EXPECT_EQ(next.logicalDiskTotalPercentFreeSpace, 40);
    EXPECT_EQ(next.processorPercentProcessorTime, 12);
    EXPECT_EQ(first.copyWith({}), first);
    EXPECT_EQ(first.toString(),
              "WmiWin32PerfData{memoryAvailableMBytes: 1024, logicalDiskTotalPercentFreeSpace: 40, "
              "logicalDiskTotalFreeMegabytes: 2000, processorPercentProcessorTime: 12, "
              "processorPercentIdleTime: 88}");
}

}  // namespace
}  // namespace pelora::sysinfo
