// DoubleBollinger: two pairs of Bollinger bands around one mean, at an inner and an outer
// multiple of the population deviation.
#include "kind.hpp"
#include "tarvex/indicators/bollinger_core.hpp"
#include "tarvex/indicators/finite_levels.hpp"

namespace tarvex::indicators {

class DoubleBollinger final : public Indicator {
public:
    using Params = ParamList<Whole, Real, Real>;  // period, k_inner, k_outer
    NamedOutputs<5> latest{{"upper_outer", "upper_inner", "middle", "lower_inner", "lower_outer"}};
    double k_inner = 0.0;
    double k_outer = 0.0;
    BollingerCore core;  // its bands are the outer ones

    // The multipliers and their order are tested before the period.
    static std::expected<DoubleBollinger, IndicatorError> create(uint64_t n, double k_inner, double k_outer) {
        if (auto ok = check_multiplier(k_inner); !ok) return std::unexpected(ok.error());
        if (auto ok = check_multiplier(k_outer); !ok) return std::unexpected(ok.error());
        if (k_outer <= k_inner)
            return std::unexpected(IndicatorError::invalid_period("double bollinger requires k_outer > k_inner"));
        auto core = BollingerCore::create(n, k_outer);
        if (!core) return std::unexpected(core.error());
        DoubleBollinger kind;
        kind.k_inner = k_inner;
        kind.k_outer = k_outer;
        kind.core = std::move(*core);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        latest.clear();
        const auto outer = bollinger_update(core, input.price);
        if (!outer) return std::nullopt;
        const double wi = outer->stddev * k_inner;
        return publish_if_finite(
            latest, {outer->upper, outer->middle + wi, outer->middle, outer->middle - wi, outer->lower});
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    size_t warmup() const override { return slots::window_warmup(core.moments.period()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(DoubleBollinger)
