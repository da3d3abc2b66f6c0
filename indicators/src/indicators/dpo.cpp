// Dpo: the detrended price oscillator, the price floor(n / 2) + 1 inputs back less the simple
// mean of the last n prices.
#include "kind.hpp"
#include "tarvex/indicators/equal_run.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

class Dpo final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    Ring<double> prices;  // the last c, with room for one more: the new price enters first
    uint64_t n = 0;
    uint64_t shift = 0;   // floor(n / 2) + 1
    uint64_t length = 0;  // c = max(n, floor(n / 2) + 2), the warm-up
    double sum = 0.0;     // of the newest n prices, formed anew every n pushes
    uint64_t pushes = 0;
    EqualRun run;  // equal prices in a row: n of them have that price as their mean

    static std::expected<Dpo, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        Dpo dpo;
        dpo.n = n;
        dpo.shift = n / 2 + 1;
        dpo.length = slots::dpo_buffer_length(n);
        dpo.prices = Ring<double>(dpo.length + 1);
        return dpo;
    }

    // The price `back` places before the newest.
    double before_newest(uint64_t back) const { return prices[prices.size() - 1 - back]; }

    std::optional<double> update(const IndicatorInput& input) override {
        const double x = input.price;
        if (!std::isfinite(x)) return std::nullopt;
        prices.push(x);
        run.push(x);
        sum = sum + x;
        ++pushes;
        if (prices.size() > n) sum = sum - before_newest(n);
        if (prices.size() > length) prices.pop();
        if (pushes == n) {
            sum = -0.0;
            for (uint64_t back = n; back-- > 0;) sum += before_newest(back);
            pushes = 0;
        }
        if (prices.size() < length) return std::nullopt;
        // The sum of n equal prices over n is often not that price, and the running sum keeps
        // residue from prices that have left: a flat spell would read as a small detrended move.
        const double mean = run.covers(n) ? run.value() : sum / static_cast<double>(n);
        return only_finite(before_newest(shift) - mean);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(length); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Dpo)
