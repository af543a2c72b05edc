#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/qt/qt_event_loop.h"
#include "platform/trust_store.h"

// The Qt suites need an application object for the event loop, the core loop
// over it (futures and providers), and the test CA in the process trust
// store, added the way start-up adds packaged certificates.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    pelora::core::QtEventLoop loop;
    pelora::core::setMainLoop(&loop);
    pelora::platform::loadPackagedCertificates();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
