// The market stream: the three subscriptions, each a (channel, product) pair a connection
// remembers once and writes, with a token only where the credentials hold a key, as it leaves;
// the books spread over connections that hold a limited number of level2 products each, and a
// book the venue refused for what its connection held subscribed again on one with room; the
// "heartbeats" channel on every connection, which keeps quiet channels open; the poll with its
// decoding, each connection's message count and the venue's answers to its requests; and the
// repair of a book that missed a change, asked of the venue by subscribing it again on its
// connection.
#include <algorithm>

#include "exchanges/coinbase/adapter.hpp"
#include "exchanges/coinbase/es256.hpp"
#include "tarvex/exchanges/stream_templates.hpp"

namespace tarvex::exchanges::coinbase {
namespace {

bool is_book(const StreamChannel& channel) {
    return channel.group == coinbase_channel_names[static_cast<size_t>(CoinbaseChannel::Book)];
}

CoinbaseChannel channel_named(std::string_view group) {
    if (group == coinbase_channel_names[static_cast<size_t>(CoinbaseChannel::Book)]) return CoinbaseChannel::Book;
    if (group == coinbase_channel_names[static_cast<size_t>(CoinbaseChannel::Ticker)]) return CoinbaseChannel::Ticker;
    return CoinbaseChannel::Trades;
}

StreamChannel pair_of(CoinbaseChannel channel, std::string product_id, model::Symbol product) {
    return StreamChannel{std::string(coinbase_channel_names[static_cast<size_t>(channel)]), std::move(product_id),
                         std::move(product)};
}

}  // namespace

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

size_t CoinbaseLink::books_held() const { return static_cast<size_t>(std::ranges::count_if(stream.channels(), is_book)); }

size_t CoinbaseLink::books_taken() const { return static_cast<size_t>(std::ranges::count_if(stream.held(), is_book)); }

CoinbaseLink* CoinbaseAdapter::link_holding(const StreamChannel& channel) {
    for (CoinbaseLink& link : links_)
        if (lists_channel(link.stream.channels(), channel)) return &link;
    return nullptr;
}

CoinbaseLink& CoinbaseAdapter::link_for(CoinbaseChannel channel) {
    if (channel != CoinbaseChannel::Book) return links_.front();
    for (CoinbaseLink& link : links_)
        if (link.has_book_room(book_room_)) return link;
    links_.push_back(new_link());
    return links_.back();
}

std::expected<void, model::ExchangeError> CoinbaseAdapter::subscribe_public(const model::Symbol& symbol,
                                                                     CoinbaseChannel channel) {
    if (auto routed = route_check(); !routed) return routed;
    // A key that is held must read before anything is connected: every text it signs depends on it.
    if (const std::optional<Credentials>& held = *credentials_; coinbase_holds_key(held)) {
        if (auto key = Es256Key::from_pem(held->extra->view()); !key) return std::unexpected(std::move(key.error()));
    }
    std::string product_id = coinbase_stream_product(symbol);
    model::Symbol product = coinbase_symbol_from_product(product_id);
    StreamChannel pair = pair_of(channel, std::move(product_id), product);
    CoinbaseLink* holding = link_holding(pair);
    // Where the product's other name holds the channel already, its messages serve this name too;
    // a channel that waits for room is held, and goes out as its turn comes.
    const bool shared = twin_holds(symbol, product, channel);
    if (!shared && !waits_for_room(product, channel)) {
        CoinbaseLink& link = holding != nullptr ? *holding : link_for(channel);
        auto sent = link.stream.subscribe(setup_.connector.get(), std::move(pair));
        if (!sent) {
            forget_idle_twin(product);
            return sent;
        }
        if (channel == CoinbaseChannel::Book) link.books.subscribed(product);
    }
    name_channel(symbol, product, channel, shared);
    return {};
}

std::expected<void, model::ExchangeError> CoinbaseAdapter::subscribe_trades(const model::Symbol& symbol) {
    return subscribe_public(symbol, CoinbaseChannel::Trades);
}

std::expected<void, model::ExchangeError> CoinbaseAdapter::subscribe_order_book(const model::Symbol& symbol) {
    return subscribe_public(symbol, CoinbaseChannel::Book);
}

std::expected<void, model::ExchangeError> CoinbaseAdapter::subscribe_ticker(const model::Symbol& symbol) {
    return subscribe_public(symbol, CoinbaseChannel::Ticker);
}

void CoinbaseAdapter::unsubscribe(const model::Symbol& symbol) {
    const std::string product_id = coinbase_stream_product(symbol);
    const model::Symbol product = coinbase_symbol_from_product(product_id);
    const std::array<bool, 3> ended = unname(symbol, product);
    // The venue hears the end of each channel no name holds any more; "heartbeats" stays.
    if (std::ranges::all_of(ended, std::identity{})) {
        for (CoinbaseLink& link : links_) {
            link.stream.unsubscribe(product);
            link.books.forget(product);
        }
    } else {
        for (size_t at = 0; at < ended.size(); ++at) {
            if (!ended[at]) continue;
            const StreamChannel pair = pair_of(static_cast<CoinbaseChannel>(at), product_id, product);
            if (CoinbaseLink* link = link_holding(pair)) link->stream.leave(pair);
        }
        if (ended[static_cast<size_t>(CoinbaseChannel::Book)])
            for (CoinbaseLink& link : links_) link.books.forget(product);
    }
    std::erase_if(refused_books_, [&](const CoinbaseRefusedBook& book) {
        return book.pair.market == product && ended[static_cast<size_t>(channel_named(book.pair.group))];
    });
    end_idle_links();
}

void CoinbaseAdapter::end_idle_links() {
    for (size_t at = 1; at < links_.size(); ++at) {
        CoinbaseLink& link = links_[at];
        if (!link.stream.channels().empty()) continue;
        link.stream.restart();
        link.book_room = coinbase_books_per_connection;
    }
}

void CoinbaseAdapter::refused_books(CoinbaseLink& link) {
    // The venue answers in order: when it refuses, it has answered every request before and none
    // after, so what it holds as far as it has answered is what it held when it refused.
    const size_t held = link.books_taken();
    RefusedSubscription refused = link.stream.refused_subscription();
    const auto asked = static_cast<size_t>(std::ranges::count_if(refused.asked, is_book));
    if (asked == 0) return;
    learn_book_room(held, asked);
    // The venue's word is that this connection is full: what it refused goes to another.
    link.book_room = held;
    const uint64_t now = setup_.clock();
    for (StreamChannel& channel : refused.dropped) {
        if (is_book(channel) && channel.market) link.books.forget(*channel.market);
        auto book = std::ranges::find_if(refused_books_,
                                         [&](const CoinbaseRefusedBook& known) { return known.pair.same_channel(channel); });
        if (book == refused_books_.end()) book = refused_books_.insert(book, CoinbaseRefusedBook{std::move(channel), {}, true});
        book->waiting = true;
        book->pacing.fault(now);
    }
}

void CoinbaseAdapter::learn_book_room(size_t held, size_t asked) {
    for (const CoinbaseLink& link : links_) books_seen_ = std::max(books_seen_, link.books_taken());
    // The venue takes fewer books than `held` + `asked` on one connection, and at least as many as
    // it has been seen to hold. A refusal below that (books held on another connection, a lone
    // book refused on an empty one) tells nothing of what every connection takes.
    const size_t most = held + asked - 1;
    if (most < std::max<size_t>(books_seen_, 1)) return;
    // A joined request refused whole leaves the figure anywhere between: the connections to come
    // are given the middle, so that a figure far below the request costs a few halvings, not a
    // refusal a book.
    book_room_ = std::min(book_room_, (books_seen_ + most + 1) / 2);
}

bool CoinbaseAdapter::waits_for_room(const model::Symbol& product, CoinbaseChannel channel) const {
    return std::ranges::any_of(refused_books_, [&](const CoinbaseRefusedBook& book) {
        return book.waiting && book.pair.market == product && channel_named(book.pair.group) == channel;
    });
}

void CoinbaseAdapter::place_refused_books() {
    const uint64_t now = setup_.clock();
    for (CoinbaseRefusedBook& book : refused_books_) {
        if (!book.waiting || !book.pacing.may_resync(now)) continue;
        book.pacing.resynced(now);
        const CoinbaseChannel kind = channel_named(book.pair.group);
        CoinbaseLink& link = link_for(kind);
        if (auto sent = link.stream.subscribe(setup_.connector.get(), book.pair); !sent) {
            book.pacing.fault(now);  // still waiting, and the next try waits its turn
            continue;
        }
        book.waiting = false;
        if (kind == CoinbaseChannel::Book && book.pair.market) link.books.subscribed(*book.pair.market);
    }
}

void CoinbaseAdapter::take_text(CoinbaseLink& link, const std::string& text, std::vector<model::Event>& events) {
    std::optional<uint64_t> sequence;
    auto decoded = coinbase_scan_hot_message(text, sequence);
    if (!decoded) {
        auto general = coinbase_decode_message(text, sequence);
        if (general) decoded = std::move(*general);
    }
    // The count is taken first: the message that shows a gap is already past it. A heartbeat
    // takes its place in the count like every other message.
    if (!count_message(link, sequence)) return;
    if (!decoded) {
        // A refused message still took its place in the count: the books it was of missed it.
        for (const RefusedBook& refused : coinbase_refused_book(text)) link.books.refused(refused);
        return;
    }
    // A text that gives nothing may be the venue's answer to a request, which the queue
    // follows: a refusal for the rate puts the request back, and the queue waits; one for what
    // the connection holds sends its books elsewhere.
    if (decoded->empty()) {
        if (coinbase_refuses_books(text)) refused_books(link);
        else (void)link.stream.take_answer(coinbase_stream_answer(text));
        return;
    }
    for (model::Event& event : *decoded) {
        if (!link.books.admit(event)) continue;
        if (twins_.empty()) events.push_back(std::move(event));
        else deliver(std::move(event), events);
    }
}

std::vector<model::Event> CoinbaseAdapter::poll_events() {
    std::vector<model::Event> events;
    for (CoinbaseLink& link : links_) {
        const uint64_t generation = link.stream.generation();
        link.books.begin_poll(generation);
        if (link.counted_generation != generation) {
            // A new connection counts its messages afresh.
            link.counted_generation = generation;
            link.last_sequence.reset();
        }
        link.stream.drain([&](const std::string& text) { take_text(link, text, events); });
    }
    end_idle_links();  // the venue may have refused a further connection all it held
    for (CoinbaseLink& link : links_) {
        // A request the venue left unanswered: the last resort is a new connection, which the
        // supervision opens, and which sends each of its books afresh.
        if (link.books.resync_due([&](const model::Symbol& product) { return resubscribe_book(link, product); }))
            link.stream.restart();
        link.stream.supervise(setup_.connector.get(), events);
    }
    // Once every connection that ended is replaced (and said so), the refused books go where
    // there is room.
    place_refused_books();
    return events;
}

bool CoinbaseAdapter::count_message(CoinbaseLink& link, std::optional<uint64_t> sequence) {
    if (!sequence) return true;  // a text without a count says nothing of what was lost
    // The venue sent the last message again: nothing was lost, and its events were taken once.
    if (link.last_sequence && *sequence == *link.last_sequence) return false;
    const bool gap = link.last_sequence && *sequence != *link.last_sequence + 1;
    link.last_sequence = sequence;
    if (gap) link.books.refused(RefusedBook::every());
    return true;
}

bool CoinbaseAdapter::resubscribe_book(CoinbaseLink& link, const model::Symbol& product) {
    const auto channels = link.stream.channels();
    const auto book = std::ranges::find_if(
        channels, [&](const StreamChannel& channel) { return is_book(channel) && channel.market == product; });
    return book != channels.end() && link.stream.resubscribe(*book);
}

}  // namespace tarvex::exchanges::coinbase
