#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "password_hasher.h"

namespace pelora::account_service {

struct RateLimits {
    // Requests one client address may send to one rate-limited endpoint per window.
    int perClient = 30;
    // Requests naming one e-mail address that one endpoint accepts per window.
    int perAddress = 10;
    std::int64_t windowMs = 60'000;
};

// Everything `serve` can be told on its command line, with production defaults.
struct ServiceConfig {
    std::filesystem::path dataDir = "data";
    std::int64_t accessTokenLifetimeMs = 15 * 60 * 1000;
    std::int64_t refreshTokenLifetimeMs = std::int64_t{30} * 24 * 60 * 60 * 1000;
    std::int64_t resetTokenLifetimeMs = 60 * 60 * 1000;
    RateLimits rateLimits;
    Argon2Params argon2;
    std::size_t minPasswordLength = 8;
    std::string mailFrom = "Pelora Accounts <no-reply@accounts.pelora.localhost>";

    std::filesystem::path databaseFile() const { return dataDir / "accounts.sqlite"; }
    std::filesystem::path outboxDir() const { return dataDir / "outbox"; }
    std::filesystem::path appcastFile() const { return dataDir / "appcast.xml"; }
};

}  // namespace pelora::account_service
