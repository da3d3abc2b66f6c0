#pragma once
// The one record that every indicator, bar builder and profile reads. The feeding code builds
// it per input and lends it read-only; no consumer keeps any part of it past its call. Every
// part but `price` may be absent, and a kind reads only the parts it needs. The book, the
// cross-section and the references are views of buffers that the feeding code reuses, so that
// building a record allocates nothing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "tarvex/model/candle.hpp"
#include "tarvex/model/side.hpp"

namespace tarvex::indicators {

// The aggressor of a trade: Buy when the buyer initiated it.
using model::Side;

// The market's derivatives snapshot. When present: funding_rate finite; mark, index and futures
// prices finite and above zero; every other number finite and not negative.
struct DerivativesTick {
    double funding_rate = 0.0;
    double mark_price = 0.0;
    double index_price = 0.0;
    double futures_price = 0.0;
    double open_interest = 0.0;
    double long_size = 0.0;
    double short_size = 0.0;
    double buy_volume = 0.0;        // sum of the quantities of buyer-initiated trades
    double sell_volume = 0.0;       // the same for seller-initiated trades
    double long_liquidation = 0.0;  // running sum
    double short_liquidation = 0.0; // running sum
    int64_t timestamp = 0;
};

struct DepthLevel {
    double price = 0.0;
    double quantity = 0.0;
};

// The order book as floating-point levels, best level first on each side. When present both
// sides are non-empty, prices positive and strictly ordered, and the best bid is below the best ask.
struct BookDepth {
    std::span<const DepthLevel> bids;  // highest price first
    std::span<const DepthLevel> asks;  // lowest price first
};

// One tracked market's breadth data, from its last completed candle.
struct CrossSectionRow {
    double change = 0.0;    // close minus the previous close (0 for the first candle)
    double volume = 0.0;
    bool new_high = false;  // high above every earlier completed high
    bool new_low = false;   // low below every earlier completed low
    bool above_ma = false;  // close above the mean of the last 50 closes
    bool pnf_buy = false;   // the point-and-figure chart (1% box, 3-box reversal) is on a buy signal
};

struct CrossSection {
    std::span<const CrossSectionRow> rows;  // non-empty, in no particular order
    int64_t timestamp = 0;
};

struct SignedTrade {
    double price = 0.0;     // finite, above zero
    double quantity = 0.0;  // finite, not negative
    int64_t timestamp = 0;
    Side side = Side::Buy;
};

// The same trade measured against the mid price of the market's book.
struct QuotedTrade {
    double mid = 0.0;  // finite, above zero
    double price = 0.0;
    double size = 0.0;
    int64_t timestamp = 0;
    Side side = Side::Buy;
};

// The latest price of one tracked market, keyed by its market text ("ETH/USDT").
struct ReferencePrice {
    std::string_view market;
    double price = 0.0;
    friend bool operator==(const ReferencePrice&, const ReferencePrice&) = default;
};

// Latest prices of other markets, ordered byte-wise by market text with no text twice; looked up
// by halving.
class ReferencePrices {
public:
    ReferencePrices() = default;
    // `sorted` must be ascending by market text without repeats; it is lent, not copied.
    explicit ReferencePrices(std::span<const ReferencePrice> sorted) : entries_(sorted) {}

    // The price of the market written exactly as `market`, byte for byte.
    std::optional<double> find(std::string_view market) const {
        size_t low = 0;
        size_t high = entries_.size();
        while (low < high) {
            const size_t mid = low + (high - low) / 2;
            if (entries_[mid].market < market) low = mid + 1;
            else high = mid;
        }
        if (low == entries_.size() || entries_[low].market != market) return std::nullopt;
        return entries_[low].price;
    }
    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::span<const ReferencePrice> entries_;
};

struct IndicatorInput {
    std::optional<model::Candle> candle;  // a candle that has just been completed
    std::optional<DerivativesTick> derivatives;
    std::optional<BookDepth> book;
    std::optional<CrossSection> cross_section;
    std::optional<SignedTrade> trade;
    std::optional<QuotedTrade> tick;
    double price = 0.0;  // the single-series value; always present
    ReferencePrices references;
};

}  // namespace tarvex::indicators
