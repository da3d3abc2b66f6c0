/*
 * Renders an exchange error as one line of text. fmt visits the variant with a local Writer that
 * has one overload per kind of error, and appends to the caller's string without clearing what is
 * already there.
 */
#include "tarvex/model/exchange_error.hpp"

#include <charconv>

namespace tarvex::model {

namespace {

// The delay clause's number: one digit after the point, correctly rounded from the double's
// exact value with ties to even (what printf("%.1f") gives).
void append_one_decimal(std::string& out, double value) {
    // Large enough for any double in fixed form: the biggest has 309 digits before the point, and
    // a sign, the point and one decimal make 312. The conversion therefore cannot run out of room,
    // and its error code needs no check. A tie goes to the even digit, so 1.25 gives 1.2 and 0.75
    // gives 0.8.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 1);
    out.append(buf, r.ptr);
}

}  // namespace

void ExchangeError::fmt(std::string& sink) const {
    // There is no catch-all overload, so a new kind of error fails to compile until it is given a
    // text here.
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
            // Without a delay the text ends at "rate limited"; with one of 1.5 seconds it reads
            // "rate limited (retry after 1.5s)".
            if (!e.delay) return;
            out.append(" (retry after ");
            append_one_decimal(out, e.delay->as_secs_f64());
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

}  // namespace tarvex::model
