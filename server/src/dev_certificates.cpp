/*
 * Builds a development PKI with OpenSSL: a self-signed P-256 CA, and a localhost server
 * certificate signed by that CA. It then writes both keys and both certificate files. Each OpenSSL
 * object is held by a unique_ptr with its matching free call, so a failing step can throw
 * CertificateError through fail() without leaking. A certificate is made by newCertificate, given
 * its extensions by addExtension, and signed last, because the signature covers everything added
 * before it.
 */
#include "dev_certificates.h"

#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

namespace pelora::account_service {

namespace {

// Turns a free function given as a template argument into a unique_ptr deleter, so each pointer
// alias gets its own OpenSSL release call without storing a function pointer.
template <auto Free>
struct Deleter {
    template <typename T>
    void operator()(T* p) const {
        Free(p);
    }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509_free>>;
using ExtensionPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;
using BignumPtr = std::unique_ptr<BIGNUM, Deleter<BN_free>>;
using FilePtr = std::unique_ptr<FILE, Deleter<std::fclose>>;

[[noreturn]] void fail(const std::string& what) {
    // Takes the oldest queued OpenSSL error for the message, then clears the queue so stale
    // entries cannot show up in a later failure.
    const unsigned long code = ERR_get_error();
    char detail[256] = "no detail";
    if (code != 0) ERR_error_string_n(code, detail, sizeof detail);
    ERR_clear_error();
    throw CertificateError(what + ": " + detail);
}

KeyPtr newP256Key() {
    KeyPtr key(EVP_EC_gen("P-256"));
    if (!key) fail("generating a P-256 key");
    return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Both issuer and subject are passed so that "hash" can read the subject's public key and
    // "keyid:always" can read the issuer's subject key identifier.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    ExtensionPtr ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    // X509_add_ext stores its own copy, so the local extension is freed on return; position -1
    // appends.
    if (!ext || !X509_add_ext(cert, ext.get(), -1)) fail(std::string("adding extension ") + value);
}

CertPtr newCertificate(EVP_PKEY* key, const char* commonName, long validDays) {
    CertPtr cert(X509_new());
    if (!cert || !X509_set_version(cert.get(), 2)) fail("creating a certificate");
    // A random 127-bit serial, so that a re-created CA never reuses one.
    BignumPtr serial(BN_new());
    // 127 random bits keep the serial positive and well inside the 20-octet limit that X.509
    // places on serial numbers.
    if (!serial || !BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) ||
        !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get()))) {
        fail("choosing a serial number");
    }
    // notBefore lies one hour in the past, so a client whose clock runs a little behind still
    // accepts a new certificate; notAfter is validDays ahead, e.g. 825 days is 71,280,000 seconds.
    if (!X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60 * 60) ||
        !X509_gmtime_adj(X509_getm_notAfter(cert.get()), validDays * 24 * 60 * 60)) {
        fail("setting the validity");
    }
    X509_NAME* name = X509_get_subject_name(cert.get());
    if (!X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                                    reinterpret_cast<const unsigned char*>("Pelora development"),
                                    -1, -1, 0) ||
        !X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                    reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                                    0)) {
        fail("setting the subject");
    }
    if (!X509_set_pubkey(cert.get(), key)) fail("setting the public key");
    return cert;
}

void sign(X509* cert, X509* issuer, EVP_PKEY* issuerKey) {
    if (!X509_set_issuer_name(cert, X509_get_subject_name(issuer))) fail("setting the issuer");
    if (X509_sign(cert, issuerKey, EVP_sha256()) <= 0) fail("signing the certificate");
}

FilePtr openForWriting(const std::filesystem::path& path, mode_t mode) {
    // The mode given to open is reduced by the umask, but fchmod is not, so the file ends up with
    // exactly the requested bits.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) throw CertificateError("cannot write " + path.string());
    // A file that existed keeps its old mode through O_CREAT; set it anew.
    if (::fchmod(fd, mode) != 0) {
        ::close(fd);
        throw CertificateError("cannot set the mode of " + path.string());
    }
    // On success fdopen takes over the descriptor, and FilePtr's fclose then closes it; the
    // descriptor is closed by hand only when fdopen fails.
    FilePtr file(::fdopen(fd, "w"));
    if (!file) {
        ::close(fd);
        throw CertificateError("cannot write " + path.string());
    }
    return file;
}

void writeKey(const std::filesystem::path& path, EVP_PKEY* key) {
    // 0600 leaves a private key to its owner alone; certificates are written 0644.
    auto file = openForWriting(path, 0600);
    if (!PEM_write_PrivateKey(file.get(), key, nullptr, nullptr, 0, nullptr, nullptr)) {
        fail("writing " + path.string());
    }
}

void writeCertificates(const std::filesystem::path& path, std::initializer_list<X509*> certs) {
    auto file = openForWriting(path, 0644);
    for (X509* cert : certs) {
        if (!PEM_write_X509(file.get(), cert)) fail("writing " + path.string());
    }
}

}  // namespace

DevCertificateFiles DevCertificateFiles::in(const std::filesystem::path& dataDir) {
    return {dataDir / "dev-ca.pem", dataDir / "dev-ca-key.pem", dataDir / "server.pem",
            dataDir / "server-key.pem"};
}

bool DevCertificateFiles::allExist() const {
    return std::filesystem::exists(caCert) && std::filesystem::exists(caKey) &&
           std::filesystem::exists(serverCert) && std::filesystem::exists(serverKey);
}

void createDevCertificates(const DevCertificateFiles& files) {
    auto caKey = newP256Key();
    auto ca = newCertificate(caKey.get(), "Pelora Development CA", 10 * 365);
    // pathlen:0 lets this CA sign leaf certificates but no further CAs.
    addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    sign(ca.get(), ca.get(), caKey.get());

    auto serverKey = newP256Key();
    // 825 days is the longest lifetime that clients with strict leaf rules accept.
    auto server = newCertificate(serverKey.get(), "localhost", 825);
    addExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
    addExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    addExtension(server.get(), ca.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1");
    addExtension(server.get(), ca.get(), NID_subject_key_identifier, "hash");
    // keyid:always fails unless the CA carries a subject key identifier, which is why the CA
    // received one before signing.
    addExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
    sign(server.get(), ca.get(), caKey.get());

    // Missing parent folders are created first; a bare file name is left in the current directory.
    for (const auto& file : {files.caCert, files.caKey, files.serverCert, files.serverKey}) {
        if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    }
    // Files are written one at a time, so a failure partway leaves the earlier ones in place; a
    // rerun truncates and rewrites them all.
    writeKey(files.caKey, caKey.get());
    writeCertificates(files.caCert, {ca.get()});
    writeKey(files.serverKey, serverKey.get());
    // The leaf comes before the CA, so a server loading this file can present the whole chain.
    writeCertificates(files.serverCert, {server.get(), ca.get()});
}

}  // namespace pelora::account_service
