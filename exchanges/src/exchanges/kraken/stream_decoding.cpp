// The stream message decoders: spot WebSocket v2 messages by "channel" (the account channels
// among them), Futures v1 messages by "feed", and the Futures account stream's feeds. Every text
// is read whole into a key-ordered document once.
#include <algorithm>
#include <array>

#include "exchanges/kraken/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/depth_levels.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "tarvex/exchanges/stream_fields.hpp"
#include "tarvex/model/quoted.hpp"

namespace tarvex::exchanges::kraken {
namespace {

using model::BufferedValue;
using model::Decimal;
using model::Event;
using Kind = model::BufferedValue::Kind;

template <class T>
using Read = std::expected<T, model::ExchangeError>;

// Faults found by the decoders themselves share this one kind; only the text tells them apart.
model::ExchangeError stream_fault(std::string text) { return model::ExchangeError::deserialization(std::move(text)); }

// A member read as a decimal when it is one; none when absent, of another kind or unreadable.
std::optional<Decimal> stream_optional_decimal(const BufferedValue& object, std::string_view key) {
    const BufferedValue* value = document_member(object, key);
    if (value == nullptr) return std::nullopt;
    auto decimal = json_decimal(*value);
    return decimal ? std::optional<Decimal>(*decimal) : std::nullopt;
}

// None covers a missing side as well as an unknown word, and the match is case-sensitive. Callers
// that must report the word read it again from the element.
std::optional<model::Side> stream_side(const BufferedValue& object) {
    const std::string* side = optional_stream_text(object, "side");
    if (side == nullptr) return std::nullopt;
    if (*side == "buy") return model::Side::Buy;
    if (*side == "sell") return model::Side::Sell;
    return std::nullopt;
}

// A member of another kind, a number or null for instance, counts as absent. The pointer leads
// into the parsed message and must not outlive it.
const std::string* stream_text_member(const BufferedValue& object, std::string_view key) {
    const BufferedValue* value = document_member(object, key);
    return value != nullptr && value->kind() == Kind::Text ? &value->as_text() : nullptr;
}

// ---- spot, WebSocket v2 --------------------------------------------------------------------

Read<model::Symbol> spot_symbol(const BufferedValue& element) {
    // A market the text does not give is an error here. kraken_refused_book relies on that to tell
    // whether a refused message can be pinned to one market.
    const std::string* text = stream_text_member(element, "symbol");
    if (text == nullptr) return std::unexpected(stream_fault("missing ws symbol"));
    auto symbol = split_symbol(*text);
    if (!symbol) return std::unexpected(stream_fault("bad ws symbol " + model::quoted_short(*text)));
    return std::move(*symbol);
}

// The element's own time, an RFC 3339 text read to the millisecond; 0 where it carries none.
Read<int64_t> spot_time(const BufferedValue& element) {
    return stream_rfc3339_time(document_member(element, "timestamp"), "timestamp");
}

// The levels of a book side, each {"price","qty"}: a placeholder is passed over, and a level that
// does not read or that no book can hold refuses the whole message.
Read<std::vector<model::BookLevel>> book_levels(const BufferedValue& levels) {
    std::vector<model::BookLevel> out;
    // as_list needs a list, so the caller must have checked the kind; spot_book and futures_levels
    // both do.
    out.reserve(levels.as_list().size());
    for (const BufferedValue& level : levels.as_list()) {
        auto price = kraken_decimal_field(level, "price");
        if (!price) return std::unexpected(std::move(price.error()));
        auto quantity = kraken_decimal_field(level, "qty");
        if (!quantity) return std::unexpected(std::move(quantity.error()));
        if (placeholder_level(*price, *quantity)) continue;  // no level: neither the book's nor its checksum's
        // Comes after the placeholder test, so that a level meant to be passed over cannot refuse
        // the message.
        if (const char* fault = level_fault(*price, *quantity)) return std::unexpected(stream_fault(fault));
        out.push_back({*price, *quantity});
    }
    return out;
}

Read<Event> spot_book(const BufferedValue& element, bool snapshot) {
    auto symbol = spot_symbol(element);
    if (!symbol) return std::unexpected(std::move(symbol.error()));
    const BufferedValue* bids = document_member(element, "bids");
    const BufferedValue* asks = document_member(element, "asks");
    // Both sides must be present as lists, though either may be empty: an update that touches bids
    // alone can have an empty "asks".
    if (bids == nullptr || asks == nullptr || bids->kind() != Kind::List || asks->kind() != Kind::List)
        return std::unexpected(stream_fault("missing depth levels"));
    auto bid_levels = book_levels(*bids);
    if (!bid_levels) return std::unexpected(std::move(bid_levels.error()));
    auto ask_levels = book_levels(*asks);
    if (!ask_levels) return std::unexpected(std::move(ask_levels.error()));
    auto time = spot_time(element);
    if (!time) return std::unexpected(std::move(time.error()));
    if (snapshot) {
        // The 0 stands where a Futures snapshot puts its "seq". Spot elements are given no
        // sequence number here; their books are matched with the checksums that spot_message
        // collects.
        model::OrderBookSnapshot book{std::move(*symbol), 0, std::move(*bid_levels), std::move(*ask_levels), *time};
        drop_empty_levels(book);
        return Event{std::move(book)};
    }
    // Unlike the snapshot, a delta does not go through drop_empty_levels: a level of quantity zero
    // is how the venue says that a price has left the book, and the receiver needs to see it. Both
    // zeros are the sequence range, which spot does not fill.
    return Event{model::BookDelta{std::move(*symbol), 0, 0, std::move(*bid_levels), std::move(*ask_levels), *time}};
}

Read<Event> spot_trade(const BufferedValue& element) {
    auto symbol = spot_symbol(element);
    if (!symbol) return std::unexpected(std::move(symbol.error()));
    auto price = kraken_decimal_field(element, "price");
    if (!price) return std::unexpected(std::move(price.error()));
    auto quantity = kraken_decimal_field(element, "qty");
    if (!quantity) return std::unexpected(std::move(quantity.error()));
    // An impossible trade refuses the whole message here, while the Futures side drops just that
    // trade.
    if (const char* fault = trade_fault(*price, *quantity)) return std::unexpected(stream_fault(fault));
    const std::optional<model::Side> side = stream_side(element);
    if (!side) {
        // stream_side gives no reason, so the text is read again for the message; a missing side
        // is reported as an empty word.
        const std::string* text = stream_text_member(element, "side");
        return std::unexpected(stream_fault("unknown side " + model::quoted_short(text != nullptr ? *text : std::string())));
    }
    auto time = spot_time(element);
    if (!time) return std::unexpected(std::move(time.error()));
    return Event{model::TradePrint{std::move(*symbol), *price, *quantity, *side, *time}};
}

Read<Event> spot_ticker(const BufferedValue& element) {
    auto symbol = spot_symbol(element);
    if (!symbol) return std::unexpected(std::move(symbol.error()));
    model::Ticker ticker{std::move(*symbol), {}, {}, {}, {}, 0};
    // Each name is paired with a pointer to the field it fills. The four figures are all required:
    // the first one that is missing or unreadable refuses the message, so a half-filled ticker
    // cannot leave this function.
    for (auto [key, field] : {std::pair{"last", &ticker.last}, std::pair{"bid", &ticker.bid},
                              std::pair{"ask", &ticker.ask}, std::pair{"volume", &ticker.volume}}) {
        auto value = kraken_decimal_field(element, key);
        if (!value) return std::unexpected(std::move(value.error()));
        *field = *value;
    }
    auto time = spot_time(element);
    if (!time) return std::unexpected(std::move(time.error()));
    ticker.timestamp = *time;
    return Event{std::move(ticker)};
}

// One execution report; none for an element the channel does not describe an order with.
Read<std::optional<Event>> spot_execution(const BufferedValue& element) {
    const std::string* side_text = stream_text_member(element, "side");
    const std::string* type_text = stream_text_member(element, "order_type");
    // The empty optional is a success without an event, not an error. Past this line the element
    // counts as an order, and a missing order_id, a bad symbol or an unknown side refuses the
    // message.
    if (element.kind() != Kind::Object || side_text == nullptr || type_text == nullptr) return std::nullopt;
    const std::string* id = stream_text_member(element, "order_id");
    if (id == nullptr) return std::unexpected(stream_fault("missing order_id"));
    const std::string* status_text = stream_text_member(element, "order_status");
    // A missing status becomes an empty text, which matches none of the words below and so reads
    // as New.
    const std::string_view status = status_text != nullptr ? std::string_view(*status_text) : std::string_view();
    auto symbol = spot_symbol(element);
    if (!symbol) return std::unexpected(std::move(symbol.error()));
    const std::optional<model::Side> side = stream_side(element);
    if (!side) return std::unexpected(stream_fault("unknown side " + model::quoted_short(*side_text)));
    // With other types refused here, the choice between two types further down can take whatever
    // is not "limit" as a market order.
    if (*type_text != "limit" && *type_text != "market")
        return std::unexpected(stream_fault("unknown order type " + model::quoted_short(*type_text)));

    model::Order order;
    order.id = *id;
    // An empty client id is the same as none, so the order's optional id stays unset.
    if (const std::string* client = stream_text_member(element, "cl_ord_id"); client != nullptr && !client->empty())
        order.client_order_id = *client;
    order.symbol = std::move(*symbol);
    order.side = *side;
    order.order_type = *type_text == "limit" ? model::OrderType::Limit : model::OrderType::Market;
    // Both spellings of canceled are taken. A status outside these words is no error: the order is
    // reported as New.
    if (status == "partially_filled") order.status = model::OrderStatus::PartiallyFilled;
    else if (status == "filled") order.status = model::OrderStatus::Filled;
    else if (status == "canceled" || status == "cancelled") order.status = model::OrderStatus::Canceled;
    else if (status == "expired") order.status = model::OrderStatus::Expired;
    else order.status = model::OrderStatus::New;
    // The sizes fall back to zero when missing or unreadable, so a report without them still gives
    // its id and status.
    order.quantity = stream_optional_decimal(element, "order_qty").value_or(Decimal{});
    order.filled_quantity = stream_optional_decimal(element, "cum_qty").value_or(Decimal{});
    // A price of zero or less means no price. An order with avg_price 0, as before its first fill,
    // gets no average price rather than an average of zero.
    const auto positive = [](std::optional<Decimal> v) { return v && *v > Decimal{} ? v : std::nullopt; };
    order.price = positive(stream_optional_decimal(element, "limit_price"));
    order.average_price = positive(stream_optional_decimal(element, "avg_price"));
    return Event{std::move(order)};
}

// The whole list becomes one event, where the other channels give one for each element. A single
// unreadable entry refuses the list, since a partial one would look complete. An empty list still
// gives an event, with no balances in it. The last figure of each balance is left at zero, as the
// element is read for one amount.
Read<Event> spot_balances(const BufferedValue& data) {
    std::vector<model::Balance> balances;
    for (const BufferedValue& element : data.as_list()) {
        const std::string* asset = stream_text_member(element, "asset");
        if (asset == nullptr) return std::unexpected(stream_fault("missing balance asset"));
        auto balance = kraken_decimal_field(element, "balance");
        if (!balance) return std::unexpected(std::move(balance.error()));
        balances.push_back({*asset, *balance, Decimal{}});
    }
    return Event{std::move(balances)};
}

// The book element's checksum: none where it carries none; one that is no JSON integer of 32
// unsigned bits cannot be the venue's, and the book it was to verify is in doubt.
Read<std::optional<uint32_t>> book_checksum(const BufferedValue& element) {
    const BufferedValue* value = document_member(element, "checksum");
    if (value == nullptr) return std::nullopt;
    // The range test comes before the narrowing cast: 4294967295 passes, while 4294967296 would be
    // cut to 0 and is refused. A checksum of 0 is a real value, apart from none.
    if (value->kind() != Kind::Unsigned || value->as_unsigned() > UINT32_MAX)
        return std::unexpected(stream_fault("checksum not a 32-bit integer"));
    return static_cast<uint32_t>(value->as_unsigned());
}

// Turns one channel message into events, all or nothing: when an element is refused, the events
// already made from the elements before it are dropped with it.
Read<std::vector<Event>> spot_message(const BufferedValue& message, std::string_view channel, BookChecksums& checksums) {
    // This one empty list serves as a marker as well as a default. Comparing addresses tells a
    // message whose "data" is missing or no list from one whose list is merely empty, which the
    // contents could not show.
    static const BufferedValue no_data = BufferedValue::list({});
    const BufferedValue* found = document_member(message, "data");
    const BufferedValue& data = found != nullptr && found->kind() == Kind::List ? *found : no_data;
    // A book message without its elements has lost them.
    if (channel == "book" && &data == &no_data) return std::unexpected(stream_fault("missing book data"));
    std::vector<Event> events;
    if (channel == "balances") {
        auto event = spot_balances(data);
        if (!event) return std::unexpected(std::move(event.error()));
        events.push_back(std::move(*event));
        return events;
    }
    const std::string* type = stream_text_member(message, "type");
    // A missing type, or a word other than "snapshot", makes the book elements changes to an
    // existing book.
    const bool snapshot = type != nullptr && *type == "snapshot";
    events.reserve(data.as_list().size());
    for (const BufferedValue& element : data.as_list()) {
        // The element decoders return Read<Event>, which converts into this wider type;
        // spot_execution is the one that uses the empty state.
        Read<std::optional<Event>> event = std::nullopt;
        if (channel == "book") {
            // Read before the book, so an unusable checksum refuses the message without its levels
            // being looked at.
            auto checksum = book_checksum(element);
            if (!checksum) return std::unexpected(std::move(checksum.error()));
            event = spot_book(element, snapshot);
            // Pushed for each book element, also when it carries no checksum. As spot_book gives
            // an event whenever it succeeds, entry i here belongs to event i.
            checksums.push_back(*checksum);
        }
        else if (channel == "trade") event = spot_trade(element);
        else if (channel == "ticker") event = spot_ticker(element);
        else if (channel == "executions") event = spot_execution(element);
        else return events;
        if (!event) return std::unexpected(std::move(event.error()));
        // An execution element that describes no order leaves the optional empty and adds nothing.
        if (*event) events.push_back(std::move(**event));
    }
    return events;
}

// ---- Futures, WebSocket v1 -----------------------------------------------------------------

// A Futures book side: none when the message has no such member.
Read<std::vector<model::BookLevel>> futures_levels(const BufferedValue& message, std::string_view key) {
    const BufferedValue* list = document_member(message, key);
    // An absent side reads as an empty one, where spot_book refuses the message. A member that is
    // there but is no list is still an error.
    if (list == nullptr) return std::vector<model::BookLevel>{};
    if (list->kind() != Kind::List) return std::unexpected(stream_fault("missing depth levels"));
    return book_levels(*list);
}

// A book message's "seq": a JSON integer of 64 unsigned bits. Every "book" message carries one, as
// its product's numbering needs; a snapshot without one has 0.
Read<uint64_t> futures_seq(const BufferedValue& message, bool required) {
    const BufferedValue* value = document_member(message, "seq");
    // Only an absent member is excused, and only for a snapshot; a "seq" of another kind is
    // refused in both cases.
    if (value == nullptr && !required) return 0;
    if (value == nullptr || value->kind() != Kind::Unsigned) return std::unexpected(stream_fault("missing seq"));
    return value->as_unsigned();
}

// A book message's "timestamp" in milliseconds; 0 where it carries none.
Read<int64_t> futures_book_time(const BufferedValue& message) {
    const BufferedValue* value = document_member(message, "timestamp");
    if (value == nullptr) return 0;
    // A time that is present but unreadable is an error, so the 0 above keeps its one meaning.
    const std::optional<int64_t> time = json_signed_integer(*value);
    if (!time) return std::unexpected(stream_fault("timestamp not a time in milliseconds"));
    return *time;
}

// The sequence number travels inside the snapshot itself. The separate FuturesBookSeq is filled
// for single changes only and stays empty here.
Read<Event> futures_book_snapshot(const BufferedValue& message, const model::Symbol& symbol) {
    auto seq = futures_seq(message, false);
    if (!seq) return std::unexpected(std::move(seq.error()));
    auto time = futures_book_time(message);
    if (!time) return std::unexpected(std::move(time.error()));
    auto bids = futures_levels(message, "bids");
    if (!bids) return std::unexpected(std::move(bids.error()));
    auto asks = futures_levels(message, "asks");
    if (!asks) return std::unexpected(std::move(asks.error()));
    model::OrderBookSnapshot book{symbol, *seq, std::move(*bids), std::move(*asks), *time};
    drop_empty_levels(book);
    return Event{std::move(book)};
}

// A "book" message: one level of one side, and its place in the product's numbering, which is
// `numbering` once the message reads. A placeholder gives no event, yet takes its place.
Read<std::optional<Event>> futures_book_change(const BufferedValue& message, const model::Symbol& symbol,
                                               FuturesBookSeq& numbering) {
    // A change without its number is refused, since the receiver could not tell whether one before
    // it was lost.
    auto seq = futures_seq(message, true);
    if (!seq) return std::unexpected(std::move(seq.error()));
    auto time = futures_book_time(message);
    if (!time) return std::unexpected(std::move(time.error()));
    const std::optional<model::Side> side = stream_side(message);
    if (!side) {
        const std::string* text = stream_text_member(message, "side");
        return std::unexpected(stream_fault("unknown side " + model::quoted_short(text != nullptr ? *text : std::string())));
    }
    auto price = kraken_decimal_field(message, "price");
    if (!price) return std::unexpected(std::move(price.error()));
    auto quantity = kraken_decimal_field(message, "qty");
    if (!quantity) return std::unexpected(std::move(quantity.error()));
    const bool placeholder = placeholder_level(*price, *quantity);
    // A placeholder skips the level check, as it is not going into the book; other levels must
    // pass it.
    if (const char* fault = placeholder ? nullptr : level_fault(*price, *quantity)) return std::unexpected(stream_fault(fault));
    // Set after the last check that can refuse the message and before the placeholder returns. If
    // a placeholder numbered 42 were not noted, the change numbered 43 would look like a gap. The
    // pointer leads to the symbol inside the caller's product map, so the numbering must not
    // outlive that map or a change to its entries.
    numbering = FuturesBookSeq{&symbol, *seq};
    if (placeholder) return std::nullopt;
    // One message is one step, so the first and last sequence numbers are equal: "seq" 42 gives
    // the range 42 to 42.
    model::BookDelta delta{symbol, *seq, *seq, {}, {}, *time};
    (*side == model::Side::Buy ? delta.bids : delta.asks).push_back({*price, *quantity});
    return Event{std::move(delta)};
}

std::optional<Event> futures_trade(const BufferedValue& trade, const model::Symbol& symbol) {
    auto price = stream_optional_decimal(trade, "price");
    auto quantity = stream_optional_decimal(trade, "qty");
    const std::optional<model::Side> side = stream_side(trade);
    // An incomplete or impossible trade is dropped alone. In a "trade_snapshot" the other trades
    // still come through, which an error would prevent.
    if (!price || !quantity || !side || impossible_trade(*price, *quantity)) return std::nullopt;
    return Event{model::TradePrint{symbol, *price, *quantity, *side, stream_time(trade, "time")}};
}

// Routes a message by its feed after turning the venue's product id into our symbol. The book
// feeds refuse what they cannot read, because a lost change spoils the book from then on; the
// trade and ticker feeds pass over what they cannot read.
Read<std::vector<Event>> futures_message(const BufferedValue& message, std::string_view feed, const SymbolMap& products,
                                         const DerivativesWatch& feeds, FuturesBookSeq& numbering) {
    std::vector<Event> events;
    const bool book = feed == "book" || feed == "book_snapshot";
    const std::string* product = stream_text_member(message, "product_id");
    // A book message that names no product leaves every book in doubt.
    if (book && product == nullptr) return std::unexpected(stream_fault("missing product_id"));
    // The map's own entry is used, not a copy, because futures_book_change hands its address on to
    // the caller.
    const model::Symbol* symbol = product != nullptr ? products.find(*product) : nullptr;
    // Not an error: a product outside the map is not followed, and a feed that names no product
    // has nothing for these decoders.
    if (symbol == nullptr) return events;
    if (feed == "book_snapshot") {
        auto event = futures_book_snapshot(message, *symbol);
        if (!event) return std::unexpected(std::move(event.error()));
        events.push_back(std::move(*event));
    } else if (feed == "book") {
        auto event = futures_book_change(message, *symbol, numbering);
        if (!event) return std::unexpected(std::move(event.error()));
        if (*event) events.push_back(std::move(**event));
    } else if (feed == "trade") {
        if (auto trade = futures_trade(message, *symbol)) events.push_back(std::move(*trade));
    } else if (feed == "trade_snapshot") {
        const BufferedValue* trades = document_member(message, "trades");
        if (trades == nullptr || trades->kind() != Kind::List) return events;
        for (const BufferedValue& trade : trades->as_list())
            if (auto event = futures_trade(trade, *symbol)) events.push_back(std::move(*event));
    } else if (feed == "ticker") {
        // One ticker message can give up to three events, in this order: ticker, funding rate,
        // mark and index. They share this time.
        const int64_t time = stream_time(message, "time");
        const std::optional<Decimal> mark = stream_optional_decimal(message, "markPrice");
        // The last price decides whether there is a ticker at all; bid, ask and volume become zero
        // when missing. The funding and index events below do not depend on it.
        if (auto last = stream_optional_decimal(message, "last")) {
            const auto or_zero = [&](std::string_view key) { return stream_optional_decimal(message, key).value_or(Decimal{}); };
            events.push_back(Event{model::Ticker{*symbol, *last, or_zero("bid"), or_zero("ask"), or_zero("volume"), time}});
        }
        const auto rate = stream_optional_decimal(message, "relative_funding_rate");
        // Funding and mark/index arrive in the same feed, so what the caller subscribed to is
        // sorted out here and not by the venue. Both events need the mark price as well as their
        // own figure.
        if (is_subscribed(feeds, *product, DerivativeStream::Funding) && rate && mark)
            events.push_back(Event{model::DerivativesEvent{model::FundingRate{*symbol, *rate, *mark, time}}});
        const auto index = stream_optional_decimal(message, "index");
        if (is_subscribed(feeds, *product, DerivativeStream::MarkIndex) && index && mark)
            events.push_back(Event{model::DerivativesEvent{model::MarkIndex{*symbol, *mark, *index, time}}});
    }
    return events;
}

// One order of the account stream by the Futures order rule, with the status its feed gives.
Read<Event> futures_private_order(const BufferedValue& order, model::OrderStatus status) {
    // Buy and sell come as the numbers 0 and 1 here, not as words, so stream_side cannot be used.
    // Another number, or a text, refuses the order instead of falling to one side.
    const BufferedValue* direction = document_member(order, "direction");
    if (direction == nullptr || direction->kind() != Kind::Unsigned || direction->as_unsigned() > 1)
        return std::unexpected(stream_fault("missing order direction"));
    const std::string* type = stream_text_member(order, "type");
    const std::string* instrument = stream_text_member(order, "instrument");
    // The product's market is the part between its first and second "_" (PF_XBTUSD: XBTUSD).
    std::string_view market = instrument != nullptr ? std::string_view(*instrument) : std::string_view();
    // The leading part goes first, then whatever follows the next "_": "A_XBTUSD_B" becomes
    // "XBTUSD_B" and then "XBTUSD". When no second "_" follows, find gives npos and substr keeps
    // the rest. A name without any "_" is used whole.
    if (const size_t first = market.find('_'); first != std::string_view::npos) {
        market.remove_prefix(first + 1);
        market = market.substr(0, market.find('_'));
    }
    model::Order read;
    const std::string* id = stream_text_member(order, "order_id");
    // A missing id gives an order with an empty id, where a spot execution is refused.
    read.id = id != nullptr ? *id : std::string();
    if (const std::string* client = stream_text_member(order, "cli_ord_id"); client != nullptr && !client->empty())
        read.client_order_id = *client;
    // The symbol is worked out from the name itself, because the account decoder is not given the
    // product map.
    read.symbol = kraken_pair_symbol(market);
    read.side = direction->as_unsigned() == 0 ? model::Side::Buy : model::Side::Sell;
    // A type that kraken_futures_is_limit does not accept, a missing one included, becomes a
    // market order.
    read.order_type = kraken_futures_is_limit(type != nullptr ? std::string_view(*type) : std::string_view())
                          ? model::OrderType::Limit
                          : model::OrderType::Market;
    read.status = status;
    read.quantity = stream_optional_decimal(order, "qty").value_or(Decimal{});
    read.filled_quantity = stream_optional_decimal(order, "filled").value_or(Decimal{});
    // As for spot, a price of zero or less is taken as no price.
    if (auto price = stream_optional_decimal(order, "limit_price"); price && *price > Decimal{}) read.price = *price;
    return Event{std::move(read)};
}

Read<std::vector<Event>> futures_private_message(const BufferedValue& message, std::string_view feed) {
    std::vector<Event> events;
    if (feed == "open_orders") {
        const BufferedValue* order = document_member(message, "order");
        if (order == nullptr) return events;
        const BufferedValue* cancel = document_member(message, "is_cancel");
        // Only a JSON true counts as a cancel; an absent flag or a text gives New. A partly filled
        // order also reads New, and its progress shows in filled_quantity.
        const bool canceled = cancel != nullptr && cancel->kind() == Kind::Bool && cancel->as_bool();
        auto event = futures_private_order(*order, canceled ? model::OrderStatus::Canceled : model::OrderStatus::New);
        if (!event) return std::unexpected(std::move(event.error()));
        events.push_back(std::move(*event));
    } else if (feed == "open_orders_snapshot") {
        const BufferedValue* orders = document_member(message, "orders");
        if (orders == nullptr || orders->kind() != Kind::List) return events;
        // One order that does not read refuses the whole snapshot, because a shorter list would
        // pass for the full set of open orders.
        for (const BufferedValue& order : orders->as_list()) {
            auto event = futures_private_order(order, model::OrderStatus::New);
            if (!event) return std::unexpected(std::move(event.error()));
            events.push_back(std::move(*event));
        }
    } else if (feed == "balances" || feed == "balances_snapshot") {
        const BufferedValue* holding = document_member(message, "holding");
        // Without a "holding" object there is no event, whereas an empty object gives an event
        // with no balances.
        if (holding == nullptr || holding->kind() != Kind::Object) return events;
        std::vector<model::Balance> balances;
        balances.reserve(holding->as_object().size());
        // The member names are the assets and the values their amounts. One unreadable amount
        // refuses the message, so that an asset does not silently go missing from the list.
        for (const auto& [asset, value] : holding->as_object()) {
            auto free = json_decimal(value);
            if (!free) return std::unexpected(std::move(free.error()));
            balances.push_back({asset, *free, Decimal{}});
        }
        events.push_back(Event{std::move(balances)});
    }
    return events;
}

// The members the decoders read at the top of a message, of either interface; the rest of a
// message is checked and let go. The venue writes its figures as JSON numbers with every digit
// they have (a book checksum is made of them, trailing zeros included), so the members read as
// decimals keep the texts of their numbers rather than going through a float.
constexpr model::KeptValue stream_digits{{}, nullptr, true, true, true};
// The text "0.5000" keeps its four decimals this way; as a float it would come back as 0.5, and a
// checksum made from the digits would no longer match.
constexpr model::KeptMember stream_level_members[] = {{"price", &stream_digits}, {"qty", &stream_digits}};
constexpr model::KeptValue stream_level_keep{stream_level_members};
// One list for the elements of the spot channels and for the trades of a Futures snapshot. A
// decoder that starts to read another decimal from an element should have its name added here, so
// that its digits are kept.
constexpr model::KeptMember stream_element_members[] = {
    {"price", &stream_digits},       {"qty", &stream_digits},         {"last", &stream_digits},      {"bid", &stream_digits},
    {"ask", &stream_digits},         {"volume", &stream_digits},      {"balance", &stream_digits},   {"order_qty", &stream_digits},
    {"cum_qty", &stream_digits},     {"limit_price", &stream_digits}, {"avg_price", &stream_digits}, {"bids", &stream_level_keep},
    {"asks", &stream_level_keep}};
// The false lets members outside the list through as well: "symbol", "side", "checksum" and
// "order_id" are not listed, yet the decoders read them. The list just picks the numbers whose
// digits are kept.
constexpr model::KeptValue stream_element_keep{stream_element_members, nullptr, false};
constexpr model::KeptMember stream_order_members[] = {{"qty", &stream_digits}, {"filled", &stream_digits}, {"limit_price", &stream_digits}};
// Unlisted members come through here too, as "direction", "instrument" and "order_id" must.
constexpr model::KeptValue stream_order_keep{stream_order_members, nullptr, false};
// Asset names are not known ahead, so no members are listed and the digits rule applies to the
// value of each one.
constexpr model::KeptValue stream_holding_keep{{}, &stream_digits, false};
// Here the list does decide what is seen: a top-level member that is not named is gone before the
// decoders look for it, and reads as absent. Both interfaces share it because the filter is chosen
// before the message has shown which one wrote it.
constexpr model::KeptMember message_members[] = {
    {"feed"},      {"channel"},          {"data", &stream_element_keep},  {"event"},
    {"type"},      {"product_id"},       {"seq"},
    {"bids", &stream_level_keep}, {"asks", &stream_level_keep}, {"timestamp"},
    {"price", &stream_digits},    {"qty", &stream_digits},      {"side"},
    {"trades", &stream_element_keep},           {"time"},
    {"markPrice", &stream_digits}, {"last", &stream_digits},    {"bid", &stream_digits},
    {"ask", &stream_digits},      {"volume", &stream_digits},   {"relative_funding_rate", &stream_digits},
    {"index", &stream_digits},    {"order", &stream_order_keep}, {"is_cancel"},
    {"orders", &stream_order_keep},     {"holding", &stream_holding_keep}};
constexpr model::KeptValue message_keep{message_members};

}  // namespace


// For callers that do not verify books: the checksums and the numbering are gathered as usual and
// then thrown away.
std::expected<std::vector<Event>, model::ExchangeError> kraken_decode_message(std::string_view text, const SymbolMap& products,
                                                                       const DerivativesWatch& feeds) {
    BookChecksums checksums;
    FuturesBookSeq numbering;
    return kraken_decode_message(text, products, feeds, checksums, numbering);
}

// The two out-parameters belong to this text alone. A spot book fills `checksums`, one entry for
// each event; a Futures "book" change fills `numbering`, even when its placeholder gives no event.
// After an error both are empty, so a caller may look at them without checking the result first.
std::expected<std::vector<Event>, model::ExchangeError> kraken_decode_message(std::string_view text, const SymbolMap& products,
                                                                       const DerivativesWatch& feeds,
                                                                       BookChecksums& checksums, FuturesBookSeq& numbering) {
    // Cleared before parsing, because the early returns below would otherwise leave the values of
    // the previous message in place.
    checksums.clear();
    numbering = {};
    auto message = read_document(text, message_keep);
    if (!message) return std::unexpected(std::move(message.error()));
    // JSON that is no object carries nothing to decode and is not an error; text that is no JSON
    // is one.
    if (message->kind() != Kind::Object) return std::vector<Event>{};
    // The message alone says which interface wrote it. A Futures message with an "event" is the
    // protocol's answer (subscribed, unsubscribed, an error), whatever feed it names.
    if (const std::string* feed = stream_text_member(*message, "feed")) {
        if (document_member(*message, "event") != nullptr) return std::vector<Event>{};
        auto events = futures_message(*message, *feed, products, feeds, numbering);
        if (!events) numbering = {};
        return events;
    }
    if (const std::string* channel = stream_text_member(*message, "channel")) {
        auto events = spot_message(*message, *channel, checksums);
        // With three book elements of which the third is refused, two checksums are already stored
        // while their events are gone. They must not be left behind for the caller to match.
        if (!events) checksums.clear();
        return events;
    }
    // Neither name is present, as in the answers to spot requests, which kraken_stream_answer
    // reads.
    return std::vector<Event>{};
}

// Names the books left in doubt by a text the decoder refused: none, one, or every one. The
// decoder's error does not carry the market, so the text is parsed again, this time for its
// routing members and without the levels. Where the market cannot be told, the answer widens to
// every book, since too narrow an answer would leave a wrong book in use.
RefusedBook kraken_refused_book(std::string_view text, const SymbolMap& products) {
    static constexpr model::KeptMember element_members[] = {{"symbol"}};
    static constexpr model::KeptValue element_keep{element_members};
    static constexpr model::KeptMember routing_members[] = {
        {"feed"}, {"channel"}, {"event"}, {"product_id"}, {"data", &element_keep}};
    static constexpr model::KeptValue routing_keep{routing_members};
    auto message = read_document(text, routing_keep);
    if (!message) return RefusedBook::every();  // no JSON: it may have been any book's
    if (message->kind() != Kind::Object) return RefusedBook::none();
    if (const std::string* feed = stream_text_member(*message, "feed")) {
        // A refused trade, ticker or protocol answer changes no book.
        if (document_member(*message, "event") != nullptr || (*feed != "book" && *feed != "book_snapshot"))
            return RefusedBook::none();
        const std::string* product = stream_text_member(*message, "product_id");
        if (product == nullptr) return RefusedBook::every();
        const model::Symbol* symbol = products.find(*product);
        // No book is followed for a product outside the map, so there is none to doubt.
        return symbol != nullptr ? RefusedBook::of(*symbol) : RefusedBook::none();
    }
    const std::string* channel = stream_text_member(*message, "channel");
    // The same holds for spot: channels other than "book" leave the books as they were.
    if (channel == nullptr || *channel != "book") return RefusedBook::none();
    // Each element names its market; a message whose elements do not name one alike leaves
    // every book in doubt.
    const BufferedValue* data = document_member(*message, "data");
    // Refusing the empty list also makes sure the loop below runs at least once, which the last
    // return depends on.
    if (data == nullptr || data->kind() != Kind::List || data->as_list().empty()) return RefusedBook::every();
    std::optional<model::Symbol> market;
    for (const BufferedValue& element : data->as_list()) {
        auto symbol = spot_symbol(element);
        // BTC/USD followed by ETH/USD ends here, as does an element without a readable symbol. The
        // comparison has to come before the symbol is moved into `market`.
        if (!symbol || (market && *market != *symbol)) return RefusedBook::every();
        market = std::move(*symbol);
    }
    // `market` has a value by now: the list is not empty, and each pass of the loop either set it
    // or returned.
    return RefusedBook::of(std::move(*market));
}

// Works in two steps. A plain search over the text spares market data a second parse; texts that
// contain one of the names are then parsed, because the name may stand inside a value or deeper in
// the message and prove nothing.
StreamAnswer kraken_stream_answer(std::string_view text) {
    // Spot answers name their "method", Futures answers their "event", refusals their "error";
    // market data names none of them.
    if (text.find(R"("method")") == std::string_view::npos && text.find(R"("event")") == std::string_view::npos &&
        text.find(R"("error")") == std::string_view::npos)
        return StreamAnswer::None;
    static constexpr model::KeptMember answer_members[] = {{"method"}, {"event"}, {"error"}, {"message"}};
    static constexpr model::KeptValue answer_keep{answer_members};
    auto message = read_document(text, answer_keep);
    // An unreadable text is not reported here, since reporting it is the decoder's part; it simply
    // answers no request.
    if (!message || message->kind() != Kind::Object) return StreamAnswer::None;
    // The refusal of a text for the venue's rate, which spot writes "Exceeded msg rate"; Futures
    // names its rate limit "apiLimitExceeded".
    const auto for_rate = [&] {
        // Either member may hold the words, and the search is for a substring, so text around the
        // phrase does no harm.
        return std::ranges::any_of(std::array{"error", "message"}, [&](const char* key) {
            const std::string* said = stream_text_member(*message, key);
            return said != nullptr && (said->find("Exceeded msg rate") != std::string::npos ||
                                       said->find("apiLimitExceeded") != std::string::npos);
        });
    };
    // Must come before the tests on "method" and "event". A spot refusal with "method":"subscribe"
    // and "error":"Exceeded msg rate" would otherwise count as an ordinary Channel answer, and the
    // rate limit would go unnoticed.
    if (for_rate()) return StreamAnswer::RateRefused;
    if (const std::string* method = stream_text_member(*message, "method")) {
        // Each symbol of a request is answered apart, a refusal as well as a success.
        return *method == "subscribe" || *method == "unsubscribe" ? StreamAnswer::Channel : StreamAnswer::None;
    }
    // Futures answers are counted by Request instead. Other events fall through to None.
    const std::string* event = stream_text_member(*message, "event");
    // An error answers the request it refuses.
    if (event != nullptr && (*event == "subscribed" || *event == "unsubscribed" || *event == "error"))
        return StreamAnswer::Request;
    return StreamAnswer::None;
}

// Reads the account feeds, whose orders and balances need no product map. It does not test for
// "event" as kraken_decode_message does: an answer such as "event":"subscribed" for "open_orders"
// names the feed but has no "order", and so gives no events.
std::expected<std::vector<Event>, model::ExchangeError> kraken_decode_futures_private(std::string_view text) {
    auto message = read_document(text, message_keep);
    if (!message) return std::unexpected(std::move(message.error()));
    // The kind is checked first, so a JSON list or a bare number ends as no events, as does an
    // object without a feed.
    const std::string* feed = message->kind() == Kind::Object ? stream_text_member(*message, "feed") : nullptr;
    if (feed == nullptr) return std::vector<Event>{};
    return futures_private_message(*message, *feed);
}

}  // namespace tarvex::exchanges::kraken
