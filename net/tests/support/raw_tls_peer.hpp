/*
 * Loads the certificate and key into an OpenSSL server context, makes the peer's socket
 * non-blocking, and runs the handshake, reads and writes through one retry loop. The loop waits
 * with the peer's own wait_for, so TLS steps give up on a server stop as plain ones do. A script
 * calls handshake first and goes on only if it returns true, because a failed setup is reported
 * only there.
 */
#pragma once
// TLS over a raw test peer's connection, server side, with a certificate of the test's own
// authority: a script can accept a client's handshake and then write and read through TLS, and
// misbehave above it as freely as a plain script does.
#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <optional>
#include <string>
#include <string_view>

#include "support/raw_tcp_server.hpp"
#include "tarvex/net/testing/test_certificates.hpp"

namespace tarvex::net::testing {

class RawTlsPeer {
public:
    RawTlsPeer(RawPeer& peer, const TestCertificates& certificates) : peer_(peer) {
        context_ = SSL_CTX_new(TLS_server_method());
        if (context_ == nullptr) return;
        const auto memory = [](const std::string& pem) {
            return BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
        };
        BIO* cert_bio = memory(certificates.server_cert_pem);
        BIO* key_bio = memory(certificates.server_key_pem);
        X509* cert = PEM_read_bio_X509(cert_bio, nullptr, nullptr, nullptr);
        EVP_PKEY* key = PEM_read_bio_PrivateKey(key_bio, nullptr, nullptr, nullptr);
        const bool loaded = cert != nullptr && key != nullptr && SSL_CTX_use_certificate(context_, cert) == 1 &&
                            SSL_CTX_use_PrivateKey(context_, key) == 1;
        // The context keeps its own references, so these are released whether or not loading
        // worked; the free functions accept null.
        X509_free(cert);
        EVP_PKEY_free(key);
        BIO_free(cert_bio);
        BIO_free(key_bio);
        if (!loaded) return;
        ::fcntl(peer.fd(), F_SETFL, ::fcntl(peer.fd(), F_GETFL) | O_NONBLOCK);
        ssl_ = SSL_new(context_);
        if (ssl_ != nullptr) SSL_set_fd(ssl_, peer.fd());
    }
    // SSL_free sends no close_notify and leaves the descriptor open; the server closes it once the
    // script returns.
    ~RawTlsPeer() {
        if (ssl_ != nullptr) SSL_free(ssl_);
        if (context_ != nullptr) SSL_CTX_free(context_);
        ERR_clear_error();
    }
    RawTlsPeer(const RawTlsPeer&) = delete;
    RawTlsPeer& operator=(const RawTlsPeer&) = delete;

    bool handshake() {
        return ssl_ != nullptr && retry([&] { return SSL_accept(ssl_); }) > 0;
    }

    std::optional<std::string> read_until(std::string_view marker) {
        std::string got;
        char chunk[4096];
        // Searches all bytes so far, so a marker split over two TLS records is still found.
        while (got.find(marker) == std::string::npos) {
            const int n = retry([&] { return SSL_read(ssl_, chunk, sizeof chunk); });
            if (n <= 0) return std::nullopt;
            got.append(chunk, static_cast<size_t>(n));
        }
        return got;
    }

    bool write(std::string_view bytes) {
        while (!bytes.empty()) {
            // A repeated call passes the same bytes, as OpenSSL requires after an unfinished
            // write.
            const int n = retry([&] { return SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())); });
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }

private:
    // Repeats a TLS call while it waits for the socket; the call's result otherwise.
    template <class Call>
    int retry(Call call) {
        // Either direction can be wanted by any call: SSL_read may need to write first. When
        // wait_for fails, the failed result is returned, which callers treat as the end.
        for (;;) {
            const int result = call();
            if (result > 0) return result;
            const int error = SSL_get_error(ssl_, result);
            if (error == SSL_ERROR_WANT_READ && peer_.wait_for(POLLIN)) continue;
            if (error == SSL_ERROR_WANT_WRITE && peer_.wait_for(POLLOUT)) continue;
            return result;
        }
    }

    RawPeer& peer_;
    SSL_CTX* context_ = nullptr;
    SSL* ssl_ = nullptr;
};

}  // namespace tarvex::net::testing
