#pragma once
// Everything the terminal knows about one market of one source: quote values, candles, the
// order book, the tape, the footprint, derivatives values, breadth values and the market's own
// tracked indicators, profiles and bar streams. Queues are reserved at full capacity when the
// state is built, so applying events never grows them.
#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "tarvex/indicators/bar_builder.hpp"
#include "tarvex/model/candle.hpp"
#include "tarvex/indicators/indicator_input.hpp"
#include "tarvex/indicators/profile.hpp"
#include "tarvex/indicators/sma_kernel.hpp"
#include "tarvex/indicators/tracked.hpp"
#include "tarvex/model/decimal.hpp"
#include "tarvex/model/indicator_spec.hpp"
#include "tarvex/model/order_book.hpp"
#include "tarvex/model/terminal_error.hpp"
#include "tarvex/model/ticker.hpp"
#include "tarvex/model/trade_print.hpp"
#include "tarvex/terminal/bounded_queue.hpp"

namespace tarvex::terminal {

inline constexpr size_t CANDLE_HISTORY_CAPACITY = 256;
inline constexpr size_t TAPE_CAPACITY = 256;
inline constexpr size_t RECENT_PRICES_CAPACITY = 512;
inline constexpr size_t FOOTPRINT_LEVEL_LIMIT = 1024;
inline constexpr uint64_t BREADTH_MEAN_WINDOW = 50;

using model::Decimal;

// Orders prices by value (1.5 and 1.50 are one level). Prices of one market nearly always share
// their scale and sign, and then the magnitudes decide directly.
struct PriceOrder {
    bool operator()(const Decimal& a, const Decimal& b) const {
        if (a.scale() == b.scale() && a.is_negative() == b.is_negative() && !a.is_negative()) {
            if (a.hi() != b.hi()) return a.hi() < b.hi();
            if (a.mid() != b.mid()) return a.mid() < b.mid();
            return a.lo() < b.lo();
        }
        return a < b;
    }
};

// Price to quantity, ordered by price value.
using BookSide = std::map<Decimal, Decimal, PriceOrder>;

struct FootprintLevel {
    Decimal buy;   // summed quantity of buyer-initiated trades at the price
    Decimal sell;  // the same for seller-initiated trades
};

// Traded volume by exact price, at most FOOTPRINT_LEVEL_LIMIT levels. Beyond the limit the level
// farthest from the traded price goes (the lower one on a tie); its tree node is kept for the
// next new level, so a full footprint trades without allocating.
class Footprint {
public:
    using Levels = std::map<Decimal, FootprintLevel, PriceOrder>;

    void add(const Decimal& price, const Decimal& quantity, model::Side aggressor);
    const Levels& levels() const { return levels_; }
    size_t size() const { return levels_.size(); }

private:
    Levels levels_;
    Levels::node_type spare_;
};

// The derivatives values indicators see. Every number starts at 0.
struct DerivativesSnapshot {
    double funding_rate = 0.0;
    double mark_price = 0.0;
    double index_price = 0.0;
    double futures_price = 0.0;
    double open_interest = 0.0;
    double long_size = 0.0;
    double short_size = 0.0;
    double long_liquidation = 0.0;   // running sum
    double short_liquidation = 0.0;  // running sum
    double buy_volume = 0.0;         // running sum of buyer-initiated trade quantities
    double sell_volume = 0.0;        // the same for seller-initiated trades
    int64_t timestamp = 0;
    bool received = false;  // mark, index and futures prices all above zero
};

// A market's breadth values, advanced with each of its completed candles.
struct BreadthState {
    std::optional<double> prev_close;
    double change = 0.0;
    double volume = 0.0;
    double max_high = -std::numeric_limits<double>::infinity();
    double min_low = std::numeric_limits<double>::infinity();
    indicators::SmaState mean;  // the last BREADTH_MEAN_WINDOW closes
    // Point-and-figure column over closes: 1% box, 3-box reversal.
    bool pnf_started = false;
    bool rising = false;  // an X column when true
    double extreme = 0.0;
    std::optional<double> prev_column_high;
    std::optional<double> prev_column_low;
    bool new_high = false;
    bool new_low = false;
    bool above_ma = false;
    bool pnf_buy = false;
    bool has_data = false;  // a completed candle with a finite close has arrived

    static BreadthState create();
    void update(const model::Candle& candle);
    indicators::CrossSectionRow row() const;
};

// The candle step of a trade: folds (price, quantity, time) into the forming candle of a
// timeframe of `timeframe_ms` (> 0) and returns the candle it completed, if any. Buckets start at
// floor(time / timeframe) * timeframe; a late trade joins the forming candle.
std::optional<model::Candle> fold_trade_into_candle(std::optional<model::Candle>& forming, int64_t timeframe_ms, double price,
                                             double quantity, int64_t time);

struct SymbolState {
    // Quote values; zero means no value has arrived yet.
    Decimal last;
    Decimal bid;
    Decimal ask;
    Decimal volume;
    Decimal reference_price;  // the first non-zero price the market showed

    int64_t timeframe_ms = 60000;
    std::optional<model::Candle> forming;  // timestamp: the bucket start
    BoundedQueue<model::Candle> candles{CANDLE_HISTORY_CAPACITY};

    BookSide bids;
    BookSide asks;

    BoundedQueue<model::TradePrint> tape{TAPE_CAPACITY};
    size_t tape_limit = TAPE_CAPACITY;
    BoundedQueue<Decimal> prices{RECENT_PRICES_CAPACITY};
    Footprint footprint;

    DerivativesSnapshot derivatives;
    BreadthState breadth;

    std::vector<indicators::TrackedIndicator> indicators;
    std::vector<indicators::TrackedProfile> profiles;
    std::vector<indicators::BarStream> bar_streams;

    // The book as floating-point levels, rewritten for every input that needs it.
    std::vector<indicators::DepthLevel> depth_bids;
    std::vector<indicators::DepthLevel> depth_asks;

    // A fresh state with tracked objects built from the three lists; the first builder's
    // refusal is returned unchanged.
    static std::expected<SymbolState, model::TerminalError> create(std::span<const model::IndicatorSpec> indicators,
                                                                   std::span<const model::IndicatorSpec> profiles,
                                                                   std::span<const model::IndicatorSpec> bars,
                                                                   int64_t timeframe_ms);

    void apply_ticker(const model::Ticker& ticker);
    void apply_book_snapshot(const model::OrderBookSnapshot& snapshot);
    void apply_book_delta(const model::BookDelta& delta);
    // The trade steps (the negative-quantity check is the caller's). `references` and
    // `cross_section` were built from every market before this trade.
    void apply_trade(const model::TradePrint& trade, indicators::ReferencePrices references,
                     std::optional<indicators::CrossSection> cross_section);

    // Backfilled candles, oldest first, taken as completed candles: the reference price from the
    // first open when none is set, then per candle the history, the price, breadth and one input
    // with the candle and its close alone.
    void backfill(std::span<const model::Candle> candles);

    // The tracked indicators, then the profiles, then the bar streams, in list order.
    void feed(const indicators::IndicatorInput& input);

    // The book as the order-book kinds read it, when one of the tracked indicators needs it
    // and the book is sound: views of the two level buffers below, valid until the next call.
    std::optional<indicators::BookDepth> book_depth();
    // The derivatives snapshot as indicators read it, when received and sound.
    std::optional<indicators::DerivativesTick> derivatives_tick() const;
};

}  // namespace tarvex::terminal
