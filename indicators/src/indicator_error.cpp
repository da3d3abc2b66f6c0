/*
 * Turns an indicator error into text. One visitor maps each kind of error to a fixed part and a
 * payload, and the payload accessor and both display forms read that single mapping, so they
 * cannot disagree. The check for multipliers also lives here and reports its refusal as such an
 * error.
 */
#include "tarvex/indicators/indicator_error.hpp"

#include <cmath>

namespace tarvex::indicators {
namespace {

// Both parts are views, so no text is copied until they are appended. The payload stays empty for
// errors whose message is fixed.
struct Parts {
    std::string_view fixed;
    std::string_view payload;
};

Parts parts(const IndicatorError::Variant& v) {
    using E = IndicatorError;
    // There is no catch-all overload, so a new error alternative needs its own text here before
    // std::visit compiles.
    struct Visitor {
        Parts operator()(const E::ZeroPeriod&) const { return {"period must be greater than zero", {}}; }
        Parts operator()(const E::InvalidPeriod& e) const { return {"invalid period: ", e.text}; }
        Parts operator()(const E::NonFiniteInput&) const {
            return {"input value must be finite (got NaN or infinity)", {}};
        }
        Parts operator()(const E::InvalidCandle& e) const { return {"invalid candle: ", e.text}; }
        Parts operator()(const E::InvalidTick& e) const { return {"invalid tick: ", e.text}; }
        Parts operator()(const E::NonPositiveMultiplier&) const {
            return {"multiplier must be greater than zero", {}};
        }
        Parts operator()(const E::InvalidOrderBook& e) const { return {"invalid order book: ", e.text}; }
        Parts operator()(const E::InvalidTrade& e) const { return {"invalid trade: ", e.text}; }
        Parts operator()(const E::InvalidDerivativesTick& e) const {
            return {"invalid derivatives tick: ", e.text};
        }
        Parts operator()(const E::InvalidCrossSection& e) const { return {"invalid cross-section: ", e.text}; }
        Parts operator()(const E::InvalidParameter& e) const { return {"invalid parameter: ", e.text}; }
    };
    return std::visit(Visitor{}, v);
}

}  // namespace

std::string_view IndicatorError::payload() const { return parts(value_).payload; }

// Appends without clearing `out`, which lets kind_error write its prefix first.
void IndicatorError::append_display(std::string& out) const {
    const Parts p = parts(value_);
    out += p.fixed;
    out += p.payload;
}

std::string IndicatorError::display() const {
    std::string out;
    append_display(out);
    return out;
}

std::expected<void, IndicatorError> check_multiplier(double value) {
    // The negated test also refuses NaN.
    if (!(std::isfinite(value) && value > 0.0)) return std::unexpected(IndicatorError::non_positive_multiplier());
    return {};
}

}  // namespace tarvex::indicators
