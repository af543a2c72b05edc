/*
 * Checks that the provider container hands out one client instance. The bare instance and the
 * configured one are the same object. It is first configured without a version and configured
 * again once the package information arrives, keeping its headers and its two interceptors. The
 * test also checks the environment override of the account service URL and its removal.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/provider_container.h"
#include "net/account_service_url.h"
#include "net/providers.h"
#include "pelora/product_settings.h"
#include "platform/package_info.h"

using namespace pelora;

namespace {

TEST(HttpClientProvidersTest, OneInstanceConfiguredAgainWhenThePackageInformationArrives) {
    // Set before the container reads any provider.
    qputenv("PELORA_ACCOUNT_SERVICE_URL", "https://localhost:9");
    core::ProviderContainer container;
    const auto bare = container.read(net::dioInstanceProvider);
    // The watch keeps a subscription to dioProvider open for the whole test.
    const auto subscription = container.watch(net::dioProvider, [](const auto&) {});
    const auto client = container.read(net::dioProvider);
    ASSERT_EQ(client, bare);
    EXPECT_TRUE(client->options().headers.value("App-Info")->startsWith("Pelora / "));
    // The base URL override is checked only in builds that enable development overrides.
    if constexpr (product::kDevelopmentOverrides) {
        EXPECT_EQ(client->options().baseUrl, "https://localhost:9");
    }
    // Set before the reconfiguration, to show that the header survives it.
    client->options().headers.set("authorization", "signed-in");

    const QString versioned =
        "Pelora " + QString::fromStdString(platform::packageInfo().version) + " / ";
    // Runs the event loop for at most 100 turns until the versioned header appears; if it never
    // does, the check below fails instead of hanging.
    for (int turn = 0;
         turn < 100 && !client->options().headers.value("App-Info")->startsWith(versioned); ++turn)
        QCoreApplication::processEvents();

    EXPECT_EQ(container.read(net::dioProvider), bare);
    EXPECT_TRUE(client->options().headers.value("App-Info")->startsWith(versioned));
    EXPECT_EQ(client->options().headers.value("authorization"), "signed-in");
    EXPECT_EQ(client->interceptors().size(), 2u);
    // Once the variable is removed, the URL falls back to the product constant.
    qunsetenv("PELORA_ACCOUNT_SERVICE_URL");
    EXPECT_EQ(net::accountServiceBaseUrl(), product::kAccountServiceBaseUrl);
}

}  // namespace
