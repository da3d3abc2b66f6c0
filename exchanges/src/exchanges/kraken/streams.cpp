// The public stream's subscriptions and polling with the books' checks (the spot books'
// checksums, the Futures books' numbering) and their repair, the venue's answers to the stream's
// requests, the markets as the host spelt them, and the account stream: its drain, its
// re-opening after it ended, and its opening (a WebSockets token on spot; on Futures a signed
// challenge, which the connection waits for across polls).
#include <openssl/crypto.h>
#include <zlib.h>

#include <algorithm>
#include <utility>

#include "exchanges/kraken/adapter.hpp"
#include "tarvex/exchanges/digests.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/stream_fields.hpp"
#include "tarvex/exchanges/stream_templates.hpp"

namespace tarvex::exchanges::kraken {
namespace {

using model::BufferedValue;
using model::Event;
using Kind = model::BufferedValue::Kind;

constexpr std::string_view spot_request_head = R"({"method":"{}","params":{"channel":"{}","symbol":[)";
constexpr std::string_view futures_request_head = R"({"event":"{}","feed":"{}","product_ids":[)";
constexpr std::string_view spot_private_subscriptions[] = {
    R"({"method":"subscribe","params":{"channel":"executions","token":"{}","snap_orders":true}})",
    R"({"method":"subscribe","params":{"channel":"balances","token":"{}","snap_balances":true}})"};
constexpr std::string_view challenge_request = R"({"event":"challenge","api_key":"{}"})";
constexpr std::string_view futures_private_subscription =
    R"({"event":"subscribe","feed":"{}","api_key":"{}","original_challenge":"{}","signed_challenge":"{}"})";
constexpr std::string_view futures_private_feeds[] = {"open_orders", "balances"};

void append_events(std::vector<Event>& events, std::expected<std::vector<Event>, model::ExchangeError>&& decoded) {
    // An undecodable message is dropped without trace.
    if (decoded) std::ranges::move(*decoded, std::back_inserter(events));
}

// Bids best first means highest first; asks lowest first.
bool ahead(const model::Decimal& a, const model::Decimal& b, bool bids) { return bids ? a > b : a < b; }

// One level into a side held best first: a zero quantity removes its price, any other replaces
// the level of its price or takes its place in the order.
void apply_level(std::vector<model::BookLevel>& side, const model::BookLevel& level, bool bids) {
    auto at = std::ranges::find_if(side, [&](const model::BookLevel& held) { return !ahead(held.price, level.price, bids); });
    const bool same = at != side.end() && at->price == level.price;
    if (level.quantity.is_zero()) {
        if (same) side.erase(at);
    } else if (same) {
        *at = level;  // the quantity and the digits of the latest message
    } else {
        side.insert(at, level);
    }
}

// The venue stops sending a level that falls below the streamed depth: it is dropped here, and
// from the terminal's book through a removal added to `delta` (when there is one).
void truncate_side(std::vector<model::BookLevel>& side, std::vector<model::BookLevel>* delta) {
    if (side.size() <= spot_book_depth) return;
    if (delta != nullptr)
        for (auto level = side.begin() + spot_book_depth; level != side.end(); ++level)
            delta->push_back(model::BookLevel{level->price, model::Decimal{}});
    side.resize(spot_book_depth);
}

}  // namespace

std::string_view kraken_checksum_digits(const model::Decimal& value, std::array<char, 32>& buffer) {
    // The digits of the text without its point and leading zeros are those of the magnitude.
    unsigned __int128 magnitude = (static_cast<unsigned __int128>(value.hi()) << 64) |
                                  (static_cast<unsigned __int128>(value.mid()) << 32) | value.lo();
    size_t start = buffer.size();
    while (magnitude != 0) {
        buffer[--start] = static_cast<char>('0' + static_cast<int>(magnitude % 10));
        magnitude /= 10;
    }
    return std::string_view(buffer.data() + start, buffer.size() - start);
}

uint32_t kraken_book_checksum(std::span<const model::BookLevel> asks, std::span<const model::BookLevel> bids) {
    uLong crc = crc32(0L, Z_NULL, 0);
    std::array<char, 32> buffer;
    const auto add = [&](const model::Decimal& value) {
        const std::string_view digits = kraken_checksum_digits(value, buffer);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(digits.data()), static_cast<uInt>(digits.size()));
    };
    for (auto side : {asks, bids}) {
        for (const model::BookLevel& level : side.first(std::min(side.size(), spot_book_depth))) {
            add(level.price);
            add(level.quantity);
        }
    }
    return static_cast<uint32_t>(crc);
}

bool KrakenAdapter::spot_book_checks(SpotBook& book, Event& event, std::optional<uint32_t> checksum) {
    const bool snapshot = event.kind() == model::EventKind::BookSnapshot;
    if (snapshot) {
        const auto& whole = std::get<model::OrderBookSnapshot>(event.value);
        book.bids.clear();
        book.asks.clear();
        for (const model::BookLevel& level : whole.bids) apply_level(book.bids, level, true);
        for (const model::BookLevel& level : whole.asks) apply_level(book.asks, level, false);
        truncate_side(book.bids, nullptr);
        truncate_side(book.asks, nullptr);
    } else {
        auto& delta = std::get<model::BookDelta>(event.value);
        for (const model::BookLevel& level : delta.bids) apply_level(book.bids, level, true);
        for (const model::BookLevel& level : delta.asks) apply_level(book.asks, level, false);
        truncate_side(book.bids, &delta.bids);
        truncate_side(book.asks, &delta.asks);
    }
    // A whole book whose best bid is not below its best ask is no book a market can hold.
    const bool crossed = snapshot && !book.bids.empty() && !book.asks.empty() &&
                         book.bids.front().price >= book.asks.front().price;
    return !crossed && (!checksum || kraken_book_checksum(book.asks, book.bids) == *checksum);
}

bool KrakenAdapter::futures_book_follows(const FuturesBookSeq& numbering) {
    auto product = std::ranges::find(book_numbering_, *numbering.symbol, &BookNumbering::symbol);
    if (product == book_numbering_.end())
        product = book_numbering_.insert(book_numbering_.end(), BookNumbering{*numbering.symbol, std::nullopt});
    // The first message after a snapshot starts the count: it is not held to the snapshot's own
    // "seq", whose relation to the messages after it the venue does not promise.
    const std::optional<uint64_t> last = std::exchange(product->last_seq, numbering.seq);
    if (!last || numbering.seq == *last + 1) return true;
    if (numbering.seq == *last) return false;  // the same message again: already taken
    book_resync_.fault(*numbering.symbol);
    return false;
}

bool KrakenAdapter::take_book_event(Event& event, size_t& book) {
    const bool snapshot = event.kind() == model::EventKind::BookSnapshot;
    if (!snapshot && event.kind() != model::EventKind::BookDelta) return true;
    if (futures()) {
        if (snapshot) {
            auto product = std::ranges::find(book_numbering_, *event.symbol_ref(), &BookNumbering::symbol);
            if (product != book_numbering_.end()) product->last_seq.reset();
        }
        return book_resync_.admit(event);
    }
    const std::optional<uint32_t> checksum = book < book_checksums_.size() ? book_checksums_[book++] : std::nullopt;
    // A change to a book out of step is laid neither on the terminal's book nor on the copy.
    if (!book_resync_.admit(event)) return false;
    // Only the books subscribed are kept, whatever markets a venue sends.
    auto copy = std::ranges::find(spot_books_, *event.symbol_ref(), &SpotBook::symbol);
    if (copy == spot_books_.end() || spot_book_checks(*copy, event, checksum)) return true;
    // The copy is not the venue's book: an update was lost or misread, or the book sent cannot
    // be. It is not passed on, nor is anything built on it, so the terminal keeps the last book
    // that was sound, until the venue's fresh book of the market.
    book_resync_.fault(*event.symbol_ref());
    return false;
}

std::string kraken_stream_request(bool futures, StreamOp op, std::span<const StreamChannel> channels) {
    const std::string_view verb = op == StreamOp::Subscribe ? "subscribe" : "unsubscribe";
    const std::string head =
        fill_stream_template(futures ? futures_request_head : spot_request_head, {verb, channels.front().group});
    return join_stream_parts(head, channels, ",", futures ? "]}" : "]}}", PartForm::Quoted);
}

model::Symbol KrakenAdapter::venue_market(const model::Symbol& symbol) {
    if (!futures()) return kraken_ws_market(symbol);
    // Every market the host writes as one product is the product's first one.
    const model::Symbol* known = symbol_entries_.lookup().find(kraken_futures_symbol(symbol));
    return known != nullptr ? *known : symbol;
}

StreamChannel KrakenAdapter::channel(const model::Symbol& market, std::string_view name) const {
    return StreamChannel{std::string(name), futures() ? kraken_futures_symbol(market) : kraken_ws_symbol(market), market};
}

bool KrakenAdapter::resend_book(const model::Symbol& symbol) {
    // The venue answers the new subscription with the market's whole book; the other markets and
    // channels on the connection go on undisturbed.
    return public_stream_.resubscribe(channel(symbol, "book"));
}

void KrakenAdapter::deliver(std::vector<Event>& events, Event&& event) const {
    const model::Symbol* symbol = respelled_ ? event.symbol_ref() : nullptr;
    const auto spelt = symbol == nullptr ? spellings_.end() : std::ranges::find(spellings_, *symbol, &Spellings::venue);
    if (spelt == spellings_.end()) {
        events.push_back(std::move(event));
        return;
    }
    const auto put = [&](Event&& out, const model::Symbol& host) {
        *out.symbol_ref() = host;
        events.push_back(std::move(out));
    };
    for (size_t i = 0; i + 1 < spelt->hosts.size(); ++i) put(Event(event), spelt->hosts[i]);
    put(std::move(event), spelt->hosts.back());
}

void KrakenAdapter::unsubscribe(const model::Symbol& symbol) {
    const model::Symbol market = venue_market(symbol);
    const auto spelt = std::ranges::find(spellings_, market, &Spellings::venue);
    if (spelt != spellings_.end()) {
        std::erase(spelt->hosts, symbol);
        const bool kept = !spelt->hosts.empty();
        if (!kept) spellings_.erase(spelt);
        respelled_ = std::ranges::any_of(spellings_, [](const Spellings& held) {
            return held.hosts.size() != 1 || held.hosts.front() != held.venue;
        });
        // Another spelling of the market still wants its channels.
        if (kept) return;
    }
    public_stream_.unsubscribe(market);
    book_resync_.forget(market);
    std::erase_if(spot_books_, [&](const SpotBook& book) { return book.symbol == market; });
    std::erase_if(book_numbering_, [&](const BookNumbering& product) { return product.symbol == market; });
}

std::expected<void, model::ExchangeError> KrakenAdapter::subscribe_public(const model::Symbol& symbol,
                                                                   std::string_view name) {
    if (auto routed = route_check(); !routed) return routed;
    const model::Symbol market = venue_market(symbol);
    auto sent = public_stream_.subscribe(setup_.connector.get(), channel(market, name));
    if (!sent) return sent;
    if (futures()) symbol_entries_.add(kraken_futures_symbol(market), market);
    auto spelt = std::ranges::find(spellings_, market, &Spellings::venue);
    if (spelt == spellings_.end()) spelt = spellings_.insert(spellings_.end(), Spellings{market, {}});
    if (std::ranges::find(spelt->hosts, symbol) == spelt->hosts.end()) {
        spelt->hosts.push_back(symbol);
        respelled_ = respelled_ || spelt->hosts.size() > 1 || symbol != market;
    }
    if (name != "book") return {};
    book_resync_.subscribed(market);
    if (!futures() && std::ranges::find(spot_books_, market, &SpotBook::symbol) == spot_books_.end()) {
        SpotBook& book = spot_books_.emplace_back(SpotBook{market, {}, {}});
        book.bids.reserve(2 * spot_book_depth);
        book.asks.reserve(2 * spot_book_depth);
    }
    return {};
}

std::expected<void, model::ExchangeError> KrakenAdapter::subscribe_trades(const model::Symbol& symbol) {
    return subscribe_public(symbol, "trade");
}

std::expected<void, model::ExchangeError> KrakenAdapter::subscribe_order_book(const model::Symbol& symbol) {
    return subscribe_public(symbol, "book");
}

std::expected<void, model::ExchangeError> KrakenAdapter::subscribe_ticker(const model::Symbol& symbol) {
    return subscribe_public(symbol, "ticker");
}

std::vector<Event> KrakenAdapter::poll_events() {
    std::vector<Event> events;
    const SymbolMap& products = symbol_entries_.lookup();
    book_resync_.begin_poll(public_stream_.generation());
    if (numbering_generation_ != public_stream_.generation()) {
        // A new connection numbers every book afresh from its snapshot.
        numbering_generation_ = public_stream_.generation();
        book_numbering_.clear();
    }
    public_stream_.drain([&](const std::string& text) {
        FuturesBookSeq numbering;
        auto decoded = kraken_scan_hot_message(text, book_checksums_);
        if (!decoded) {
            auto general = kraken_decode_message(text, products, derivative_feeds_, book_checksums_, numbering);
            if (!general) {
                // Dropped; a book it was of has missed it and is out of step until its next snapshot.
                book_resync_.refused(kraken_refused_book(text, products));
                return;
            }
            // A text that gives nothing may be the venue's answer to a request, which the queue
            // follows: the venue's answers are never of a book.
            if (general->empty() && numbering.symbol == nullptr) {
                (void)public_stream_.take_answer(kraken_stream_answer(text));
                return;
            }
            decoded = std::move(*general);
        }
        if (numbering.symbol != nullptr && !futures_book_follows(numbering)) return;
        size_t book = 0;
        for (Event& event : *decoded)
            if (take_book_event(event, book)) deliver(events, std::move(event));
    });
    poll_private(events);
    // Fresh books for those out of step, on this connection; a new one only when the venue leaves
    // a request unanswered.
    if (book_resync_.resync_due([this](const model::Symbol& symbol) { return resend_book(symbol); }))
        public_stream_.restart();
    public_stream_.supervise(setup_.connector.get(), events);
    return events;
}

void KrakenAdapter::poll_private(std::vector<Event>& events) {
    if (!private_connection_) return;
    if (challenge_ && answer_challenge(events)) return;  // still waiting, or the opening failed
    while (private_connection_) {
        net::WsReceived item = private_connection_->recv();
        if (!item || !item->has_value()) break;
        if (futures()) {
            append_events(events, kraken_decode_futures_private(**item));
        } else {
            static const SymbolMap no_products;
            append_events(events, kraken_decode_message(**item, no_products, derivative_feeds_));
        }
    }
    if (!private_stream_active_ || !private_connection_ || private_connection_->is_open()) return;
    events.push_back(Event{Event::Disconnected{}});
    private_connection_.reset();
    // A failed re-opening leaves the stream absent for good. A spot one is complete at once; a
    // Futures one waits for its challenge, which this poll may already find.
    if (!open_private(true)) return;
    if (challenge_) {
        (void)answer_challenge(events);
        return;
    }
    events.push_back(Event{Event::Reconnected{}});
}

std::expected<void, model::ExchangeError> KrakenAdapter::open_private(bool reopening) {
    if (auto routed = route_check(); !routed) return routed;
    return futures() ? open_futures_private(reopening) : open_spot_private();
}

std::expected<void, model::ExchangeError> KrakenAdapter::open_spot_private() {
    static constexpr model::KeptMember token_members[] = {{"token"}};
    static constexpr model::KeptValue token_only{token_members};
    auto result = kraken_signed_request(*this, "/0/private/GetWebSocketsToken", {}, &token_only);
    if (!result) return std::unexpected(std::move(result.error()));
    BufferedValue* token = result->kind() == Kind::Object ? find_member(*result, "token") : nullptr;
    if (token == nullptr || token->kind() != Kind::Text)
        return std::unexpected(model::ExchangeError::deserialization("missing WebSockets token"));
    const SecretString messages[] = {fill_secret_template(spot_private_subscriptions[0], {token->as_text()}),
                                     fill_secret_template(spot_private_subscriptions[1], {token->as_text()})};
    // The token lives on in the two messages only.
    OPENSSL_cleanse(token->as_text().data(), token->as_text().size());
    if (!setup_.connector) return std::unexpected(model::ExchangeError::not_connected());
    auto connection = setup_.connector->connect(private_url_);
    if (!connection) return std::unexpected(std::move(connection.error()));
    for (const SecretString& message : messages)
        if (auto sent = (*connection)->send(message.view()); !sent) return sent;  // releases the connection
    private_connection_ = std::move(*connection);
    private_stream_active_ = true;
    return {};
}

std::expected<void, model::ExchangeError> KrakenAdapter::open_futures_private(bool reopening) {
    if (!credentials_) return std::unexpected(model::ExchangeError::invalid_credentials("user-data stream requires credentials"));
    if (!setup_.connector) return std::unexpected(model::ExchangeError::not_connected());
    auto connection = setup_.connector->connect(private_url_);
    if (!connection) return std::unexpected(std::move(connection.error()));
    const SecretString request = fill_secret_template(challenge_request, {credentials_->api_key.view()});
    if (auto sent = (*connection)->send(request.view()); !sent) return sent;
    // The connector returns before the venue has said anything, so the challenge comes later:
    // the connection waits for it across polls, for a while.
    private_connection_ = std::move(*connection);
    challenge_ = PendingChallenge{setup_.clock() + challenge_wait_ms, reopening};
    return {};
}

bool KrakenAdapter::answer_challenge(std::vector<Event>& events) {
    auto answered = read_challenge();
    if (answered && !*answered) return true;
    const bool reopening = challenge_->reopening;
    challenge_.reset();
    if (!answered) {
        private_connection_.reset();
        return true;
    }
    private_stream_active_ = true;
    if (reopening) events.push_back(Event{Event::Reconnected{}});
    return false;
}

std::expected<bool, model::ExchangeError> KrakenAdapter::read_challenge() {
    for (;;) {
        net::WsReceived item = private_connection_->recv();
        if (!item) return std::unexpected(std::move(item.error()));
        if (!item->has_value()) {
            // An ended connection brings no challenge any more; a live one has until the deadline.
            if (!private_connection_->is_open() || setup_.clock() >= challenge_->deadline_ms)
                return std::unexpected(model::ExchangeError::not_connected());
            return false;
        }
        static constexpr model::KeptMember challenge_members[] = {{"event"}, {"message"}};
        static constexpr model::KeptValue challenge_keep{challenge_members};
        auto message = read_document(**item, challenge_keep);
        if (!message) return std::unexpected(std::move(message.error()));
        const std::string* event = optional_stream_text(*message, "event");
        if (message->kind() != Kind::Object || event == nullptr || *event != "challenge") continue;
        const std::string* challenge = optional_stream_text(*message, "message");
        if (challenge == nullptr) return std::unexpected(model::ExchangeError::deserialization("missing challenge message"));

        auto signature = kraken_sign_with_key(signing_key_, digest_bytes(sha256(*challenge)));
        if (!signature) return std::unexpected(std::move(signature.error()));
        for (std::string_view feed : futures_private_feeds) {
            const SecretString subscription = fill_secret_template(
                futures_private_subscription, {feed, credentials_->api_key.view(), *challenge, signature->view()});
            if (auto sent = private_connection_->send(subscription.view()); !sent)
                return std::unexpected(std::move(sent.error()));
        }
        return true;
    }
}

}  // namespace tarvex::exchanges::kraken
