#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32_handle.h"

namespace pelora::platform {

// Calls `onChange` on a thread of its own once at start, and again after
// each change of a value directly under one of the keys. Keys that do not
// exist at start are not watched. Destruction stops the thread and waits for
// it, so `onChange` never runs afterwards.
class RegistryChangeWatcher {
public:
    RegistryChangeWatcher(HKEY root, std::vector<std::wstring> keys,
                          std::function<void()> onChange);
    ~RegistryChangeWatcher();
    RegistryChangeWatcher(const RegistryChangeWatcher&) = delete;
    RegistryChangeWatcher& operator=(const RegistryChangeWatcher&) = delete;

private:
    void run(HKEY root, const std::vector<std::wstring>& keys);

    std::function<void()> _onChange;
    UniqueHandle _stop;
    std::thread _thread;
};

}  // namespace pelora::platform
