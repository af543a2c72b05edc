#pragma once

#include "core/future.h"
#include "core/provider.h"
#include "platform/package_info.h"

namespace pelora::platform {

// The package information, read once per process. Its value arrives on the
// main loop after the first read, like any future's: those who watch it see
// it loading first.
inline const auto packageInfoProvider = core::FutureProvider<PackageInfo>(
    "packageInfoProvider",
    [](core::Ref&) { return core::Future<PackageInfo>::ready(packageInfo()); });

}  // namespace pelora::platform
