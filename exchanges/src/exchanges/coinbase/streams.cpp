// The market stream: the three subscriptions, each a (channel, product) pair the stream remembers
// once and writes, with a token only where the credentials hold a key, as it leaves; the
// "heartbeats" channel on every connection, which keeps quiet channels open; the poll with its
// decoding, the connection's message count and the venue's answers to the requests; and the
// repair of a book that missed a change, asked of the venue by subscribing it again on the same
// connection.
#include <algorithm>

#include "exchanges/coinbase/adapter.hpp"
#include "exchanges/coinbase/es256.hpp"
#include "tarvex/exchanges/stream_templates.hpp"

namespace tarvex::exchanges::coinbase {

std::string coinbase_stream_request(StreamOp op, std::span<const StreamChannel> channels, std::string_view token) {
    const std::string_view type = op == StreamOp::Subscribe ? "subscribe" : "unsubscribe";
    const StreamChannel& first = channels.front();
    std::string text = first.market ? join_stream_parts(fill_stream_template(R"({"type":"{}","product_ids":[)", {type}),
                                                        channels, ",",
                                                        fill_stream_template(R"(],"channel":"{}")", {first.group}),
                                                        PartForm::Quoted)
                                    : fill_stream_template(R"({"type":"{}","channel":"{}")", {type, first.group});
    if (token.empty()) {
        text.push_back('}');
        return text;
    }
    // Room for the token at once, so that no copy of it is left behind in a buffer given up.
    constexpr std::string_view jwt_head = R"(,"jwt":")";
    text.reserve(text.size() + jwt_head.size() + token.size() + 2);
    text.append(jwt_head).append(token).append("\"}");
    return text;
}

std::expected<void, model::ExchangeError> CoinbaseAdapter::subscribe_public(const model::Symbol& symbol,
                                                                     std::string_view channel) {
    if (auto routed = route_check(); !routed) return routed;
    // A key that is held must read before anything is connected: every text it signs depends on it.
    if (const std::optional<Credentials>& held = *credentials_; coinbase_holds_key(held)) {
        if (auto key = Es256Key::from_pem(held->extra->view()); !key) return std::unexpected(std::move(key.error()));
    }
    std::string product_id = coinbase_product_id(symbol);
    model::Symbol book = coinbase_symbol_from_product(product_id);
    auto sent = public_stream_.subscribe(setup_.connector.get(), StreamChannel{std::string(channel), std::move(product_id), symbol});
    if (!sent) return sent;
    if (channel == "level2") books_.subscribed(book);
    return {};
}

std::expected<void, model::ExchangeError> CoinbaseAdapter::subscribe_trades(const model::Symbol& symbol) {
    return subscribe_public(symbol, "market_trades");
}

std::expected<void, model::ExchangeError> CoinbaseAdapter::subscribe_order_book(const model::Symbol& symbol) {
    return subscribe_public(symbol, "level2");
}

std::expected<void, model::ExchangeError> CoinbaseAdapter::subscribe_ticker(const model::Symbol& symbol) {
    return subscribe_public(symbol, "ticker");
}

void CoinbaseAdapter::unsubscribe(const model::Symbol& symbol) {
    // The venue hears the end of each of the market's channels; "heartbeats" stays.
    public_stream_.unsubscribe(symbol);
    books_.forget(coinbase_symbol_from_product(coinbase_product_id(symbol)));
}

std::vector<model::Event> CoinbaseAdapter::poll_events() {
    std::vector<model::Event> events;
    const uint64_t generation = public_stream_.generation();
    books_.begin_poll(generation);
    if (counted_generation_ != generation) {
        // A new connection counts its messages afresh.
        counted_generation_ = generation;
        last_sequence_.reset();
    }
    std::optional<uint64_t> sequence;
    public_stream_.drain([&](const std::string& text) {
        auto decoded = coinbase_scan_hot_message(text, sequence);
        if (!decoded) {
            auto general = coinbase_decode_message(text, sequence);
            if (general) decoded = std::move(*general);
        }
        // The count is taken first: the message that shows a gap is already past it. A heartbeat
        // takes its place in the count like every other message.
        if (!count_message(sequence)) return;
        if (!decoded) {
            // A refused message still took its place in the count: the books it was of missed it.
            for (const RefusedBook& refused : coinbase_refused_book(text)) books_.refused(refused);
            return;
        }
        // A text that gives nothing may be the venue's answer to a request, which the queue
        // follows: a refusal for the rate puts the request back, and the queue waits.
        if (decoded->empty()) {
            (void)public_stream_.take_answer(coinbase_stream_answer(text));
            return;
        }
        for (model::Event& event : *decoded)
            if (books_.admit(event)) events.push_back(std::move(event));
    });
    // A request the venue left unanswered: the last resort is a new connection, which the
    // supervision opens, and which sends every book afresh.
    if (books_.resync_due([this](const model::Symbol& symbol) { return resubscribe_book(symbol); }))
        public_stream_.restart();
    public_stream_.supervise(setup_.connector.get(), events);
    return events;
}

bool CoinbaseAdapter::count_message(std::optional<uint64_t> sequence) {
    if (!sequence) return true;  // a text without a count says nothing of what was lost
    // The venue sent the last message again: nothing was lost, and its events were taken once.
    if (last_sequence_ && *sequence == *last_sequence_) return false;
    const bool gap = last_sequence_ && *sequence != *last_sequence_ + 1;
    last_sequence_ = sequence;
    if (gap) books_.refused(RefusedBook::every());
    return true;
}

bool CoinbaseAdapter::resubscribe_book(const model::Symbol& symbol) {
    const auto channels = public_stream_.channels();
    const auto book = std::ranges::find_if(channels, [&](const StreamChannel& channel) {
        return channel.group == "level2" && coinbase_symbol_from_product(channel.part) == symbol;
    });
    return book != channels.end() && public_stream_.resubscribe(*book);
}

}  // namespace tarvex::exchanges::coinbase
