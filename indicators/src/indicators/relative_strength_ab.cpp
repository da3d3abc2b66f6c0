// RelativeStrengthAB: the ratio of the own market's price to the reference market's, with the
// mean of the last ma_period ratios and Wilder's relative strength of the ratio over rsi_period.
#include <algorithm>

#include "kind.hpp"
#include "tarvex/indicators/finite_levels.hpp"
#include "tarvex/indicators/pair_read.hpp"
#include "tarvex/indicators/rsi_kernel.hpp"
#include "tarvex/indicators/sma_kernel.hpp"

namespace tarvex::indicators {

class RelativeStrengthAB final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // ma_period, rsi_period
    RsiState rsi;
    SmaState mean;
    NamedOutputs<3> fields{{"ratio", "ratio_ma", "ratio_rsi"}};
    std::string reference;

    static std::expected<RelativeStrengthAB, IndicatorError> create(uint64_t ma_period, uint64_t rsi_period) {
        auto mean = SmaState::create(ma_period);
        if (!mean) return std::unexpected(mean.error());
        auto rsi = RsiState::create(rsi_period);
        if (!rsi) return std::unexpected(rsi.error());
        RelativeStrengthAB kind;
        kind.rsi = std::move(*rsi);
        kind.mean = std::move(*mean);
        return kind;
    }

    // Both averages take every usable ratio, whether or not the other answers yet; a negative
    // reference price is usable, a zero one is not.
    std::optional<double> update(const IndicatorInput& input) override {
        const auto pair = read_pair(input, reference, fields);
        if (!pair) return std::nullopt;
        if (pair->reference == 0.0) {
            fields.clear();
            return std::nullopt;
        }
        const double ratio = pair->own / pair->reference;
        const auto ratio_ma = sma_update(mean, ratio);
        const auto ratio_rsi = rsi_update(rsi, ratio);
        if (!ratio_ma || !ratio_rsi) {
            fields.clear();
            return std::nullopt;
        }
        return publish_if_finite(fields, {ratio, *ratio_ma, *ratio_rsi});
    }
    IndicatorOutputs outputs() const override { return fields.view(); }
    size_t warmup() const override { return static_cast<size_t>(std::max(rsi.n + 1, mean.n)); }
    bool needs_reference() const override { return true; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(RelativeStrengthAB)
