// BreadthThrust: the exponential average of the advancing share of moving markets.
#include "kind.hpp"
#include "tarvex/indicators/breadth_counts.hpp"
#include "tarvex/indicators/ema_stage.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class BreadthThrust final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    EmaStage stage;

    static std::expected<BreadthThrust, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        BreadthThrust kind;
        kind.stage = EmaStage::with_period(n);
        return kind;
    }

    // The average is the Ema stage, seeded with the mean of the first n ratios; its step is one
    // fused multiply-add, fma(alpha, r, (1 - alpha) * ema), so it rounds as Ema does.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.cross_section) return std::nullopt;
        const BreadthCounts c = count_breadth(input.cross_section->rows);
        return only_finite(ema_update(stage, count_ratio(c.advancing, c.advancing + c.declining)));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(stage.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(BreadthThrust)
