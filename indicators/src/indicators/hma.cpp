// Hma: the Hull average, a weighted mean of length root of (2 * wma(half) - wma(n)).
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/hull_lengths.hpp"
#include "tarvex/indicators/wma_kernel.hpp"

namespace tarvex::indicators {

class Hma final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    WmaState half;
    WmaState full;
    WmaState root;
    HullLengths lengths;

    static std::expected<Hma, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        const HullLengths lengths = HullLengths::of(n);
        auto half = WmaState::create(lengths.half);
        if (!half) return std::unexpected(half.error());
        auto full = WmaState::create(lengths.n);
        if (!full) return std::unexpected(full.error());
        auto root = WmaState::create(lengths.root);
        if (!root) return std::unexpected(root.error());
        Hma hma;
        hma.half = std::move(*half);
        hma.full = std::move(*full);
        hma.root = std::move(*root);
        hma.lengths = lengths;
        return hma;
    }

    // Both outer means are stepped with every price; a raw value that is not finite is refused
    // by the root-length mean.
    std::optional<double> update(const IndicatorInput& input) override {
        const auto a = wma_update(half, input.price);
        const auto b = wma_update(full, input.price);
        if (!a || !b) return std::nullopt;
        return only_finite(wma_update(root, (*a + *a) - *b));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(lengths.warmup()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Hma)
