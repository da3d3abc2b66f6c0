#pragma once
// The one error type of the indicator library. It is raised only while something is built
// (an indicator, a profile, a bar builder or a candle); updates never fail.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

namespace tarvex::indicators {

// The largest window length any constructor accepts where it tests a bound.
inline constexpr uint64_t MAX_PERIOD = 16'777'216;

class IndicatorError {
public:
    // Variants in declaration order; the index is the variant number. Payloads are static texts.
    struct ZeroPeriod {};
    struct InvalidPeriod { std::string_view text; };
    struct NonFiniteInput {};
    struct InvalidCandle { std::string_view text; };
    struct InvalidTick { std::string_view text; };
    struct NonPositiveMultiplier {};
    struct InvalidOrderBook { std::string_view text; };
    struct InvalidTrade { std::string_view text; };
    struct InvalidDerivativesTick { std::string_view text; };
    struct InvalidCrossSection { std::string_view text; };
    struct InvalidParameter { std::string_view text; };
    using Variant = std::variant<ZeroPeriod, InvalidPeriod, NonFiniteInput, InvalidCandle, InvalidTick,
                                 NonPositiveMultiplier, InvalidOrderBook, InvalidTrade,
                                 InvalidDerivativesTick, InvalidCrossSection, InvalidParameter>;

    constexpr IndicatorError(Variant v) : value_(v) {}
    static constexpr IndicatorError zero_period() { return IndicatorError(ZeroPeriod{}); }
    static constexpr IndicatorError invalid_period(std::string_view text) { return IndicatorError(InvalidPeriod{text}); }
    static constexpr IndicatorError non_positive_multiplier() { return IndicatorError(NonPositiveMultiplier{}); }
    static constexpr IndicatorError invalid_parameter(std::string_view text) { return IndicatorError(InvalidParameter{text}); }

    constexpr const Variant& value() const { return value_; }
    constexpr size_t index() const { return value_.index(); }
    // The payload text; empty for the three variants without one.
    std::string_view payload() const;

    // The display text: the variant's fixed text, then the payload where it has one.
    void append_display(std::string& out) const;
    std::string display() const;

    friend bool operator==(const IndicatorError& a, const IndicatorError& b) {
        return a.index() == b.index() && a.payload() == b.payload();
    }

private:
    Variant value_;
};

// The payload of InvalidPeriod for a window length above MAX_PERIOD.
inline constexpr std::string_view MAX_PERIOD_TEXT =
    "period exceeds the maximum supported window length (see MAX_PERIOD)";

// The period rule that most kinds apply to each window length: 0 is ZeroPeriod, a length above
// MAX_PERIOD is InvalidPeriod with MAX_PERIOD_TEXT.
constexpr std::expected<void, IndicatorError> check_period(uint64_t n) {
    if (n == 0) return std::unexpected(IndicatorError::zero_period());
    if (n > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
    return {};
}

// A real parameter that must be finite and above zero (band widths, acceleration factors,
// trailing-stop sizes): 0, -0, negatives, infinities and NaN are refused.
std::expected<void, IndicatorError> check_multiplier(double value);

}  // namespace tarvex::indicators
