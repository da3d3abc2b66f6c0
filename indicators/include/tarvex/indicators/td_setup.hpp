#pragma once
// The DeMark setup count: consecutive closes below (a buy setup) or above (a sell setup) the
// close a fixed number of candles earlier, capped at the setup length. TdSetup is this count;
// TdLines and TdRiskLevel draw their levels from it, and the countdown kinds run its step on
// their candle history.
#include <cstdint>
#include <expected>
#include <optional>
#include <utility>

#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

// Where a close stands against its reference close.
enum class SetupSide : uint8_t {
    None,  // equal, or either is NaN: both counts restart
    Buy,   // below
    Sell,  // above
};

struct SetupCounts {
    uint64_t buy = 0;
    uint64_t sell = 0;

    // Counts one close against its reference; a count stops growing at `length` while its
    // condition keeps holding, and the other count drops to 0.
    SetupSide count(double close, double reference, uint64_t length) {
        if (close < reference) {
            buy = buy < length ? buy + 1 : length;
            sell = 0;
            return SetupSide::Buy;
        }
        if (close > reference) {
            sell = sell < length ? sell + 1 : length;
            buy = 0;
            return SetupSide::Sell;
        }
        buy = 0;
        sell = 0;
        return SetupSide::None;
    }

    // A buy count as itself, a sell count negated (as a float, never as an unsigned number),
    // 0 when neither runs.
    double signed_count() const {
        if (buy > 0) return static_cast<double>(buy);
        if (sell > 0) return -static_cast<double>(sell);
        return 0.0;
    }
};

// The setup of TdSetup, TdLines and TdRiskLevel: the last lag + 1 closes and the two counts.
struct TdSetupCounter {
    Ring<double> closes;  // room for lag + 1
    uint64_t lag = 0;
    uint64_t length = 0;
    SetupCounts counts;

    // A zero lag or length is refused; there is no other bound (the parameter reader caps both).
    static std::expected<TdSetupCounter, IndicatorError> create(uint64_t lag, uint64_t length) {
        if (lag == 0 || length == 0) return std::unexpected(IndicatorError::zero_period());
        TdSetupCounter counter;
        counter.closes = Ring<double>(lag + 1);
        counter.lag = lag;
        counter.length = length;
        return counter;
    }

    // Keeps the close and counts it against the close `lag` candles before it; none while
    // fewer closes than that came before (the counts are then untouched).
    std::optional<SetupSide> push(double close) {
        if (closes.size() == lag + 1) closes.pop();
        if (closes.size() < lag) {
            closes.push(close);
            return std::nullopt;
        }
        const double reference = closes.front();
        closes.push(close);
        return counts.count(close, reference, length);
    }

    bool buy_completed() const { return counts.buy == length; }
    bool sell_completed() const { return counts.sell == length; }
};

// A kind built around a fresh setup counter, its member `setup`: TdSetup, TdLines and
// TdRiskLevel refuse and build alike.
template <class Kind>
std::expected<Kind, IndicatorError> with_setup_counter(uint64_t lag, uint64_t length) {
    auto setup = TdSetupCounter::create(lag, length);
    if (!setup) return std::unexpected(setup.error());
    Kind kind;
    kind.setup = std::move(*setup);
    return kind;
}

}  // namespace tarvex::indicators
