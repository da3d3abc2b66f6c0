#pragma once
// The return that the calendar profiles accumulate per slot.

namespace tarvex::indicators::profiles {

// The candle's return on the previous close; a previous close of 0 gives 0.
inline double candle_return(double previous_close, double close) {
    return previous_close == 0.0 ? 0.0 : close / previous_close - 1.0;
}

}  // namespace tarvex::indicators::profiles
