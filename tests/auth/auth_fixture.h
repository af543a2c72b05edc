#pragma once

#include <QCoreApplication>
#include <QTest>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "auth/auth_state_channel.h"
#include "auth/orvo_user_platform.h"
#include "core/qt/qt_event_loop.h"
#include "fakes/fake_secure_store.h"
#include "fakes/wait_for.h"
#include "net/http_client.h"
#include "net/http_client_configuration.h"
#include "support/recording_server.h"

namespace pelora::test {

// Sign-in states as a listener of the process-wide channel sees them.
struct AuthEvents {
    std::vector<QString> seen;  // the uid of a user, "none", or "error"
    core::Subscription subscription;

    void listen() {
        subscription = auth::authStateChannel().listen(
            {[this](const core::ValueWrapper<std::shared_ptr<auth::OrvoUserPlatform>>& event) {
                 if (!event.value || !*event.value)
                     seen.push_back(QStringLiteral("none"));
                 else
                     seen.push_back((*event.value)->values().value(QStringLiteral("uid")).toString());
             },
             [this](std::exception_ptr) { seen.push_back(QStringLiteral("error")); }});
    }
};

// A scripted account service over real HTTPS, the one configured client with
// its refresh and logging stages, and an in-memory key store.
class AuthFixture : public ::testing::Test {
protected:
    AuthFixture() {
        core::setMainLoop(&loop);
        store = std::make_shared<FakeSecureStore>();
    }
    ~AuthFixture() override {
        core::setMainLoop(nullptr);
    }

    void startService() {
        service.start();
        client = std::make_shared<net::HttpClient>();
        net::configureHttpClient(client, {service.baseUrl(), QStringLiteral("1.0.0"), store});
    }

    // Runs the event loop until `done` holds (at most a few seconds).
    template <typename F>
    bool runUntil(F done, int timeoutMs = 5000) {
        return QTest::qWaitFor(done, timeoutMs);
    }

    core::QtEventLoop loop;
    RecordingServer service;
    std::shared_ptr<net::HttpClient> client;
    std::shared_ptr<FakeSecureStore> store;
};

}  // namespace pelora::test
