// pelora-sysinfo as users run it, on this machine's own WMI backend (the
// Linux files, or Windows COM under Wine): shapes and exit codes, not values.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "sysinfo/wmi_win32_properties.h"

namespace {

// exitCode is -1 when the program could not be started or did not exit normally.
struct ProgramRun {
    int exitCode;
    std::string out;
};

// Runs the program with `args`; stderr goes to stdout so that messages can be checked.
ProgramRun run(const std::string& args) {
    // PELORA_SYSINFO_PROGRAM comes from the build. 2>&1 folds stderr into the captured text, so
    // usage and error messages can be searched.
    const std::string command = std::string(PELORA_SYSINFO_PROGRAM) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {-1, {}};
    std::string out;
    char buffer[4096];
    // Reads in 4 KiB chunks until fread returns 0 at the end of the output.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = pclose(pipe);
#ifdef _WIN32
    return {status, out};
#else
    // On POSIX, pclose returns a wait status, decoded with WIFEXITED and WEXITSTATUS; a program
    // ended by a signal gives -1. On Windows the status is used as it is.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
#endif
}

TEST(PeloraSysinfo, PrintsTheThirteenFactsAsJson) {
    const ProgramRun result = run("--json");
    ASSERT_EQ(result.exitCode, 0) << result.out;
    // One "name": "text" line per field, in the record's order.
    std::istringstream lines(result.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "{");
    // Matches one line: two spaces, a quoted name of word characters, and a quoted value that may
    // contain backslash escapes. Then come an optional comma and an optional \r for Windows line
    // ends. Group 1 is the name, 2 the value and 3 the comma.
    const std::regex entry(R"re(  "(\w+)": "((?:[^"\\]|\\.)*)"(,?)\r?)re");
    std::map<std::string, std::string> values;
    for (const auto& [name, member] : pelora::sysinfo::WmiWin32Properties::fields) {
        std::getline(lines, line);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, entry)) << line;
        EXPECT_EQ(m[1].str(), name);
        // Every field ends with a comma except the last one, logicDiskTotalSize.
        EXPECT_EQ(m[3].str(), name == "logicDiskTotalSize" ? "" : ",");
        values[m[1]] = m[2];
    }
    std::getline(lines, line);
    EXPECT_TRUE(line == "}" || line == "}\r") << line;

    // Digits with no leading zero, so both "0" and "" fail the check.
    const std::regex positiveDecimal("[1-9][0-9]*");
    EXPECT_TRUE(std::regex_match(values["physicalMemoryCapacity"], positiveDecimal));
    EXPECT_TRUE(std::regex_match(values["logicDiskTotalSize"], positiveDecimal));
#ifndef _WIN32
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string modelName;
    for (std::string l; std::getline(cpuinfo, l);) {
        // Takes the first "model name" line. The value starts two characters after the colon,
        // which skips ": ".
        if (l.rfind("model name", 0) == 0) {
            modelName = l.substr(l.find(':') + 2);
            break;
        }
    }
    EXPECT_EQ(values["processorName"], modelName);
#endif
}

TEST(PeloraSysinfo, RejectsBadArgumentsWithExitCode2) {
    // Four malformed command lines must each end with exit code 2 and print the usage text; --help
    // exits 0.
    for (const char* args : {"--samples", "--samples 0", "--interval 5", "--frobnicate"}) {
        const ProgramRun result = run(args);
        EXPECT_EQ(result.exitCode, 2) << args;
        EXPECT_NE(result.out.find("Usage: pelora-sysinfo"), std::string::npos) << args;
    }
    EXPECT_EQ(run("--help").exitCode, 0);
}

TEST(PeloraSysinfo, SamplesTheMonitorOrReportsWhyItCannot) {
    const ProgramRun result = run("--samples 2 --interval 1 --json");
#ifdef _WIN32
    // Wine does not register the high-performance refresher.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.out.find("cannot start the performance monitor: COM error 0x80040154"), std::string::npos)
        << result.out;
#else
    ASSERT_EQ(result.exitCode, 0) << result.out;
    std::istringstream lines(result.out);
    int samples = 0;
    for (std::string line; std::getline(lines, line); ++samples) {
        // Each output line is one sample as JSON, starting with the memory counter and holding a
        // "_Total" processor entry. With --samples 2, two lines are expected.
        EXPECT_TRUE(line.starts_with("{\"memoryAvailableMBytes\": ")) << line;
        EXPECT_NE(line.find("{\"name\": \"_Total\", \"value\": "), std::string::npos) << line;
    }
    EXPECT_EQ(samples, 2);
#endif
}

}  // namespace
