#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "fakes/fake_secure_store.h"
#include "net/http_client.h"
#include "net/http_client_configuration.h"
#include "support/recording_server.h"

namespace pelora::test {

// A configured client (refresh and logging stages, the product's time-outs
// unless a test gives its own) against a recording HTTPS server, with an
// in-memory key store.
class ClientFixture : public ::testing::Test {
protected:
    void configure(const QString& baseUrl, std::optional<QString> version = QStringLiteral("1.2.3"),
                   net::Timeouts timeouts = {net::kDefaultTimeout, net::kDefaultTimeout,
                                             net::kDefaultTimeout}) {
        net::configureHttpClient(client, {.baseUrl = baseUrl,
                                          .version = std::move(version),
                                          .secureStore = store,
                                          .timeouts = timeouts});
    }

    // A new server, key store and client, for table rows that need a clean start.
    // The client goes first: its open connections would hold up the server's stop.
    void reset() {
        client = std::make_shared<net::HttpClient>();
        server = std::make_unique<RecordingServer>();
        store = std::make_shared<FakeSecureStore>();
    }

    std::unique_ptr<RecordingServer> server = std::make_unique<RecordingServer>();
    std::shared_ptr<FakeSecureStore> store = std::make_shared<FakeSecureStore>();
    std::shared_ptr<net::HttpClient> client = std::make_shared<net::HttpClient>();
};

}  // namespace pelora::test
