// LeadLagCrossCorrelation: the shift, within max_lag inputs either way, at which the own market's
// prices correlate most strongly with the reference market's, and that correlation.
#include <vector>

#include "kind.hpp"
#include "tarvex/indicators/list_mean.hpp"
#include "tarvex/indicators/named_outputs.hpp"
#include "tarvex/indicators/pair_read.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

class LeadLagCrossCorrelation final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // window, max_lag
    NamedOutputs<2> fields{{"lag", "correlation"}};
    Ring<double> own_series;  // window + 2 * max_lag values each
    Ring<double> ref_series;
    uint64_t window = 0;
    uint64_t max_lag = 0;
    uint64_t length = 0;
    // Scratch of each update: the own window's deviations from its mean and both rings oldest first.
    std::vector<double> own_deviations;
    std::vector<double> own_values;
    std::vector<double> ref_values;
    std::string reference;

    static std::expected<LeadLagCrossCorrelation, IndicatorError> create(uint64_t window, uint64_t max_lag) {
        if (auto ok = check_min_window(window, 2, "lead-lag cross-correlation needs window >= 2"); !ok)
            return std::unexpected(ok.error());
        if (max_lag == 0)
            return std::unexpected(IndicatorError::invalid_period("lead-lag cross-correlation needs max_lag >= 1"));
        LeadLagCrossCorrelation kind;
        kind.window = window;
        kind.max_lag = max_lag;
        kind.length = window + 2 * max_lag;
        kind.own_series = Ring<double>(kind.length);
        kind.ref_series = Ring<double>(kind.length);
        kind.own_deviations.assign(window, 0.0);
        kind.own_values.assign(kind.length, 0.0);
        kind.ref_values.assign(kind.length, 0.0);
        return kind;
    }

    // Candidates are taken by growing shift, -k before +k, and only a strictly stronger one
    // replaces the best, so ties go to the smaller shift and to the reference leading.
    std::optional<double> update(const IndicatorInput& input) override {
        const auto pair = read_pair(input, reference, fields);
        if (!pair) return std::nullopt;
        own_series.push_evicting(pair->own);
        ref_series.push_evicting(pair->reference);
        if (!own_series.full()) {
            fields.clear();
            return std::nullopt;
        }
        copy_oldest_first(own_series, own_values);
        copy_oldest_first(ref_series, ref_values);
        const std::span<const double> own(own_values.data() + max_lag, window);
        const double own_mean = list_mean(own, -0.0);
        double own_squares = -0.0;
        for (size_t i = 0; i < window; ++i) {
            own_deviations[i] = own[i] - own_mean;
            own_squares += own_deviations[i] * own_deviations[i];
        }
        const double own_variance = clamp(own_squares / static_cast<double>(window));
        double best = correlation_at(max_lag, own_variance);
        int64_t lag = 0;
        for (uint64_t k = 1; k <= max_lag; ++k) {
            const double behind = correlation_at(max_lag - k, own_variance);
            if (std::fabs(behind) > std::fabs(best)) {
                best = behind;
                lag = -static_cast<int64_t>(k);
            }
            const double ahead = correlation_at(max_lag + k, own_variance);
            if (std::fabs(ahead) > std::fabs(best)) {
                best = ahead;
                lag = static_cast<int64_t>(k);
            }
        }
        if (!std::isfinite(best)) {
            fields.clear();
            return std::nullopt;
        }
        fields.publish({static_cast<double>(lag), best});
        return static_cast<double>(lag);
    }
    IndicatorOutputs outputs() const override { return fields.view(); }
    size_t warmup() const override { return static_cast<size_t>(length); }
    bool needs_reference() const override { return true; }
    bool needs_book() const override { return false; }

    // The correlation of the own window with the reference values at ring positions
    // shift .. shift + window - 1, from two passes: the mean, then the deviation sums.
    double correlation_at(uint64_t shift, double own_variance) const {
        const std::span<const double> ref(ref_values.data() + shift, window);
        const double ref_mean = list_mean(ref, -0.0);
        double ref_squares = -0.0;
        double products = -0.0;
        for (size_t i = 0; i < window; ++i) {
            const double d = ref[i] - ref_mean;
            ref_squares += d * d;
            products += own_deviations[i] * d;
        }
        const double n = static_cast<double>(window);
        return clamped_correlation(products / n, own_variance * clamp(ref_squares / n));
    }
    static double clamp(double v) { return v > 0.0 ? v : 0.0; }
    static void copy_oldest_first(const Ring<double>& ring, std::vector<double>& out) {
        size_t at = 0;
        ring.for_each([&](double v) { out[at++] = v; });
    }
};

}  // namespace tarvex::indicators

TARVEX_KIND(LeadLagCrossCorrelation)
