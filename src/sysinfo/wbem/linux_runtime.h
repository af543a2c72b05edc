#pragma once

// The Linux backend's runtime: the Co* calls with the bookkeeping COM does
// (per-thread initialisation, process-wide security set once) and the WMI
// objects answered from a machine tree. platformRuntime() is the one for "/".

#include <memory>

#include "sysinfo/wbem/linux_machine.h"
#include "sysinfo/wbem/wbem.h"

namespace pelora::sysinfo::wbem {

// A runtime reading `machine` (tests point it at a fixture tree and inject
// the file-system statistics).
std::unique_ptr<Runtime> makeLinuxRuntime(linux_backend::Machine machine);

}  // namespace pelora::sysinfo::wbem
