#pragma once
// The volume-shaped bars: a candle's body or range as the bar's first size, and its volume over
// the mean volume of the last n candles as the bar's width.
#include <array>
#include <cmath>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "tarvex/indicators/indicator.hpp"
#include "tarvex/indicators/slots.hpp"
#include "tarvex/indicators/sma_kernel.hpp"

namespace tarvex::indicators {

struct VolumeBar {
    SmaState mean_volume;
    std::array<IndicatorOutput, 2> reported{};
    bool has_reported = false;

    static std::expected<VolumeBar, IndicatorError> create(uint64_t n) {
        auto mean = SmaState::create(n);
        if (!mean) return std::unexpected(mean.error());
        return VolumeBar{std::move(*mean)};
    }

    // The first size, once the mean volume of n candles is known and both sizes are finite.
    std::optional<double> update(std::array<std::string_view, 2> names, double first, double volume) {
        has_reported = false;
        const auto mean = sma_update(mean_volume, volume);
        if (!mean) return std::nullopt;
        const double width = *mean > 0.0 ? volume / *mean : 0.0;
        if (!std::isfinite(first) || !std::isfinite(width)) return std::nullopt;
        reported = {IndicatorOutput{names[0], first}, IndicatorOutput{names[1], width}};
        has_reported = true;
        return first;
    }
    IndicatorOutputs outputs() const {
        if (!has_reported) return slots::no_outputs();
        return reported;
    }
    size_t warmup() const { return slots::window_warmup(mean_volume.n); }
};

}  // namespace tarvex::indicators
