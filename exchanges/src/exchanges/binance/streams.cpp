// The public streams' subscriptions and polling, with the book resynchronisation of their depth
// updates and the USD-M tickers put together from their halves, and the user-data stream once it
// exists.
#include "exchanges/binance/adapter.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/stream_templates.hpp"
#include "tarvex/exchanges/text_case.hpp"
#include "tarvex/model/text_reader.hpp"

namespace tarvex::exchanges::binance {

std::string binance_stream_request(StreamOp op, std::span<const StreamChannel> channels, uint64_t id) {
    const std::string head = op == StreamOp::Subscribe ? R"({"method":"SUBSCRIBE","params":[)" : R"({"method":"UNSUBSCRIBE","params":[)";
    return join_stream_parts(head, channels, ",", "],\"id\":" + std::to_string(id) + "}", PartForm::Quoted);
}

StreamChannel binance_channel(const model::Symbol& symbol, std::string_view kind) {
    return StreamChannel{{}, unicode_lowercase(symbol.base + symbol.quote) + "@" + std::string(kind), symbol};
}

PublicStream& BinanceAdapter::stream_for(std::string_view kind) {
    if (!split_streams() || kind == "depth" || kind == "bookTicker") return public_stream_;
    return market_stream_;
}

TickerConnections BinanceAdapter::ticker_connections() {
    const auto open_now = [](const PublicStream& stream) { return stream.connected() ? stream.generation() : 0; };
    return TickerConnections{open_now(stream_for("ticker")), open_now(stream_for("bookTicker"))};
}

std::expected<void, model::ExchangeError> BinanceAdapter::subscribe_public(const model::Symbol& symbol, std::string_view kind) {
    if (auto routed = route_check(); !routed) return routed;
    auto sent = stream_for(kind).subscribe(setup_.connector.get(), binance_channel(symbol, kind));
    if (!sent) return sent;
    symbols_.add(symbol.base + symbol.quote, symbol);
    return {};
}

void BinanceAdapter::unsubscribe(const model::Symbol& symbol) {
    public_stream_.unsubscribe(symbol);
    if (split_streams()) market_stream_.unsubscribe(symbol);
    books_.forget(symbol);
    ticker_halves_.forget(symbol);
}

std::expected<void, model::ExchangeError> BinanceAdapter::subscribe_trades(const model::Symbol& symbol) {
    return subscribe_public(symbol, "trade");
}

std::expected<void, model::ExchangeError> BinanceAdapter::subscribe_order_book(const model::Symbol& symbol) {
    auto sent = subscribe_public(symbol, "depth");
    // The stream sends changes only: the first of them brings a snapshot along.
    if (sent) books_.subscribed(symbol);
    return sent;
}

std::expected<void, model::ExchangeError> BinanceAdapter::subscribe_ticker(const model::Symbol& symbol) {
    auto sent = subscribe_public(symbol, "ticker");
    if (!sent || !futures()) return sent;
    // The USD-M ticker carries no best bid and ask: its market's book ticker does.
    ticker_halves_.subscribed(symbol);
    return subscribe_public(symbol, "bookTicker");
}

void BinanceAdapter::take_public(const std::string& text, bool books, std::vector<model::Event>& events) {
    const SymbolMap& symbols = symbols_.lookup();
    // Futures depth updates name the final id of the update before them ("pu"); spot ones follow
    // on from it by their first id.
    std::optional<uint64_t> previous;
    // A USD-M ticker's halves come apart; spot's ticker event is whole.
    std::optional<BinanceTickerHalf> half;
    std::optional<BinanceTickerHalf>* halves = futures() ? &half : nullptr;
    // Trades, depth updates and book tickers, all the scan takes, carry no derivative events.
    std::optional<model::Event> event = binance_scan_hot_message(text, symbols, &previous, halves);
    if (!event && !half) {
        previous.reset();
        // A message carries either the decoder's event or derivative events, so the derivative
        // events may go first without changing the order of what a poll gives.
        auto decoded = binance_read_message(text, symbols, derivative_streams_, events, &previous, halves);
        if (!decoded) {
            // The text may have been a depth update the book then missed, as a gap would: its
            // market's book (every book, where its pair does not read) waits for a fresh snapshot.
            // A connection that carries no depth updates cannot have carried one.
            if (books) books_.refused(binance_refused_book(text, symbols));
            return;
        }
        if (*decoded) event = std::move(**decoded);
    }
    if (half) ticker_halves_.take(std::move(*half), ticker_connections(), events);
    if (!event) return;
    if (auto* delta = std::get_if<model::BookDelta>(&event->value)) {
        books_.deliver(
            std::move(*delta), previous, public_stream_.generation(),
            [this](const model::Symbol& market) { return depth_snapshot(market, book_resync_depth, true); }, events);
    } else {
        events.push_back(std::move(*event));
    }
}

std::vector<model::Event> BinanceAdapter::poll_events() {
    std::vector<model::Event> events;
    books_.begin_poll();
    public_stream_.drain([&](const std::string& text) { take_public(text, true, events); });
    // USD-M live's market path carries trades and tickers only.
    if (split_streams()) market_stream_.drain([&](const std::string& text) { take_public(text, false, events); });
    // A book a fault left out of step is fetched afresh at once, whether or not its market moves.
    books_.resync_due(
        public_stream_.generation(),
        [this](const model::Symbol& market) { return depth_snapshot(market, book_resync_depth, true); }, events);
    while (user_conn_) {
        net::WsReceived item = user_conn_->recv();
        if (!item || !item->has_value()) break;
        auto decoded = binance_decode_message(**item, symbols_.lookup());
        if (decoded && *decoded) events.push_back(std::move(**decoded));
    }
    reopen_user_data(events);
    public_stream_.supervise(setup_.connector.get(), events);
    if (split_streams()) market_stream_.supervise(setup_.connector.get(), events);
    return events;
}

void BinanceAdapter::reopen_user_data(std::vector<model::Event>& events) {
    if (!user_active_ || !user_conn_ || user_conn_->is_open()) return;
    events.push_back(model::Event{model::Event::Disconnected{}});
    user_conn_.reset();
    // A failure leaves the stream absent for good: later polls do not touch it again.
    if (open_user_data()) events.push_back(model::Event{model::Event::Reconnected{}});
}

std::expected<void, model::ExchangeError> BinanceAdapter::open_user_data() {
    if (auto routed = route_check(); !routed) return routed;
    if (!credentials_) return std::unexpected(model::ExchangeError::invalid_credentials("user-data stream requires credentials"));
    net::HttpRequest request(net::HttpMethod::Post,
                             rest_base_ + (futures() ? "/fapi/v1/listenKey" : "/api/v3/userDataStream"));
    request.header("X-MBX-APIKEY", credentials_->api_key.view());
    auto reply = setup_.transport->execute(request);
    if (!reply) return std::unexpected(std::move(reply.error()));
    if (reply->status < 200 || reply->status > 299) return std::unexpected(binance_error(*reply));
    model::TextReader in(reply->body);
    auto body = in.read_buffered();
    if (body) {
        if (auto end = in.finish(); !end) body = std::unexpected(std::move(end.error()));
    }
    if (!body) return std::unexpected(model::ExchangeError::deserialization(body.error().display()));
    const std::string* key = nullptr;
    if (body->kind() == model::BufferedValue::Kind::Object) {
        for (const auto& [name, value] : body->as_object())
            if (name == "listenKey") key = value.kind() == model::BufferedValue::Kind::Text ? &value.as_text() : nullptr;
    }
    if (key == nullptr) return std::unexpected(model::ExchangeError::deserialization("missing listenKey"));
    if (!setup_.connector) return std::unexpected(model::ExchangeError::not_connected());
    // The key is the venue's text: one path segment, whatever it holds.
    auto connection = setup_.connector->connect(user_stream_base_ + "/" + percent_encode(*key));
    if (!connection) return std::unexpected(std::move(connection.error()));
    user_conn_ = std::move(*connection);
    listen_key_ = *key;
    user_active_ = true;
    return {};
}

}  // namespace tarvex::exchanges::binance
