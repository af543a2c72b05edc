/*
 * Starts a dbus-daemon from a configuration written into the object's own temporary directory,
 * with its socket in that directory, and keeps the address the daemon prints. Any failed step
 * returns early and leaves the address empty. The destructor stops the daemon if it is still
 * running.
 */
#include "private_bus.h"

#include <QFile>

namespace pelora::test {
namespace {

// The standard session configuration without <standard_session_servicedirs/>,
// so that nothing is started on demand.
constexpr char kConfig[] =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

}  // namespace

PrivateBus::PrivateBus() {
    // The %1 in the configuration becomes the temporary directory, so the bus socket is created
    // inside it.
    const QString configPath = _dir.filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly)) return;
    config.write(QString::fromLatin1(kConfig).arg(_dir.path()).toUtf8());
    config.close();

    _daemon.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                   QStringLiteral("--print-address")});
    if (!_daemon.waitForStarted()) return;
    // --print-address makes the daemon print its address as one line. The loop waits up to ten
    // seconds at a time until a whole line is there, and stops when no data arrives in time;
    // readLine may then return an empty address.
    while (!_daemon.canReadLine() && _daemon.waitForReadyRead(10000)) {
    }
    _address = QString::fromUtf8(_daemon.readLine()).trimmed();
}

// Asks the daemon to exit, and kills it if it has not finished within five seconds.
PrivateBus::~PrivateBus() {
    if (_daemon.state() == QProcess::NotRunning) return;
    _daemon.terminate();
    if (!_daemon.waitForFinished(5000)) _daemon.kill();
}

}  // namespace pelora::test
