// MedianAbsoluteDeviation: the median distance of the last n prices from their median, unscaled.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/sorted_window.hpp"

#include <vector>

namespace tarvex::indicators {

// Keeps the last n finite prices in a sorted window and answers nothing until it is full. Each
// update then works in two passes: the window's median is found first, and the distances from it
// are written to scratch, whose own median is the answer. The window is the only state that
// carries meaning from one update to the next.
class MedianAbsoluteDeviation final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    SortedWindow window;
    std::vector<double> scratch;  // the deviations, ascending; room for n kept between updates

    static std::expected<MedianAbsoluteDeviation, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        MedianAbsoluteDeviation kind;
        kind.window = SortedWindow(n);
        kind.scratch.reserve(n);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        // Rejected before the push, so a price that is not finite neither takes a slot nor evicts
        // one.
        if (!std::isfinite(input.price)) return std::nullopt;
        window.push(input.price);
        if (!window.is_full()) return std::nullopt;
        // Prices 1, 2, 4, 8, 9 have median 4 and deviations 0, 2, 3, 4, 5, so the answer is 3.
        median_abs_deviation(window.sorted(), window.median(), scratch);
        return only_finite(midpoint_median(scratch));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(window.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(MedianAbsoluteDeviation)
