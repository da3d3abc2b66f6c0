// USD-M's conditional orders as its Algo Service describes them: the algo order object of a
// placement, a query or the open list, the confirmation of a cancel, and the orders met of them.
// An algo order fills nothing itself: once triggered it becomes an ordinary order, whose fills
// and status are the conditional order's from then on.
#include "exchanges/binance/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/model/field_readers.hpp"

namespace tarvex::exchanges::binance {
namespace {

using model::OrderStatus;
using model::OrderType;
using model::Presence;
namespace fields = model::fields;

// Turns the venue's JSON about conditional orders into raw text records and model orders, and
// keeps a bounded memory of the ones met. Replies pass through the field tables into RawAlgoOrder,
// whose quantity and price stay text until the conversion parses them. AlgoOrders keeps three
// structures in step: the records by algo id, the ids in order of arrival, and an index from pair
// and ordinary order id back to the algo id. The same reading of the status serves the conversion
// and the list of orders still awaiting a trigger.
constexpr model::FieldSpec<RawAlgoOrder> algo_fields[] = {
    {"algoId", Presence::Required, fields::text_u64<&RawAlgoOrder::algoId>, text_path_only<RawAlgoOrder>},
    {"clientAlgoId", Presence::Defaulted, fields::text_text<&RawAlgoOrder::clientAlgoId>, text_path_only<RawAlgoOrder>},
    {"orderType", Presence::Required, fields::text_text<&RawAlgoOrder::orderType>, text_path_only<RawAlgoOrder>},
    {"symbol", Presence::Required, fields::text_text<&RawAlgoOrder::symbol>, text_path_only<RawAlgoOrder>},
    {"side", Presence::Required, fields::text_text<&RawAlgoOrder::side>, text_path_only<RawAlgoOrder>},
    {"quantity", Presence::Required, fields::text_text<&RawAlgoOrder::quantity>, text_path_only<RawAlgoOrder>},
    {"algoStatus", Presence::Required, fields::text_text<&RawAlgoOrder::algoStatus>, text_path_only<RawAlgoOrder>},
    {"price", Presence::Defaulted, fields::text_text<&RawAlgoOrder::price>, text_path_only<RawAlgoOrder>},
    {"actualOrderId", Presence::Defaulted, fields::text_text<&RawAlgoOrder::actualOrderId>, text_path_only<RawAlgoOrder>},
};
// The element count in the text is written by hand, so it has to follow the table when a field is
// added or removed.
constexpr model::RecordSpec<RawAlgoOrder> raw_algo_order{"struct RawAlgoOrder", "struct RawAlgoOrder with 9 elements",
                                                         algo_fields};

// The confirmation of a cancel, whose "code" is a text ("200").
struct RawAlgoCancel {
    uint64_t algoId = 0;
    std::string code;
    std::string msg;
};
// "msg" may be absent and then stays empty; a reply without "algoId" or "code" is a read error,
// not a refusal by the venue.
constexpr model::FieldSpec<RawAlgoCancel> cancel_fields[] = {
    {"algoId", Presence::Required, fields::text_u64<&RawAlgoCancel::algoId>, text_path_only<RawAlgoCancel>},
    {"code", Presence::Required, fields::text_text<&RawAlgoCancel::code>, text_path_only<RawAlgoCancel>},
    {"msg", Presence::Defaulted, fields::text_text<&RawAlgoCancel::msg>, text_path_only<RawAlgoCancel>},
};
constexpr model::RecordSpec<RawAlgoCancel> raw_algo_cancel{"struct RawAlgoCancel", "struct RawAlgoCancel with 3 elements",
                                                           cancel_fields};

// USD-M's own names of its conditional types; a take-profit is the stop kind of the other side.
std::expected<OrderType, model::ExchangeError> algo_type(std::string_view text) {
    // A trailing stop becomes a plain stop market order here, so the model type no longer tells
    // the two apart. A text outside the two lists is an error, which fails the conversion of that
    // order.
    if (text == "STOP_MARKET" || text == "TAKE_PROFIT_MARKET" || text == "TRAILING_STOP_MARKET") return OrderType::StopMarket;
    if (text == "STOP" || text == "TAKE_PROFIT") return OrderType::StopLimit;
    return std::unexpected(model::ExchangeError::deserialization("unknown order type " + quote_reply(text)));
}

// Pair "BTCUSDT" and order id "77" give "BTCUSDT/77". With the pair in the key, equal order ids of
// two pairs keep entries of their own.
std::string became_key(std::string_view pair, std::string_view order_id) {
    std::string key(pair);
    key.append("/").append(order_id);
    return key;
}
std::string became_key(const RawAlgoOrder& raw) { return became_key(raw.symbol, raw.actualOrderId); }

}  // namespace

// Adds a record or refreshes the one of the same algo id. On a refresh the new fields win, except
// the symbol and an actualOrderId already known. A refresh does not move the id in order_, so
// eviction goes by first arrival. The returned reference points into orders_ and ends when that
// record is evicted or forgotten.
const RawAlgoOrder& AlgoOrders::remember(const RawAlgoOrder& raw) {
    std::string id = std::to_string(raw.algoId);
    // try_emplace leaves an existing record untouched, so its old symbol and order id can still be
    // saved below.
    const auto [at, added] = orders_.try_emplace(id, raw);
    RawAlgoOrder& record = at->second;
    if (!added) {
        // Both texts have to be taken out before the assignment overwrites them.
        std::string symbol = std::move(record.symbol);
        std::string actual = std::move(record.actualOrderId);
        record = raw;
        record.symbol = std::move(symbol);
        // A known order id outlasts a later reply that lacks it, and its index entry already
        // exists. Otherwise an id that arrives now is indexed: empty first, then "77" for BTCUSDT
        // adds "BTCUSDT/77", and a third reply with an empty id still leaves "77".
        if (!actual.empty()) record.actualOrderId = std::move(actual);
        else if (!record.actualOrderId.empty()) became_.insert_or_assign(became_key(record), id);
        return record;
    }
    // The index takes its copy of the id before the next step moves the string into order_.
    if (!record.actualOrderId.empty()) became_.insert_or_assign(became_key(record), id);
    order_.push_back(std::move(id));
    // One id was added, so dropping one restores the bound. The front is popped after erase, which
    // reads the id through a reference to it.
    if (order_.size() > capacity) {
        erase(order_.front());
        order_.pop_front();
    }
    return record;
}

// Removes a record from all three structures; an unknown id changes nothing. The id is copied
// first, so the view may even point into the record being removed. The removal from order_ scans
// the whole sequence.
void AlgoOrders::forget(std::string_view algo_id) {
    const std::string id(algo_id);
    if (!orders_.contains(id)) return;
    erase(id);
    std::erase(order_, id);
}

// Clears the record and its index entry but leaves order_ to the caller: remember pops the front,
// forget removes the id by value.
void AlgoOrders::erase(const std::string& algo_id) {
    const auto found = orders_.find(algo_id);
    if (found == orders_.end()) return;
    if (!found->second.actualOrderId.empty()) {
        // The key is built from the record, so the index is cleaned before the record goes. The
        // entry is removed only while it still names this algo id, because insert_or_assign may
        // have given the same key to another one.
        const auto index = became_.find(became_key(found->second));
        if (index != became_.end() && index->second == algo_id) became_.erase(index);
    }
    orders_.erase(found);
}

const RawAlgoOrder* AlgoOrders::find(std::string_view algo_id) const {
    const auto found = orders_.find(std::string(algo_id));
    return found == orders_.end() ? nullptr : &found->second;
}

// Finds the conditional order behind an ordinary one: key to algo id, algo id to record. The
// record's own pair and order id are compared again, so a mismatching entry yields null like a
// missing one.
const RawAlgoOrder* AlgoOrders::became(std::string_view pair, std::string_view order_id) const {
    const auto index = became_.find(became_key(pair, order_id));
    if (index == became_.end()) return nullptr;
    const RawAlgoOrder* record = find(index->second);
    return record != nullptr && record->symbol == pair && record->actualOrderId == order_id ? record : nullptr;
}

// Lists ids in order of first arrival; an empty pair selects the orders of all pairs.
std::vector<std::string> AlgoOrders::awaiting(std::string_view pair) const {
    std::vector<std::string> ids;
    for (const std::string& id : order_) {
        // at() throws on a missing key, so each id in order_ must have its record in orders_.
        const RawAlgoOrder& record = orders_.at(id);
        // An unknown status does not count as done, so such an order stays listed, as does one
        // that is "TRIGGERED" with no order id yet.
        if ((pair.empty() || record.symbol == pair) && record.actualOrderId.empty() && !binance_algo_done(record.algoStatus))
            ids.push_back(id);
    }
    return ids;
}

// Has three outcomes: a status, an error for an unknown text, or success with an empty optional,
// which means the ordinary order has to tell the state.
std::expected<std::optional<OrderStatus>, model::ExchangeError> binance_algo_status(std::string_view text) {
    if (text == "NEW" || text == "TRIGGERING") return OrderStatus::New;
    if (text == "CANCELED") return OrderStatus::Canceled;
    if (text == "REJECTED") return OrderStatus::Rejected;
    if (text == "EXPIRED") return OrderStatus::Expired;
    if (text == "TRIGGERED" || text == "FINISHED") return std::optional<OrderStatus>{};
    return std::unexpected(model::ExchangeError::deserialization("unknown status " + quote_reply(text)));
}

bool binance_algo_done(std::string_view algo_status) {
    const auto status = binance_algo_status(algo_status);
    // The tests run from outside in: the text was known, it names a status, and that status is not
    // New. "CANCELED" gives true; "NEW", "TRIGGERED" and an unknown text give false.
    return status && *status && **status != OrderStatus::New;
}

std::expected<RawAlgoOrder, model::ExchangeError> binance_raw_algo_order(std::string_view body) {
    auto raw = read_reply_record(body, raw_algo_order);
    if (!raw) return std::unexpected(with_reply(std::move(raw.error()), body));
    return raw;
}

std::expected<std::vector<RawAlgoOrder>, model::ExchangeError> binance_raw_algo_orders(std::string_view body) {
    return read_reply<std::vector<RawAlgoOrder>>(body,
                                                 [](model::TextReader& in) { return read_record_list(in, raw_algo_order); });
}

// Converts a raw record, with the ordinary order's fills where the caller has them. Side, type,
// status and numbers are checked first, so an unknown algoStatus is an error even when fills are
// given.
std::expected<model::Order, model::ExchangeError> binance_algo_order_from_raw(model::Symbol symbol, const RawAlgoOrder& raw,
                                                                       const OrderFills* fills) {
    model::Order order;
    order.id = std::to_string(raw.algoId);
    if (!raw.clientAlgoId.empty()) order.client_order_id = raw.clientAlgoId;
    if (raw.side == "BUY") order.side = model::Side::Buy;
    else if (raw.side == "SELL") order.side = model::Side::Sell;
    else return std::unexpected(model::ExchangeError::deserialization("unknown side " + quote_reply(raw.side)));
    auto type = algo_type(raw.orderType);
    if (!type) return std::unexpected(std::move(type.error()));
    auto status = binance_algo_status(raw.algoStatus);
    if (!status) return std::unexpected(std::move(status.error()));
    auto quantity = parse_decimal(raw.quantity);
    if (!quantity) return std::unexpected(std::move(quantity.error()));
    // A stop market order carries "0.00" or nothing: it has no price.
    if (!raw.price.empty()) {
        auto price = parse_decimal(raw.price);
        if (!price) return std::unexpected(std::move(price.error()));
        // A zero or negative price leaves the field unset, while a text that does not parse is an
        // error.
        if (*price > model::Decimal()) order.price = *price;
    }
    order.symbol = std::move(symbol);
    order.order_type = *type;
    order.quantity = *quantity;
    // Given fills take precedence over the algo status, even over one that names a state of its
    // own.
    if (fills != nullptr) {
        order.status = fills->status;
        order.filled_quantity = fills->filled;
        order.average_price = fills->average;
    } else if (*status) {
        order.status = **status;  // nothing is filled before the order triggers
    } else {
        // Triggered, its state is that of the ordinary order it became, which it does not name.
        return std::unexpected(model::ExchangeError::deserialization("algo order " + order.id + " is " +
                                                              quote_reply(raw.algoStatus) + " without an actualOrderId"));
    }
    return order;
}

std::expected<model::Order, model::ExchangeError> binance_algo_order_from_body(const model::Symbol& symbol,
                                                                        std::string_view body) {
    auto raw = read_reply_record(body, raw_algo_order);
    if (!raw) return std::unexpected(std::move(raw.error()));
    // No fills are at hand here, so a body whose status is "TRIGGERED" or "FINISHED" ends in an
    // error.
    return binance_algo_order_from_raw(symbol, *raw, nullptr);
}

// A reply that reads well can still be a refusal: a code other than "200" becomes an exchange
// error carrying the code and message.
std::expected<void, model::ExchangeError> binance_algo_cancel_reply(std::string_view body) {
    auto reply = read_reply_record(body, raw_algo_cancel);
    if (!reply) return std::unexpected(with_reply(std::move(reply.error()), body));
    if (reply->code != "200") return std::unexpected(model::ExchangeError::exchange(quote_reply(reply->code), quote_reply(reply->msg)));
    return {};
}

}  // namespace tarvex::exchanges::binance
