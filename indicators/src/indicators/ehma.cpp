// Ehma: the exponential Hull average, an exponential average of length root of
// (2 * ema(half) - ema(n)).
#include "kind.hpp"
#include "tarvex/indicators/ema_stage.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/hull_lengths.hpp"

namespace tarvex::indicators {

// Two exponential averages follow the price, and their combination feeds a third, whose output is
// the result. The third advances only when the first two both have a value, so its own warm-up
// starts after theirs.
class Ehma final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    HullLengths lengths;
    EmaStage half;
    EmaStage full;
    EmaStage root;

    static std::expected<Ehma, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        const HullLengths lengths = HullLengths::of(n);
        Ehma ehma;
        ehma.lengths = lengths;
        ehma.half = EmaStage::with_period(lengths.half);
        ehma.full = EmaStage::with_period(lengths.n);
        ehma.root = EmaStage::with_period(lengths.root);
        return ehma;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        // Both averages are stepped before either is tested, so they see the same prices even
        // while one is still warming up.
        const auto a = ema_update(half, input.price);
        const auto b = ema_update(full, input.price);
        if (!a || !b) return std::nullopt;
        // Doubling the faster average and taking off the slower offsets lag: averages of 104 and
        // 102 give 106.
        const double raw = (*a + *a) - *b;
        // Finite averages can still overflow when doubled. Stopping here keeps such a value out of
        // the root average, whose later results build on its earlier ones.
        if (!std::isfinite(raw)) return std::nullopt;
        return only_finite(ema_update(root, raw));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(lengths.warmup()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Ehma)
