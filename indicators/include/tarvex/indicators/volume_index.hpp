#pragma once
// The negative and positive volume indices: an index from 1000 that follows the close's percent
// change only on candles whose volume moved the chosen way from the previous candle's.
#include <optional>

namespace tarvex::indicators {

struct VolumeIndexLine {
    std::optional<double> prev_close;
    std::optional<double> prev_volume;
    double index = 1000.0;  // a non-finite index stays

    // `counts(volume, previous volume)` says whether this candle moves the index.
    template <class Counts>
    double step(double close, double volume, Counts counts) {
        if (prev_close && prev_volume && *prev_close != 0.0 && counts(volume, *prev_volume))
            index = index + ((close - *prev_close) / *prev_close) * index;
        prev_close = close;
        prev_volume = volume;
        return index;
    }
};

}  // namespace tarvex::indicators
