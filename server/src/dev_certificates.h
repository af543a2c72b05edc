#pragma once

#include <filesystem>
#include <stdexcept>

namespace pelora::account_service {

class CertificateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where `init-dev` puts the development CA and the server certificate.
struct DevCertificateFiles {
    std::filesystem::path caCert;      // dev-ca.pem: what clients trust
    std::filesystem::path caKey;       // dev-ca-key.pem
    std::filesystem::path serverCert;  // server.pem: leaf, then the CA
    std::filesystem::path serverKey;   // server-key.pem

    static DevCertificateFiles in(const std::filesystem::path& dataDir);
    bool allExist() const;
};

// Creates a development CA and, signed by it, a server certificate for
// localhost, 127.0.0.1 and ::1 (P-256 keys, SHA-256). Private keys are
// written readable by their owner only.
void createDevCertificates(const DevCertificateFiles& files);

}  // namespace pelora::account_service
