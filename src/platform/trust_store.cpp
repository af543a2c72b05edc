/*
 * Adds CA certificates to Qt's process-wide default TLS configuration. loadPackagedCertificates
 * reads the asset manifest, picks the keys under the certificate prefix and passes each file's
 * bytes to addTrusted. addDevelopmentCertificates does the same for one environment-named file.
 * addTrusted parses the bytes and merges them into a copy of the default configuration, then
 * writes that copy back, so successive calls accumulate.
 */
#include "platform/trust_store.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSslCertificate>
#include <QSslConfiguration>

#include "pelora/product_settings.h"
#include "platform/asset_manifest.h"

namespace pelora::platform {
namespace {

Q_LOGGING_CATEGORY(lcTrust, "pelora.trust")

QList<QSslCertificate> certificatesIn(const QByteArray& bytes) {
    // PEM is tried first; DER is tried only when no PEM certificate was found.
    QList<QSslCertificate> certificates = QSslCertificate::fromData(bytes, QSsl::Pem);
    if (certificates.isEmpty()) {
        certificates = QSslCertificate::fromData(bytes, QSsl::Der);
    }
    certificates.removeIf([](const QSslCertificate& c) { return c.isNull(); });
    return certificates;
}

bool addTrusted(const QByteArray& bytes) {
    const QList<QSslCertificate> certificates = certificatesIn(bytes);
    if (certificates.isEmpty()) {
        return false;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Where the system roots are loaded on demand the list starts empty, and
    // adding to it turns on-demand loading off: seed it with the system roots
    // so that adding our CAs does not drop the system's trust.
    if (configuration.caCertificates().isEmpty()) {
        configuration.setCaCertificates(QSslConfiguration::systemCaCertificates());
    }
    configuration.addCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(configuration);
    return true;
}

QByteArray readAll(const QString& path, bool* ok) {
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.readAll() : QByteArray();
}

}  // namespace

QStringList loadPackagedCertificates(const QString& assetRoot) {
    // This adds a separator when one is missing: ":/" stays as it is, and "/tmp/assets" becomes
    // "/tmp/assets/".
    const QString root = assetRoot.endsWith(u'/') ? assetRoot : assetRoot + u'/';
    bool ok = false;
    const QByteArray manifest = readAll(root + QLatin1String(kAssetManifestKey), &ok);
    // An unreadable manifest and one that cannot be parsed both end here with an empty list.
    const std::optional<QStringList> keys = ok ? assetManifestKeys(manifest) : std::nullopt;
    if (!keys) {
        return {};
    }
    QStringList added;
    for (const QString& key : *keys) {
        if (!key.startsWith(QLatin1String(kCertificateKeyPrefix))) {
            continue;
        }
        // `ok` is reused, and each read overwrites it.
        const QByteArray bytes = readAll(root + key, &ok);
        if (ok && addTrusted(bytes)) {
            added.append(key);
        } else {
            qCDebug(lcTrust) << "skipped certificate asset" << key;
        }
    }
    return added;
}

bool addTrustedCertificatesFromFile(const QString& path) {
    bool ok = false;
    const QByteArray bytes = readAll(path, &ok);
    return ok && addTrusted(bytes);
}

void loadDevelopmentCertificates() {
    // A build without development overrides returns before it looks at the environment.
    if constexpr (!product::kDevelopmentOverrides) {
        return;
    }
    const QString path = qEnvironmentVariable("PELORA_EXTRA_CA_FILE");
    if (path.isEmpty()) {
        return;
    }
    if (addTrustedCertificatesFromFile(path)) {
        qCInfo(lcTrust) << "trusting the development CA file" << path;
    } else {
        qCWarning(lcTrust) << "PELORA_EXTRA_CA_FILE holds no certificate:" << path;
    }
}

}  // namespace pelora::platform
