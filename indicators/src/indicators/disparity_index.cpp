// DisparityIndex: the distance of the price from its simple mean over n inputs, in percent of the
// mean (0 for a mean of 0).
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/flat_means.hpp"

namespace tarvex::indicators {

class DisparityIndex final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    ExactSma mean;

    static std::expected<DisparityIndex, IndicatorError> create(uint64_t n) {
        auto mean = ExactSma::create(n);
        if (!mean) return std::unexpected(mean.error());
        DisparityIndex d;
        d.mean = std::move(*mean);
        return d;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double x = input.price;
        const auto average = exact_sma_update(mean, x);
        if (!average) return std::nullopt;
        if (*average == 0.0) return 0.0;
        return only_finite(((x - *average) * 100.0) / *average);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(mean.sma.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(DisparityIndex)
