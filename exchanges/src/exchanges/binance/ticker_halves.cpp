// The USD-M tickers, from the ticker events of the market connection and the book tickers of the
// public one.
#include "exchanges/binance/ticker_halves.hpp"

namespace tarvex::exchanges::binance {

void TickerHalves::subscribed(const model::Symbol& market) { markets_.try_emplace(market); }

void TickerHalves::forget(const model::Symbol& market) { markets_.erase(market); }

void TickerHalves::take(BinanceTickerHalf half, TickerConnections now, std::vector<model::Event>& events) {
    const model::Symbol& market = std::visit([](const auto& taken) -> const model::Symbol& { return taken.symbol; }, half);
    const auto found = markets_.find(market);
    if (found == markets_.end()) return;
    Halves& h = found->second;
    if (auto* day = std::get_if<BinanceDayTicker>(&half)) {
        h.day = std::move(*day);
        h.day_connection = now.day;
        h.day_given = false;
    } else {
        h.book = std::move(std::get<BinanceBookTicker>(half));
        h.book_connection = now.book;
    }
    // A half that came while its stream had no connection is of none.
    const auto holds = [](uint64_t came_over, uint64_t open_now) { return came_over != 0 && came_over == open_now; };
    const bool both = h.day && holds(h.day_connection, now.day) && h.book && holds(h.book_connection, now.book);
    if (!both || h.day_given) return;
    h.day_given = true;
    events.push_back(model::Event{model::Ticker{h.day->symbol, h.day->last, h.book->bid, h.book->ask, h.day->volume,
                                                h.day->timestamp}});
}

}  // namespace tarvex::exchanges::binance
