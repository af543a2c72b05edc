#pragma once

#include <string>

// Certificates and keys generated with openssl when the tests are built, so no
// key material lives in the repository. Two unrelated chains:
//  - the test CA, which signs a server certificate for localhost, 127.0.0.1
//    and ::1 (the CA is also packaged in the test assets, see
//    pelora_test_assets), and
//  - an "untrusted" CA that nothing packages or trusts, which signs its own
//    localhost server certificate, for tests of a rejected peer.
namespace pelora::test {

// The test CA certificate (PEM).
std::string testCaPemPath();
// Server certificate (PEM, leaf only) for localhost/127.0.0.1/::1 signed by the test CA, and its
// key.
std::string serverCertPemPath();
std::string serverKeyPemPath();

// The unrelated, self-signed CA certificate (PEM).
std::string untrustedCaPemPath();
// Server certificate (PEM) for localhost/127.0.0.1/::1 signed by the untrusted CA, and its key.
std::string untrustedServerCertPemPath();
std::string untrustedServerKeyPemPath();

}  // namespace pelora::test
