#include <QCoreApplication>

#include <gtest/gtest.h>

#include "platform/trust_store.h"

// The Qt suites need an application object for the event loop, and the test
// CA in the process trust store, added the way start-up adds packaged certificates.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    pelora::platform::loadPackagedCertificates();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
