#pragma once
// The one error value of exchange connectivity: the transports, the WebSocket session, the shared
// venue helpers and every venue adapter return it, and the terminal shows its display text.
//
// It lives in the model because the transports in net/ build these values as well as the venue
// code in exchanges/. Every alternative owns its data (values cross from the WebSocket worker to
// the polling thread), except the two fixed-text kinds, which refer to constant texts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "tarvex/model/duration.hpp"

namespace tarvex::model {

struct ExchangeError {
    // The venue name as the source factory compared it (lower-cased).
    struct UnsupportedExchange {
        std::string venue;
        friend bool operator==(const UnsupportedExchange&, const UnsupportedExchange&) = default;
    };
    // The whole market text that could not be read.
    struct InvalidSymbol {
        std::string text;
        friend bool operator==(const InvalidSymbol&, const InvalidSymbol&) = default;
    };
    // A text fixed in the code that raises it (static storage, never a run-time copy).
    struct InvalidCredentials {
        std::string_view reason;
        friend bool operator==(const InvalidCredentials&, const InvalidCredentials&) = default;
    };
    struct InvalidOrder {
        std::string_view reason;
        friend bool operator==(const InvalidOrder&, const InvalidOrder&) = default;
    };
    struct FilterViolation {
        std::string text;
        friend bool operator==(const FilterViolation&, const FilterViolation&) = default;
    };
    struct AuthenticationFailed {
        std::string text;
        friend bool operator==(const AuthenticationFailed&, const AuthenticationFailed&) = default;
    };
    struct InsufficientBalance {
        friend bool operator==(const InsufficientBalance&, const InsufficientBalance&) = default;
    };
    struct RateLimited {
        std::optional<Duration> delay;
        friend bool operator==(const RateLimited&, const RateLimited&) = default;
    };
    struct OrderRejected {
        std::string code;
        std::string message;
        friend bool operator==(const OrderRejected&, const OrderRejected&) = default;
    };
    // `code` is the venue's code as written, an HTTP status in decimal digits, or "unsupported".
    struct Exchange {
        std::string code;
        std::string message;
        friend bool operator==(const Exchange&, const Exchange&) = default;
    };
    struct NotFound {
        std::string text;
        friend bool operator==(const NotFound&, const NotFound&) = default;
    };
    struct Timeout {
        friend bool operator==(const Timeout&, const Timeout&) = default;
    };
    struct NotConnected {
        friend bool operator==(const NotConnected&, const NotConnected&) = default;
    };
    struct Network {
        std::string text;
        friend bool operator==(const Network&, const Network&) = default;
    };
    struct Deserialization {
        std::string text;
        friend bool operator==(const Deserialization&, const Deserialization&) = default;
    };

    // The index of an alternative is the error's tag (0 to 14); the order is fixed.
    using Value = std::variant<UnsupportedExchange, InvalidSymbol, InvalidCredentials, InvalidOrder, FilterViolation,
                               AuthenticationFailed, InsufficientBalance, RateLimited, OrderRejected, Exchange,
                               NotFound, Timeout, NotConnected, Network, Deserialization>;
    Value value;

    template <class Alternative>
        requires std::is_constructible_v<Value, Alternative&&>
    ExchangeError(Alternative&& alternative) : value(std::forward<Alternative>(alternative)) {}

    static ExchangeError unsupported_exchange(std::string venue) { return UnsupportedExchange{std::move(venue)}; }
    static ExchangeError invalid_symbol(std::string text) { return InvalidSymbol{std::move(text)}; }
    static ExchangeError invalid_credentials(std::string_view fixed) { return InvalidCredentials{fixed}; }
    static ExchangeError invalid_order(std::string_view fixed) { return InvalidOrder{fixed}; }
    static ExchangeError filter_violation(std::string text) { return FilterViolation{std::move(text)}; }
    static ExchangeError authentication_failed(std::string text) { return AuthenticationFailed{std::move(text)}; }
    static ExchangeError insufficient_balance() { return InsufficientBalance{}; }
    static ExchangeError rate_limited(std::optional<Duration> delay = std::nullopt) { return RateLimited{delay}; }
    static ExchangeError order_rejected(std::string code, std::string message) {
        return OrderRejected{std::move(code), std::move(message)};
    }
    static ExchangeError exchange(std::string code, std::string message) {
        return Exchange{std::move(code), std::move(message)};
    }
    static ExchangeError not_found(std::string text) { return NotFound{std::move(text)}; }
    static ExchangeError timeout() { return Timeout{}; }
    static ExchangeError not_connected() { return NotConnected{}; }
    static ExchangeError network(std::string text) { return Network{std::move(text)}; }
    static ExchangeError deserialization(std::string text) { return Deserialization{std::move(text)}; }

    uint8_t tag() const { return static_cast<uint8_t>(value.index()); }
    template <class Alternative>
    bool is() const { return std::holds_alternative<Alternative>(value); }
    template <class Alternative>
    const Alternative* get_if() const { return std::get_if<Alternative>(&value); }
    template <class Alternative>
    Alternative* get_if() { return std::get_if<Alternative>(&value); }

    // Only the retryable kinds: a GET that failed with one of these may be sent again.
    bool is_transient() const { return is<RateLimited>() || is<Timeout>() || is<Network>(); }

    // Appends the display text to `sink`.
    void fmt(std::string& sink) const;
    std::string to_string() const {
        std::string out;
        fmt(out);
        return out;
    }

    friend bool operator==(const ExchangeError&, const ExchangeError&) = default;
};

}  // namespace tarvex::model

