#include "platform/registry_change_watcher.h"

namespace pelora::platform {
namespace {

struct WatchedKey {
    UniqueKey key;
    UniqueHandle changed;

    // Notifications are one-shot: arm again after every change.
    bool arm() const {
        return RegNotifyChangeKeyValue(key.get(), FALSE, REG_NOTIFY_CHANGE_LAST_SET, changed.get(),
                                       TRUE) == ERROR_SUCCESS;
    }
};

}  // namespace

RegistryChangeWatcher::RegistryChangeWatcher(HKEY root, std::vector<std::wstring> keys,
                                             std::function<void()> onChange)
    : _onChange(std::move(onChange)), _stop(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    _thread = std::thread([this, root, keys = std::move(keys)] { run(root, keys); });
}

RegistryChangeWatcher::~RegistryChangeWatcher() {
    SetEvent(_stop.get());
    _thread.join();
}

void RegistryChangeWatcher::run(HKEY root, const std::vector<std::wstring>& keys) {
    // A notification belongs to the thread that asked for it, so keys are
    // opened and armed here.
    std::vector<WatchedKey> watched;
    for (const auto& path : keys) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(root, path.c_str(), 0, KEY_NOTIFY | KEY_QUERY_VALUE, &key) !=
            ERROR_SUCCESS)
            continue;
        WatchedKey entry{UniqueKey(key),
                         UniqueHandle(CreateEventW(nullptr, FALSE, FALSE, nullptr))};
        if (entry.changed && entry.arm()) watched.push_back(std::move(entry));
    }
    _onChange();  // the first reading, after arming so that no change slips in between

    std::vector<HANDLE> handles{_stop.get()};
    for (const auto& entry : watched) handles.push_back(entry.changed.get());
    for (;;) {
        const DWORD signalled = WaitForMultipleObjects(static_cast<DWORD>(handles.size()),
                                                       handles.data(), FALSE, INFINITE);
        if (signalled <= WAIT_OBJECT_0 || signalled >= WAIT_OBJECT_0 + handles.size()) return;
        if (!watched[signalled - WAIT_OBJECT_0 - 1].arm()) return;
        _onChange();
    }
}

}  // namespace pelora::platform
