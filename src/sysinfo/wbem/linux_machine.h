#pragma once

// Where the Linux backend reads the machine from: a root directory ("/" for
// the real machine, a fixture tree in tests) and the file-system statistics
// call, the one thing that cannot come from the tree.

#include <string>
#include <string_view>

#include "sysinfo/wbem/mounts.h"

namespace pelora::sysinfo::wbem::linux_backend {

struct Machine {
    std::string root = "/";
    StatFs statFs = statFsOfMachine;

    // "/proc/stat" under the root.
    std::string path(std::string_view absolute) const {
        if (root.empty() || root == "/") return std::string(absolute);
        std::string out = root;
        if (out.back() == '/') out.pop_back();
        return out.append(absolute);
    }
};

}  // namespace pelora::sysinfo::wbem::linux_backend
