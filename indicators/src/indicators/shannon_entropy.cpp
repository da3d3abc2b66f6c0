// ShannonEntropy: the entropy in bits of a histogram of the last n prices over equal bins
// between their lowest and highest.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/window_extremes.hpp"
#include "tarvex/indicators/sorted_window.hpp"

#include <algorithm>
#include <vector>

namespace tarvex::indicators {

class ShannonEntropy final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // period, bins
    Ring<double> window;
    std::vector<uint64_t> histogram;  // one counter per bin, made once and zeroed per update

    // No MAX_PERIOD test on the window length.
    static std::expected<ShannonEntropy, IndicatorError> create(uint64_t n, uint64_t bins) {
        if (n == 0 || bins == 0) return std::unexpected(IndicatorError::zero_period());
        if (bins < 2) return std::unexpected(IndicatorError::invalid_period("Shannon entropy needs bins >= 2"));
        if (bins > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        ShannonEntropy kind;
        kind.window = Ring<double>(n);
        kind.histogram.assign(bins, 0);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        window.push_evicting(input.price);
        if (!window.full()) return std::nullopt;
        const double lo = lowest(window);
        const double hi = highest(window);
        if (hi <= lo) return 0.0;
        const size_t bins = histogram.size();
        const double width = (hi - lo) / static_cast<double>(bins);
        std::ranges::fill(histogram, 0);
        // The bin index truncates towards zero and saturates, so the highest value falls into
        // the last bin.
        window.for_each([&](double v) { ++histogram[std::min(bins - 1, saturating_index((v - lo) / width))]; });
        const double n = static_cast<double>(window.size());
        double sum = -0.0;
        for (const uint64_t count : histogram) {
            if (count == 0) continue;
            const double p = static_cast<double>(count) / n;
            sum += p * std::log2(p);
        }
        return only_finite(-sum);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(window.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(ShannonEntropy)
