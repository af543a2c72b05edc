#include "support/test_tls.h"

// The paths come from the build, which generates the files (see CMakeLists.txt).
namespace pelora::test {

std::string testCaPemPath() {
    return PELORA_TEST_TLS_DIR "/test_ca.pem";
}
std::string serverCertPemPath() {
    return PELORA_TEST_TLS_DIR "/server.pem";
}
std::string serverKeyPemPath() {
    return PELORA_TEST_TLS_DIR "/server.key";
}
std::string untrustedCaPemPath() {
    return PELORA_TEST_TLS_DIR "/untrusted_ca.pem";
}
std::string untrustedServerCertPemPath() {
    return PELORA_TEST_TLS_DIR "/untrusted_server.pem";
}
std::string untrustedServerKeyPemPath() {
    return PELORA_TEST_TLS_DIR "/untrusted_server.key";
}

}  // namespace pelora::test
