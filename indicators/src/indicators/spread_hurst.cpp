// SpreadHurst: the Hurst exponent of the price spread own - ref over the last n spreads, half the
// slope of the log mean squared tau-step change against log tau for tau up to n / 4.
#include <algorithm>
#include <array>
#include <vector>

#include "kind.hpp"
#include "tarvex/indicators/list_mean.hpp"
#include "tarvex/indicators/pair_read.hpp"
#include "tarvex/indicators/spread_window.hpp"

namespace tarvex::indicators {

class SpreadHurst final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    SpreadWindow spreads;
    std::vector<double> log_lags;  // scratch, reused
    std::vector<double> log_variances;
    uint64_t period = 0;
    uint64_t max_lag = 0;  // period / 4
    std::string reference;

    static std::expected<SpreadHurst, IndicatorError> create(uint64_t period) {
        if (auto ok = check_min_window(period, 8, "spread Hurst needs period >= 8"); !ok)
            return std::unexpected(ok.error());
        SpreadHurst kind;
        kind.spreads = SpreadWindow(period);
        kind.period = period;
        kind.max_lag = period / 4;
        kind.log_lags.reserve(kind.max_lag);
        kind.log_variances.reserve(kind.max_lag);
        return kind;
    }

    // Lags whose changes are all 0 give no point; with fewer than two points the spread shows no
    // evidence either way and reads 0.5. The exponent is held to [0, 1].
    std::optional<double> update(const IndicatorInput& input) override {
        const auto window = spreads.push(input, reference);
        if (!window) return std::nullopt;
        const std::span<const double> levels = *window;
        log_lags.clear();
        log_variances.clear();
        for (uint64_t tau = 1; tau <= max_lag; tau += LANES) {
            const uint64_t lanes = std::min<uint64_t>(LANES, max_lag - tau + 1);
            std::array<double, LANES> sums{};
            squared_changes(levels, tau, lanes, sums);
            for (uint64_t lane = 0; lane < lanes; ++lane) {
                const double v = sums[lane] / static_cast<double>(period - (tau + lane));
                if (v > 0.0) {
                    log_lags.push_back(std::log(static_cast<double>(tau + lane)));
                    log_variances.push_back(std::log(v));
                }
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

    // Lags are summed four at a time, each lag's sum on its own from 0.0 in order of i, so that
    // the four chains of additions overlap.
    static constexpr uint64_t LANES = 4;

    // For the lags tau .. tau + lanes - 1: the sums of (levels[i + lag] - levels[i])^2.
    static void squared_changes(std::span<const double> levels, uint64_t tau, uint64_t lanes,
                                std::array<double, LANES>& sums) {
        const size_t n = levels.size();
        // Every lane of the block reaches i = 0 .. common - 1; the shorter lags then run on alone.
        const size_t common = n - (tau + lanes - 1);
        size_t i = 0;
        if (lanes == LANES) {
            double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
            for (; i < common; ++i) {
                const double base = levels[i];
                const double c0 = levels[i + tau] - base;
                const double c1 = levels[i + tau + 1] - base;
                const double c2 = levels[i + tau + 2] - base;
                const double c3 = levels[i + tau + 3] - base;
                s0 += c0 * c0;
                s1 += c1 * c1;
                s2 += c2 * c2;
                s3 += c3 * c3;
            }
            sums = {s0, s1, s2, s3};
        }
        for (uint64_t lane = 0; lane < lanes; ++lane) {
            const uint64_t lag = tau + lane;
            for (size_t j = i; j + lag < n; ++j) {
                const double change = levels[j + lag] - levels[j];
                sums[lane] += change * change;
            }
        }
    }
};

}  // namespace tarvex::indicators

TARVEX_KIND(SpreadHurst)
