// HighLowIndex: the mean over n cross-sections of the share of new highs among new extremes.
#include "kind.hpp"
#include "tarvex/indicators/breadth_counts.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/sma_kernel.hpp"

namespace tarvex::indicators {

class HighLowIndex final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    SmaState mean;

    static std::expected<HighLowIndex, IndicatorError> create(uint64_t n) {
        auto mean = SmaState::create(n);
        if (!mean) return std::unexpected(mean.error());
        HighLowIndex kind;
        kind.mean = std::move(*mean);
        return kind;
    }

    // No new extreme anywhere reads 0 (not NaN) for that cross-section.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.cross_section) return std::nullopt;
        const BreadthCounts c = count_breadth(input.cross_section->rows);
        const double record_high_percent =
            static_cast<double>(c.new_highs) * 100.0 / guarded_count(c.new_highs + c.new_lows);
        return only_finite(sma_update(mean, record_high_percent));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(mean.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(HighLowIndex)
