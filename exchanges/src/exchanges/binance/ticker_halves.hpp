#pragma once
// The USD-M tickers, put together from the two halves the venue sends apart: each ticker event
// goes out with the best bid and ask of the latest book ticker.
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "tarvex/exchanges/binance.hpp"
#include "tarvex/model/event.hpp"

namespace tarvex::exchanges::binance {

// Where each half comes from now: the connection of its stream (its generation while it is
// open, 0 while there is none). A half holds only while the connection it came over stays, so
// that no ticker carries a bid, ask or last price from before a gap in its stream.
struct TickerConnections {
    uint64_t day = 0;
    uint64_t book = 0;
};

class TickerHalves {
public:
    // Keeps the halves of `market` from now on; halves of other markets are dropped.
    void subscribed(const model::Symbol& market);
    void forget(const model::Symbol& market);

    // Takes a half. A ticker event goes to `events` for every ticker event once the market's book
    // ticker is known, and for the latest ticker event when the book ticker that completes the
    // pair comes; a book ticker gives nothing of its own.
    void take(BinanceTickerHalf half, TickerConnections now, std::vector<model::Event>& events);

private:
    struct Halves {
        std::optional<BinanceDayTicker> day;
        uint64_t day_connection = 0;
        bool day_given = false;  // the day half's ticker event has gone out
        std::optional<BinanceBookTicker> book;
        uint64_t book_connection = 0;
    };

    std::map<model::Symbol, Halves> markets_;
};

}  // namespace tarvex::exchanges::binance
