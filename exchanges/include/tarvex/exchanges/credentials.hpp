#pragma once
// The API credentials of an adapter. Every text is a SecretString, so all four are wiped when the
// credentials are released, wherever they are held; none is ever shown in a text.
#include <expected>
#include <optional>
#include <string_view>

#include "tarvex/exchanges/exchange_error.hpp"
#include "tarvex/exchanges/secret_string.hpp"

namespace tarvex::exchanges {

struct Credentials {
    SecretString api_key;                   // the venue's key (Coinbase: the key name)
    SecretString api_secret;                // the signing secret (Coinbase does not use it)
    std::optional<SecretString> passphrase; // OKX, Bitget and KuCoin refuse to sign without it
    std::optional<SecretString> extra;      // Coinbase: the EC private key as PKCS #8 PEM text

    Credentials() = default;
    Credentials(SecretString key, SecretString secret, std::optional<SecretString> passphrase_text = std::nullopt,
                std::optional<SecretString> extra_text = std::nullopt)
        : api_key(std::move(key)),
          api_secret(std::move(secret)),
          passphrase(std::move(passphrase_text)),
          extra(std::move(extra_text)) {}
    Credentials(const Credentials&) = default;
    Credentials(Credentials&&) noexcept = default;
    Credentials& operator=(const Credentials&) = default;
    Credentials& operator=(Credentials&&) noexcept = default;
    // Wipes in field order: key, secret, then the optional texts, which are left absent.
    ~Credentials() {
        api_key.wipe();
        api_secret.wipe();
        passphrase.reset();
        extra.reset();
    }
};

// The refusal of a signed operation on an adapter that holds no credentials.
inline constexpr std::string_view credentials_required = "signed endpoint requires credentials";

// The credentials a signed operation may use, or `InvalidCredentials` when there are none.
inline std::expected<const Credentials*, model::ExchangeError> require_credentials(const std::optional<Credentials>& held) {
    if (!held) return std::unexpected(model::ExchangeError::invalid_credentials(credentials_required));
    return &*held;
}

// The passphrase of venues that sign with one, or `InvalidCredentials` with the venue's own text
// ("OKX requires a passphrase"), which must be a constant.
inline std::expected<const SecretString*, model::ExchangeError> require_passphrase(const Credentials& credentials,
                                                                            std::string_view missing_text) {
    if (!credentials.passphrase) return std::unexpected(model::ExchangeError::invalid_credentials(missing_text));
    return &*credentials.passphrase;
}

}  // namespace tarvex::exchanges
