// Ichimoku: the conversion and base lines, the two leading spans shifted forward and the lagging
// close. Each line is shown once enough candles exist for it.
#include <limits>

#include "kind.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

class Ichimoku final : public Indicator {
public:
    using Params = ParamList<Whole, Whole, Whole, Whole>;  // tenkan, kijun, senkou_b, displacement
    static constexpr std::array<std::string_view, 5> NAMES{"tenkan", "kijun", "senkou_a", "senkou_b", "chikou"};
    static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

    Ring<double> highs;
    Ring<double> lows;
    Ring<double> lead_a;  // raw leading spans, NaN where not yet defined
    Ring<double> lead_b;
    Ring<double> closes;
    uint64_t tenkan = 0, kijun = 0, senkou_b = 0, displacement = 0;
    // The present lines of the newest successful update, in output order.
    std::array<IndicatorOutput, 5> shown{};
    size_t shown_count = 0;

    static std::expected<Ichimoku, IndicatorError> create(uint64_t tenkan, uint64_t kijun, uint64_t senkou_b,
                                                          uint64_t displacement) {
        if (tenkan == 0 || kijun == 0 || senkou_b == 0 || displacement == 0)
            return std::unexpected(IndicatorError::zero_period());
        if (tenkan >= kijun || kijun >= senkou_b)
            return std::unexpected(
                IndicatorError::invalid_period("Ichimoku periods must satisfy tenkan < kijun < senkou_b"));
        Ichimoku ichimoku;
        ichimoku.highs = Ring<double>(senkou_b);
        ichimoku.lows = Ring<double>(senkou_b);
        ichimoku.lead_a = Ring<double>(displacement);
        ichimoku.lead_b = Ring<double>(displacement);
        ichimoku.closes = Ring<double>(displacement);
        ichimoku.tenkan = tenkan;
        ichimoku.kijun = kijun;
        ichimoku.senkou_b = senkou_b;
        ichimoku.displacement = displacement;
        return ichimoku;
    }

    // The channel midpoints of the newest tenkan, kijun and senkou_b candles, in one scan from
    // the newest back (the windows nest); absent where fewer candles are held.
    struct Channels {
        std::optional<double> tenkan, kijun, senkou_b;
    };
    Channels channels() const {
        Channels out;
        double high = -std::numeric_limits<double>::infinity();
        double low = std::numeric_limits<double>::infinity();
        const size_t n = highs.size();
        for (size_t back = 1; back <= n; ++back) {
            high = std::fmax(high, highs[n - back]);
            low = std::fmin(low, lows[n - back]);
            if (back == tenkan) out.tenkan = midpoint(low, high);
            if (back == kijun) out.kijun = midpoint(low, high);
        }
        if (n == senkou_b) out.senkou_b = midpoint(low, high);
        return out;
    }

    // The oldest of `window` once it holds its full length and that value is defined.
    static std::optional<double> shifted(const Ring<double>& window) {
        if (!window.full() || std::isnan(window.front())) return std::nullopt;
        return window.front();
    }

    std::optional<double> update(const IndicatorInput& input) override {
        shown_count = 0;
        if (!input.candle) return std::nullopt;
        highs.push_evicting(input.candle->high);
        lows.push_evicting(input.candle->low);
        const Channels c = channels();
        const double raw_a = c.tenkan && c.kijun ? midpoint(*c.tenkan, *c.kijun) : NaN;
        lead_a.push_evicting(raw_a);
        lead_b.push_evicting(c.senkou_b.value_or(NaN));
        closes.push_evicting(input.candle->close);
        std::optional<double> chikou;
        if (closes.full()) chikou = closes.front();

        const std::optional<double> lines[5] = {c.tenkan, c.kijun, shifted(lead_a), shifted(lead_b), chikou};
        for (size_t i = 0; i < 5; ++i) {
            if (!lines[i]) continue;
            if (!std::isfinite(*lines[i])) {
                shown_count = 0;
                return std::nullopt;
            }
            shown[shown_count++] = {NAMES[i], *lines[i]};
        }
        return c.tenkan;
    }
    IndicatorOutputs outputs() const override { return IndicatorOutputs(shown.data(), shown_count); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Ichimoku)
