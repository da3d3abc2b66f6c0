/*
 * Turns the price and quantity rows of a depth message into book levels and wraps them in a book
 * event. Each parser reads a row's two decimals and hands them to one shared check, which yields a
 * level, nothing for a placeholder, or an error. The first error ends the parse, so callers get
 * either a full list or no list. Levels with zero quantity are taken out in a later step, which
 * the event builder applies to a snapshot but not to a delta.
 */
#include "tarvex/exchanges/depth_levels.hpp"

#include <optional>

#include "tarvex/exchanges/decimals.hpp"

namespace tarvex::exchanges {

using model::BookLevel;
using model::BufferedValue;
using Levels = std::expected<std::vector<BookLevel>, model::ExchangeError>;

namespace {

model::ExchangeError fault(const char* text) { return model::ExchangeError::deserialization(text); }

// A row's level; none for a placeholder, which is no level.
using RowLevel = std::expected<std::optional<BookLevel>, model::ExchangeError>;

// The placeholder test comes first, so a row it accepts is skipped and does not reach level_fault,
// which returns null or the text of the error.
RowLevel level(model::Decimal price, model::Decimal quantity) {
    if (placeholder_level(price, quantity)) return std::nullopt;
    if (const char* why = level_fault(price, quantity)) return std::unexpected(fault(why));
    return BookLevel{price, quantity};
}

// Reads every row with `read_row`, which yields one level, none, or the row's error.
template <class ReadRow>
Levels read_rows(const BufferedValue* value, ReadRow read_row) {
    // A null pointer and a value of another kind give the same error, while an empty list is
    // accepted and yields no levels.
    if (value == nullptr || value->kind() != BufferedValue::Kind::List) return std::unexpected(fault("missing depth levels"));
    std::vector<BookLevel> levels;
    // An upper bound, as placeholder rows add nothing: three rows with one placeholder leave two
    // levels.
    levels.reserve(value->as_list().size());
    for (const auto& row : value->as_list()) {
        if (row.kind() != BufferedValue::Kind::List) return std::unexpected(fault("depth level not an array"));
        auto level = read_row(row.as_list());
        if (!level) return std::unexpected(std::move(level.error()));
        if (*level) levels.push_back(**level);
    }
    return levels;
}

}  // namespace

Levels parse_depth_levels(const BufferedValue* value) {
    // Elements past the second are ignored. The price is decoded before the length is checked for
    // a quantity, so a one-element row with a bad price reports the price.
    return read_rows(value, [](const model::BufferedList& row) -> RowLevel {
        if (row.empty()) return std::unexpected(fault("depth price missing"));
        auto price = json_decimal(row[0]);
        if (!price) return std::unexpected(std::move(price.error()));
        if (row.size() < 2) return std::unexpected(fault("depth quantity missing"));
        auto quantity = json_decimal(row[1]);
        if (!quantity) return std::unexpected(std::move(quantity.error()));
        return level(*price, *quantity);
    });
}

Levels parse_string_depth_levels(const BufferedValue* value) {
    // Accepts texts only: ["1.5", "2"] is read, while [1.5, 2] fails with "depth price missing"
    // because its first element is not a text.
    return read_rows(value, [](const model::BufferedList& row) -> RowLevel {
        if (row.empty() || row[0].kind() != BufferedValue::Kind::Text)
            return std::unexpected(fault("depth price missing"));
        auto price = parse_decimal(row[0].as_text());
        if (!price) return std::unexpected(std::move(price.error()));
        if (row.size() < 2 || row[1].kind() != BufferedValue::Kind::Text)
            return std::unexpected(fault("depth quantity missing"));
        auto quantity = parse_decimal(row[1].as_text());
        if (!quantity) return std::unexpected(std::move(quantity.error()));
        return level(*price, *quantity);
    });
}

// The pair type already guarantees two texts, so only decimal and level errors can occur.
Levels parse_level_pairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::vector<BookLevel> levels;
    levels.reserve(pairs.size());
    for (const auto& [price_text, quantity_text] : pairs) {
        auto price = parse_decimal(price_text);
        if (!price) return std::unexpected(std::move(price.error()));
        auto quantity = parse_decimal(quantity_text);
        if (!quantity) return std::unexpected(std::move(quantity.error()));
        auto read = level(*price, *quantity);
        if (!read) return std::unexpected(std::move(read.error()));
        if (*read) levels.push_back(**read);
    }
    return levels;
}

// Edits the list in place and keeps the order of the levels that stay.
void drop_empty_levels(std::vector<BookLevel>& levels) {
    std::erase_if(levels, [](const BookLevel& level) { return level.quantity.is_zero(); });
}

void drop_empty_levels(model::OrderBookSnapshot& snapshot) {
    drop_empty_levels(snapshot.bids);
    drop_empty_levels(snapshot.asks);
}

model::Event single_update_book_event(model::Symbol symbol, uint64_t update_id, bool snapshot,
                                      std::vector<BookLevel> bids, std::vector<BookLevel> asks) {
    // The update id doubles as the timestamp. An id above INT64_MAX does not fit int64_t, so the
    // timestamp becomes 0 while update_id keeps the full number.
    const int64_t timestamp = update_id <= uint64_t{INT64_MAX} ? static_cast<int64_t>(update_id) : 0;
    if (snapshot) {
        model::OrderBookSnapshot book{std::move(symbol), update_id, std::move(bids), std::move(asks), timestamp};
        drop_empty_levels(book);
        return model::Event{std::move(book)};
    }
    // Zero quantities stay in the delta, and the one id fills both of its id slots.
    return model::Event{
        model::BookDelta{std::move(symbol), update_id, update_id, std::move(bids), std::move(asks), timestamp}};
}

}  // namespace tarvex::exchanges
