#pragma once
// The one error value of exchange connectivity: the transports, the WebSocket session, the shared
// venue helpers and every venue adapter return it, and the terminal shows its display text.
//
// The type is header-only on purpose: the transports in net/ build these values without linking
// the exchanges library. Every alternative owns its data (values cross from the WebSocket worker
// to the polling thread), except the two fixed-text kinds, which refer to constant texts.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "tarvex/net/duration.hpp"

namespace tarvex::net {
struct HttpResponse;
}

namespace tarvex::exchanges {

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
        std::optional<net::Duration> delay;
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
    static ExchangeError rate_limited(std::optional<net::Duration> delay = std::nullopt) { return RateLimited{delay}; }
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

namespace detail {
// The delay clause's number: one digit after the point, correctly rounded from the double's
// exact value with ties to even (what printf("%.1f") gives).
inline void append_one_decimal(std::string& out, double value) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 1);
    out.append(buf, r.ptr);
}
}  // namespace detail

inline void ExchangeError::fmt(std::string& sink) const {
    struct Writer {
        std::string& out;
        void operator()(const UnsupportedExchange& e) { out.append("unsupported exchange: ").append(e.venue); }
        void operator()(const InvalidSymbol& e) { out.append("invalid symbol: ").append(e.text); }
        void operator()(const InvalidCredentials& e) { out.append("invalid credentials: ").append(e.reason); }
        void operator()(const InvalidOrder& e) { out.append("invalid order: ").append(e.reason); }
        void operator()(const FilterViolation& e) { out.append("order violates exchange filter: ").append(e.text); }
        void operator()(const AuthenticationFailed& e) { out.append("authentication failed: ").append(e.text); }
        void operator()(const InsufficientBalance&) { out.append("insufficient balance"); }
        void operator()(const RateLimited& e) {
            out.append("rate limited");
            if (!e.delay) return;
            out.append(" (retry after ");
            detail::append_one_decimal(out, e.delay->as_secs_f64());
            out.append("s)");
        }
        void operator()(const OrderRejected& e) {
            out.append("order rejected by exchange (code ").append(e.code).append("): ").append(e.message);
        }
        void operator()(const Exchange& e) {
            out.append("exchange error (code ").append(e.code).append("): ").append(e.message);
        }
        void operator()(const NotFound& e) { out.append("not found: ").append(e.text); }
        void operator()(const Timeout&) { out.append("request timed out"); }
        void operator()(const NotConnected&) { out.append("not connected"); }
        void operator()(const Network& e) { out.append("network error: ").append(e.text); }
        void operator()(const Deserialization& e) { out.append("deserialization error: ").append(e.text); }
    };
    std::visit(Writer{sink}, value);
}

// Reshapes the failure to decode a REST reply body: a reply whose status is outside 200..299
// becomes `Exchange` with the status as code and the whole body as message; a 2xx reply keeps its
// `Deserialization` error, followed by an excerpt of the body (200 characters at most). Any other
// error passes unchanged.
ExchangeError annotate_decode_error(const net::HttpResponse& response, ExchangeError error);

}  // namespace tarvex::exchanges
