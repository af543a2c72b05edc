#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace pelora::account_service {

// Runs one operator command (serve, init-dev, add-warranty, add-user,
// list-users, set-status, revoke-sessions, reset-password) and returns the
// exit code: 0 done, 1 failed, 2 wrong command line.
int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace pelora::account_service
