// DerivativeOscillator: the relative strength index smoothed by two exponential averages, less
// the simple mean of its last s smoothed values.
#include "kind.hpp"
#include "tarvex/indicators/ema_chain.hpp"
#include "tarvex/indicators/ema_stage.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/flat_means.hpp"
#include "tarvex/indicators/rsi_kernel.hpp"

namespace tarvex::indicators {

// Passes each price down a chain of four stages: relative strength, two exponential averages and a
// simple mean. A stage that has no value yet ends the step, so later stages see only real values
// and fill one after another. The result is the second average less the mean of its recent values.
class DerivativeOscillator final : public Indicator {
public:
    using Params = ParamList<Whole, Whole, Whole, Whole>;  // RSI period r, smoothings e1 and e2, signal s
    RsiState rsi;
    EmaStage first;
    EmaStage second;
    ExactSma signal;
    uint64_t warmup_count = 0;  // r + e1 + e2 + s - 2

    static std::expected<DerivativeOscillator, IndicatorError> create(uint64_t r, uint64_t e1, uint64_t e2,
                                                                      uint64_t s) {
        if (r == 0 || e1 == 0 || e2 == 0 || s == 0) return std::unexpected(IndicatorError::zero_period());
        auto rsi = RsiState::create(r);
        if (!rsi) return std::unexpected(rsi.error());
        // The smoothing lengths are checked here because with_period hands back a stage directly,
        // with no error to test.
        for (const uint64_t length : {e1, e2})
            if (auto ok = check_period(length); !ok) return std::unexpected(ok.error());
        auto signal = ExactSma::create(s);
        if (!signal) return std::unexpected(signal.error());
        DerivativeOscillator d;
        d.rsi = std::move(*rsi);
        d.first = EmaStage::with_period(e1);
        d.second = EmaStage::with_period(e2);
        d.signal = std::move(*signal);
        // The first index comes at price r + 1, and each later stage adds its length less one.
        // Lengths 14, 5, 3 and 9 become ready at prices 15, 19, 21 and 29.
        d.warmup_count = r + e1 + e2 + s - 2;
        return d;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const auto index = rsi_update(rsi, input.price);
        // A non-finite index is dropped before it can enter the averages.
        if (!index || !std::isfinite(*index)) return std::nullopt;
        double a = 0.0;
        if (!chain_step(first, *index, a)) return std::nullopt;
        const auto b = ema_update(second, a);
        if (!b) return std::nullopt;
        const auto c = exact_sma_update(signal, *b);
        if (!c) return std::nullopt;
        // The mean was updated with b first, so it includes the value it is subtracted from.
        return only_finite(*b - *c);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(warmup_count); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(DerivativeOscillator)
