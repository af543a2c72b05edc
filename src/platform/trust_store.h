#pragma once

#include <QString>
#include <QStringList>

// The process-wide TLS trust: QSslConfiguration's default configuration, which
// every HTTPS connection of the app uses. Start-up adds the app's packaged
// certificates to it before the first request. Main thread only.
namespace pelora::platform {

// The packaged JSON object whose keys are the keys of all packaged assets.
inline constexpr char kAssetManifestKey[] = "AssetManifest.json";
// Every asset whose key begins with this (a file name or a folder) holds trusted certificates.
inline constexpr char kCertificateKeyPrefix[] = "assets/ca";

// Adds the certificates of every asset whose key begins with
// kCertificateKeyPrefix, in the manifest's order, to the default TLS
// configuration. `assetRoot` holds "AssetManifest.json" and the assets under
// their keys (the packaged resources by default). An asset that cannot be read
// or holds no certificate is skipped; a missing or malformed manifest adds
// nothing. Never throws. Returns the keys whose certificates were added.
QStringList loadPackagedCertificates(const QString& assetRoot = QStringLiteral(":/"));

// Adds the certificates (PEM, or one DER certificate) of the file at `path`
// to the default TLS configuration. False when it holds none.
bool addTrustedCertificatesFromFile(const QString& path);

// Development builds only: adds the CA file named by the environment variable
// PELORA_EXTRA_CA_FILE (the local account service's CA). Release builds
// ignore the variable. Logs what it did.
void loadDevelopmentCertificates();

}  // namespace pelora::platform
