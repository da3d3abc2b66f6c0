// SpreadHurst: the Hurst exponent of the price spread own - ref over the last n spreads, half the
// slope of the log mean squared tau-step change against log tau for tau up to n / 4.
#include <vector>

#include "kind.hpp"
#include "tarvex/indicators/list_mean.hpp"
#include "tarvex/indicators/pair_read.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

class SpreadHurst final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    Ring<double> spreads;
    std::vector<double> levels;  // scratch, reused
    std::vector<double> log_lags;
    std::vector<double> log_variances;
    uint64_t period = 0;
    uint64_t max_lag = 0;  // period / 4
    std::string reference;

    static std::expected<SpreadHurst, IndicatorError> create(uint64_t period) {
        if (auto ok = check_min_window(period, 8, "spread Hurst needs period >= 8"); !ok)
            return std::unexpected(ok.error());
        SpreadHurst kind;
        kind.spreads = Ring<double>(period);
        kind.levels.assign(period, 0.0);
        kind.period = period;
        kind.max_lag = period / 4;
        kind.log_lags.reserve(kind.max_lag);
        kind.log_variances.reserve(kind.max_lag);
        return kind;
    }

    // Lags whose changes are all 0 give no point; with fewer than two points the spread shows no
    // evidence either way and reads 0.5. The exponent is held to [0, 1].
    std::optional<double> update(const IndicatorInput& input) override {
        const auto pair = read_pair(input, reference);
        if (!pair) return std::nullopt;
        spreads.push_evicting(pair->own - pair->reference);
        if (!spreads.full()) return std::nullopt;
        size_t at = 0;
        spreads.for_each([&](double v) { levels[at++] = v; });
        log_lags.clear();
        log_variances.clear();
        for (uint64_t tau = 1; tau <= max_lag; ++tau) {
            double sum = 0.0;
            for (size_t i = 0; i + tau < period; ++i) {
                const double change = levels[i + tau] - levels[i];
                sum += change * change;
            }
            const double v = sum / static_cast<double>(period - tau);
            if (v > 0.0) {
                log_lags.push_back(std::log(static_cast<double>(tau)));
                log_variances.push_back(std::log(v));
            }
        }
        if (log_lags.size() < 2) return 0.5;
        const double mx = list_mean(log_lags, -0.0);
        const double my = list_mean(log_variances, -0.0);
        double sxy = -0.0;
        double sxx = -0.0;
        for (size_t i = 0; i < log_lags.size(); ++i) {
            const double dx = log_lags[i] - mx;
            sxy += dx * (log_variances[i] - my);
            sxx += dx * dx;
        }
        const double h = sxy / sxx * 0.5;
        if (!(h >= 0.0)) return 0.0;
        return h > 1.0 ? 1.0 : h;
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(period); }
    bool needs_reference() const override { return true; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(SpreadHurst)
