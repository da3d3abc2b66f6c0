// The market stream: the three subscriptions, each a (product, channel) pair remembered once and
// written with a token made as it is sent; the poll with its decoding; the repair of a book that
// missed a change, asked of the venue by subscribing it again; and the repair of a dropped
// connection with texts written afresh, since a token lapses two minutes after it was made.
#include <openssl/crypto.h>

#include <algorithm>

#include "exchanges/coinbase/adapter.hpp"
#include "tarvex/exchanges/stream_templates.hpp"
#include "tarvex/exchanges/supervision.hpp"

namespace tarvex::exchanges::coinbase {
namespace {

constexpr std::string_view subscription_template = R"({"type":"{}","product_ids":["{}"],"channel":"{}","jwt":"{}"})";

// The texts sent on the connection hold tokens: none is left behind once sent.
void wipe_texts(std::vector<std::string>& texts) {
    for (std::string& text : texts) OPENSSL_cleanse(text.data(), text.size());
    texts.clear();
}

}  // namespace

std::expected<SecretString, model::ExchangeError> CoinbaseAdapter::subscription_text(std::string_view product_id,
                                                                              std::string_view channel,
                                                                              std::string_view type) const {
    auto token = coinbase_jwt(*this, std::nullopt);
    if (!token) return std::unexpected(std::move(token.error()));
    return fill_secret_template(subscription_template, {type, product_id, channel, token->view()});
}

std::expected<std::vector<std::string>, model::ExchangeError> CoinbaseAdapter::fresh_subscriptions() const {
    std::vector<std::string> texts;
    texts.reserve(subscriptions_.size());
    for (const auto& [product_id, channel] : subscriptions_) {
        auto text = subscription_text(product_id, channel);
        if (!text) {
            wipe_texts(texts);
            return std::unexpected(std::move(text.error()));
        }
        texts.emplace_back(text->view());
    }
    return texts;
}

std::expected<void, model::ExchangeError> CoinbaseAdapter::subscribe_public(const model::Symbol& symbol,
                                                                     std::string_view channel) {
    if (auto routed = route_check(); !routed) return routed;
    std::string product_id = coinbase_product_id(symbol);
    auto text = subscription_text(product_id, channel);
    if (!text) return std::unexpected(std::move(text.error()));
    // A connection opened here is first sent every pair subscribed before, as a repair would.
    std::vector<std::string> resent;
    if (!connection_ || !connection_->is_open()) {
        if (!setup_.connector) return std::unexpected(model::ExchangeError::not_connected());
        last_sequence_.reset();  // a new connection counts its messages afresh
        auto fresh = fresh_subscriptions();
        if (!fresh) return std::unexpected(std::move(fresh.error()));
        resent = std::move(*fresh);
    }
    const bool replaced = !connection_ || !connection_->is_open();
    auto sent = send_subscription(setup_.connector.get(), stream_url_, connection_, resent,
                                  [&] { return std::string(text->view()); });
    wipe_texts(resent);
    if (replaced && connection_) ++connections_;
    if (!sent) return sent;
    if (channel == "level2") books_.subscribed(coinbase_symbol_from_product(product_id));
    const bool known = std::ranges::any_of(subscriptions_, [&](const auto& pair) {
        return pair.first == product_id && pair.second == channel;
    });
    if (!known) subscriptions_.emplace_back(std::move(product_id), channel);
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
    std::erase_if(subscriptions_, [&](const auto& pair) { return coinbase_symbol_from_product(pair.first) == symbol; });
    books_.forget(symbol);
}

std::vector<model::Event> CoinbaseAdapter::poll_events() {
    std::vector<model::Event> events;
    std::optional<uint64_t> sequence;
    books_.begin_poll(connections_);
    while (connection_) {
        net::WsReceived item = connection_->recv();
        if (!item || !item->has_value()) break;
        const std::string& text = **item;
        auto decoded = coinbase_scan_hot_message(text, sequence);
        if (!decoded) {
            auto general = coinbase_decode_message(text, sequence);
            if (general) decoded = std::move(*general);
        }
        // The count is taken first: the message that shows a gap is already past it.
        if (!count_message(sequence)) continue;
        if (!decoded) {
            // A refused message still took its place in the count: the books it was of missed it.
            for (const RefusedBook& book : coinbase_refused_book(text)) books_.refused(book);
            continue;
        }
        for (model::Event& event : *decoded)
            if (books_.admit(event)) events.push_back(std::move(event));
    }
    // A request the venue left unanswered: the last resort is a new connection, which the
    // supervision opens, and which sends every book afresh.
    if (books_.resync_due([this](const model::Symbol& symbol) { return resubscribe_book(symbol); }) && connection_)
        (void)connection_->close();  // always succeeds
    supervise(events);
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
    if (!connection_ || !connection_->is_open()) return false;
    const auto pair = std::ranges::find_if(subscriptions_, [&](const auto& subscribed) {
        return subscribed.second == "level2" && coinbase_symbol_from_product(subscribed.first) == symbol;
    });
    if (pair == subscriptions_.end()) return false;
    // Each text holds a token of its own, wiped with it once sent.
    auto leave = subscription_text(pair->first, "level2", "unsubscribe");
    if (!leave || !connection_->send(leave->view())) return false;
    auto join = subscription_text(pair->first, "level2");
    return join && connection_->send(join->view());
}

void CoinbaseAdapter::supervise(std::vector<model::Event>& events) {
    std::vector<std::string> texts;
    if (connection_ && !connection_->is_open()) last_sequence_.reset();  // its successor counts afresh
    if (connection_ && !connection_->is_open() && !subscriptions_.empty()) {
        auto fresh = fresh_subscriptions();
        if (!fresh) {
            // A token that cannot be made ends the repair as a failed send would.
            events.push_back(model::Event{model::Event::Disconnected{}});
            connection_.reset();
            return;
        }
        texts = std::move(*fresh);
    }
    const bool ended = connection_ && !connection_->is_open();
    supervise_connection(setup_.connector.get(), stream_url_, connection_, texts, events);
    wipe_texts(texts);
    if (ended && connection_) ++connections_;
}

}  // namespace tarvex::exchanges::coinbase
