// HurstExponent: the rescaled-range estimate of the Hurst exponent of the last n prices, the
// slope of ln(R/S) on ln(segment size) over 1, 2, ..., chunks segments.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"

#include <limits>
#include <span>
#include <vector>

namespace tarvex::indicators {

class HurstExponent final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // period, chunks
    // Every update walks the window once per chunk count, so the work grows with period * chunks;
    // this bound keeps one update to milliseconds on the thread that drives the terminal.
    static constexpr uint64_t MAX_WORK = 2'000'000;

    Ring<double> window;
    std::vector<double> scratch;  // the window oldest first; room for n kept between updates
    uint64_t chunks = 0;

    // No MAX_PERIOD test on the window: the work bound is tighter.
    static std::expected<HurstExponent, IndicatorError> create(uint64_t n, uint64_t chunks) {
        if (chunks < 2) return std::unexpected(IndicatorError::invalid_period("Hurst chunks must be >= 2"));
        if (chunks > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        if (n < 2 * chunks) return std::unexpected(IndicatorError::invalid_period("Hurst period must be >= 2 * chunks"));
        if (n > MAX_WORK / chunks)
            return std::unexpected(IndicatorError::invalid_period("Hurst period * chunks must be <= 2000000"));
        HurstExponent kind;
        kind.window = Ring<double>(n);
        kind.scratch.reserve(n);
        kind.chunks = chunks;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        window.push_evicting(input.price);
        if (!window.full()) return std::nullopt;
        scratch.clear();
        window.for_each([this](double v) { scratch.push_back(v); });
        const size_t n = scratch.size();
        double su = -0.0;
        double sw = -0.0;
        double suw = -0.0;
        double suu = -0.0;
        uint64_t points = 0;
        for (uint64_t c = 1; c <= chunks; ++c) {
            const size_t size = n / c;
            double rs_sum = -0.0;
            uint64_t contributions = 0;
            for (uint64_t s = 0; s < c; ++s) {
                const auto rs = rescaled_range(std::span(scratch).subspan(s * size, size));
                if (!rs) continue;
                rs_sum += *rs;
                ++contributions;
            }
            if (contributions == 0) continue;
            const double u = std::log(static_cast<double>(size));
            const double w = std::log(rs_sum / static_cast<double>(contributions));
            su += u;
            sw += w;
            suw += u * w;
            suu += u * u;
            ++points;
        }
        if (points < 2) return 0.5;
        const double p = static_cast<double>(points);
        const double h = (p * suw - sw * su) / (p * suu - su * su);
        if (h < 0.0) return 0.0;
        if (h > 1.0) return 1.0;
        return only_finite(h);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(window.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }

    // R / S of one segment, or nothing when its range or its spread is 0. A segment of equal
    // values takes that value as its mean, so it has neither.
    static std::optional<double> rescaled_range(std::span<const double> segment) {
        const double first = segment.front();
        bool flat = true;
        double sum = -0.0;
        for (const double y : segment) {
            sum += y;
            flat = flat && y == first;
        }
        const double size = static_cast<double>(segment.size());
        const double mean = flat ? first : sum / size;
        double z = -0.0;
        double highest = -std::numeric_limits<double>::infinity();
        double lowest = std::numeric_limits<double>::infinity();
        double squares = -0.0;
        for (const double y : segment) {
            const double d = y - mean;
            z += d;
            highest = z > highest ? z : highest;
            lowest = z < lowest ? z : lowest;
            squares += d * d;
        }
        const double range = highest - lowest;
        const double variance = squares / size;
        if (variance == 0.0 || range == 0.0) return std::nullopt;
        return range / std::sqrt(variance);
    }
};

}  // namespace tarvex::indicators

TARVEX_KIND(HurstExponent)
