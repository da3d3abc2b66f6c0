/*
 * Builds a two-level P-256 chain in memory with OpenSSL and returns it as PEM: a self-signed
 * authority, and a server certificate signed with the authority's key. For both, make_cert fills
 * the fields, add_extension appends the extensions, and sign comes last because the signature
 * covers everything before it. A step that fails its check() throws, and the smart pointers free
 * the keys and certificates made so far. The authority's private key is not returned.
 */
#include "tarvex/net/testing/test_certificates.hpp"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>
#include <string_view>

namespace tarvex::net::testing {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
    void operator()(X509* cert) const { X509_free(cert); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificates: ") + what);
}

Key p256_key() {
    Key key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation");
    return key;
}

void add_extension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    // The context supplies issuer and subject for values such as hash and keyid, which OpenSSL
    // works out from the certificates instead of taking them literally.
    X509_EXTENSION* ext = X509V3_EXT_nconf_nid(nullptr, &ctx, nid, value.c_str());
    check(ext != nullptr, "extension");
    const int added = X509_add_ext(cert, ext, -1);
    // X509_add_ext stores a copy, so ext is freed here, before a failing check can throw.
    X509_EXTENSION_free(ext);
    check(added == 1, "adding an extension");
}

// An unsigned certificate for `subject_key` named `common_name`, issued by `issuer` (none makes
// it self-issued).
Cert make_cert(EVP_PKEY* subject_key, X509* issuer, const std::string& common_name, long serial) {
    Cert cert(X509_new());
    check(cert != nullptr, "allocation");
    // Versions are counted from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Validity starts an hour back, so a verifier whose clock runs slightly behind still accepts
    // the certificate, and ends 24 hours from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name.c_str()),
                               -1, -1, 0);
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    X509_set_pubkey(cert.get(), subject_key);
    return cert;
}

// X509_sign returns the size of the signature, and zero on failure.
void sign(X509* cert, EVP_PKEY* key) { check(X509_sign(cert, key, EVP_sha256()) > 0, "signing"); }

std::string pem_of(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // data points into memory owned by the BIO, so the text is copied before BIO_free.
    std::string pem(data, static_cast<size_t>(size));
    BIO_free(bio);
    return pem;
}

std::string pem_of(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<size_t>(size));
    BIO_free(bio);
    return pem;
}

}  // namespace

TestCertificates make_test_certificates(const std::vector<std::string>& dns_names,
                                        const std::vector<std::string>& ip_addresses) {
    Key ca_key = p256_key();
    Cert ca = make_cert(ca_key.get(), nullptr, "tarvex test authority", 1);
    add_extension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
    add_extension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    // This identifier must be in place before the server certificate is extended, since the keyid
    // value there is taken from it.
    add_extension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    sign(ca.get(), ca_key.get());

    Key server_key = p256_key();
    Cert server = make_cert(server_key.get(), ca.get(), "tarvex test server", 2);
    std::string names;
    const auto add_name = [&](std::string_view kind, const std::string& value) {
        // DNS names a and b give "DNS:a,DNS:b", the comma-separated form OpenSSL parses.
        if (!names.empty()) names.push_back(',');
        names.append(kind).append(value);
    };
    for (const auto& dns : dns_names) add_name("DNS:", dns);
    for (const auto& ip : ip_addresses) add_name("IP:", ip);
    add_extension(server.get(), ca.get(), NID_basic_constraints, "CA:FALSE");
    add_extension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
    add_extension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    add_extension(server.get(), ca.get(), NID_authority_key_identifier, "keyid");
    // With both lists empty there is nothing to encode, so the extension is left out.
    if (!names.empty()) add_extension(server.get(), ca.get(), NID_subject_alt_name, names);
    sign(server.get(), ca_key.get());

    return {pem_of(ca.get()), pem_of(server.get()), pem_of(server_key.get())};
}

}  // namespace tarvex::net::testing
