// The stream messages read in one pass: trades, orderbook messages and tickers are all of the
// traffic, and building a whole JSON value for each costs more than the rest of the
// terminal's work on it. The scan takes the venue's usual form only: one object of scalars, each
// key the decoder reads given once, and for an orderbook the list of units, each an object of
// scalars holding its four numbers once. Anything else, and every field that would be skipped,
// goes to the general reader, which gives the same event or skips the text.
#include "exchanges/upbit/adapter.hpp"
#include "tarvex/exchanges/hot_scan.hpp"

namespace tarvex::exchanges::upbit {
namespace {

using model::Decimal;

// Room for the units of a usual orderbook message at once, instead of growing to it.
constexpr size_t scan_unit_room = 15;

class UpbitScan {
public:
    explicit UpbitScan(std::string_view text) : in_(text) {}

    std::optional<model::Event> run() {
        in_.skip_space();
        ScanOnce type, code, price, volume, volume_24h, ask_bid, trade_time, time, units;
        const bool read = in_.members([&](std::string_view key) {
            if (key == "type") return type.first() && in_.text(type_);
            if (key == "code") return code.first() && in_.text(code_);
            if (key == "trade_price") return price.first() && in_.decimal(price_);
            if (key == "trade_volume") return volume.first() && in_.decimal(volume_);
            if (key == "acc_trade_volume_24h") return volume_24h.first() && in_.decimal(volume_24h_);
            if (key == "ask_bid") return ask_bid.first() && in_.text(ask_bid_);
            if (key == "trade_timestamp") return trade_time.first() && in_.integer(trade_time_);
            if (key == "timestamp") return time.first() && in_.whole_integer(time_);
            if (key == "orderbook_units") return units.first() && this->units();
            return in_.skip_any_scalar();
        });
        if (!read || !in_.finished() || !type.seen || !code.seen) return std::nullopt;
        model::Symbol symbol = upbit_market_symbol(code_);
        // A trade that cannot have happened goes to the general reader, which skips it.
        if (type_ == "trade" && price.seen && volume.seen && !impossible_trade(price_, volume_)) {
            const model::Side side = ask_bid_ == "ASK" ? model::Side::Sell : model::Side::Buy;
            return model::Event{model::TradePrint{std::move(symbol), price_, volume_, side, trade_time_}};
        }
        if (type_ == "ticker" && price.seen)
            return model::Event{model::Ticker{std::move(symbol), price_, price_, price_, volume_24h_, trade_time_}};
        if (type_ == "orderbook" && units.seen) {
            model::OrderBookSnapshot book{std::move(symbol), 0, std::move(bids_), std::move(asks_), time_};
            drop_empty_levels(book);
            return model::Event{std::move(book)};
        }
        return std::nullopt;
    }

private:
    bool units() {
        bids_.reserve(scan_unit_room);
        asks_.reserve(scan_unit_room);
        return in_.elements([&] {
            model::BookLevel& bid = bids_.emplace_back();
            model::BookLevel& ask = asks_.emplace_back();
            ScanOnce bid_price, bid_size, ask_price, ask_size;
            const bool read = in_.members([&](std::string_view key) {
                if (key == "bid_price") return bid_price.first() && in_.decimal(bid.price);
                if (key == "bid_size") return bid_size.first() && in_.decimal(bid.quantity);
                if (key == "ask_price") return ask_price.first() && in_.decimal(ask.price);
                if (key == "ask_size") return ask_size.first() && in_.decimal(ask.quantity);
                return in_.skip_any_scalar();
            });
            // A level no book can hold goes to the general reader, which skips the message.
            return read && bid_price.seen && bid_size.seen && ask_price.seen && ask_size.seen &&
                   !upbit_unit_side_fault(bid.price, bid.quantity) && !upbit_unit_side_fault(ask.price, ask.quantity);
        });
    }

    HotCursor in_;
    std::string_view type_, code_, ask_bid_;
    Decimal price_, volume_, volume_24h_;
    int64_t trade_time_ = 0, time_ = 0;
    std::vector<model::BookLevel> bids_, asks_;
};

}  // namespace

std::optional<model::Event> upbit_scan_hot_message(std::string_view text) { return UpbitScan(text).run(); }

}  // namespace tarvex::exchanges::upbit
