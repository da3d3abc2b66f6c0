// UlcerIndex: the root mean square of the percentage falls of the price below the running maximum
// of the last n prices, over the last n such falls.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/window_sum.hpp"

namespace tarvex::indicators {

class UlcerIndex final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    struct Entry {
        uint64_t sequence;
        double value;
    };
    // The running maximum of the last n prices: sequence numbers rising, values falling, so the
    // front holds the maximum.
    Ring<Entry> max_queue;
    WindowSum squares;  // the last n squared falls, re-summed every n pushes
    uint64_t period = 0;
    uint64_t sequence = 0;  // the number of prices accepted

    static std::expected<UlcerIndex, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        UlcerIndex kind;
        kind.max_queue = Ring<Entry>(n);
        kind.squares = WindowSum(n, n);
        kind.period = n;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double x = input.price;
        if (!std::isfinite(x)) return std::nullopt;
        ++sequence;
        // The entry that has left the last n goes first, so the queue never holds more than n.
        while (!max_queue.empty() && max_queue.front().sequence + (period - 1) < sequence) max_queue.pop();
        while (!max_queue.empty() && max_queue.back().value <= x) max_queue.pop_back();
        max_queue.push(Entry{sequence, x});
        if (sequence < period) return std::nullopt;
        const double m = max_queue.front().value;
        const double dd = m == 0.0 ? 0.0 : ((x - m) * 100.0) / m;
        squares.push(dd * dd);
        if (!squares.full()) return std::nullopt;
        // A window without a fall reads exactly 0, whatever residue the running sum keeps.
        return only_finite(std::sqrt(squares.for_zero_test() / static_cast<double>(period)));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(2 * period - 1); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(UlcerIndex)
