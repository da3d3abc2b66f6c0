#pragma once
// A certificate authority and a server certificate made fresh when a test starts, so that TLS
// tests run against a server whose trust the test controls.
#include <string>
#include <vector>

namespace tarvex::net::testing {

struct TestCertificates {
    std::string ca_pem;           // the authority a client must trust
    std::string server_cert_pem;  // issued by that authority
    std::string server_key_pem;
};

// A new authority and a server certificate carrying the given DNS names and IP addresses in its
// subject alternative names. Throws std::runtime_error when OpenSSL cannot make them.
TestCertificates make_test_certificates(const std::vector<std::string>& dns_names,
                                        const std::vector<std::string>& ip_addresses);

}  // namespace tarvex::net::testing
