#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace pelora::test {

// A D-Bus session bus of the test's own, with no activatable services: no
// key store, portal or anything else starts on it unless the test provides
// it. Stopped on destruction.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when the daemon did not start.
    const QString& address() const { return _address; }

private:
    QTemporaryDir _dir;
    QProcess _daemon;
    QString _address;
};

}  // namespace pelora::test
