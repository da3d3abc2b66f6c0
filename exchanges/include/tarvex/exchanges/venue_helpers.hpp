#pragma once
// Everything the venue adapters share: market checks, symbols, decimals, depth levels, digests
// and encodings. None of these keeps state, performs input or output, or takes a lock.
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/depth_levels.hpp"
#include "tarvex/exchanges/digests.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/market_checks.hpp"
#include "tarvex/exchanges/symbols.hpp"
