#pragma once
// How GoogleTest shows the records venue tests compare: errors by their display text, events and
// orders as the model writes them, results as their value or their error, and what a refused
// message says of the books.
#include <gtest/gtest.h>

#include <expected>
#include <optional>
#include <ostream>
#include <string>

#include "tarvex/exchanges/resync_pacing.hpp"
#include "tarvex/model/balance.hpp"
#include "tarvex/model/candle.hpp"
#include "tarvex/model/event.hpp"
#include "tarvex/model/exchange_error.hpp"
#include "tarvex/model/order.hpp"

namespace tarvex::model {

inline void PrintTo(const model::ExchangeError& error, std::ostream* os) { *os << "error \"" << error.to_string() << "\""; }

inline void PrintTo(const Event& event, std::ostream* os) {
    std::string text;
    append_json(text, event);
    *os << text;
}

inline void PrintTo(const Order& order, std::ostream* os) {
    std::string text = "{";
    append_json_fields(text, order);
    *os << text << "}";
}

inline void PrintTo(const Balance& balance, std::ostream* os) {
    std::string text;
    append_json(text, balance);
    *os << text;
}

inline void PrintTo(const Candle& c, std::ostream* os) {
    *os << "candle{" << c.timestamp << " " << c.open << " " << c.high << " " << c.low << " " << c.close << " "
        << c.volume << "}";
}

// Found through the error type, so every result of the venues' operations prints readably.
template <class T>
void PrintTo(const std::expected<T, model::ExchangeError>& result, std::ostream* os) {
    if (result) {
        if constexpr (std::is_void_v<T>) {
            *os << "success";
        } else {
            *os << ::testing::PrintToString(*result);
        }
    } else {
        PrintTo(result.error(), os);
    }
}

}  // namespace tarvex::model

namespace tarvex::exchanges {

inline void PrintTo(const RefusedBook& book, std::ostream* os) {
    switch (book.scope) {
        case RefusedBook::Scope::None: *os << "none"; return;
        case RefusedBook::Scope::Every: *os << "every"; return;
        case RefusedBook::Scope::Market: *os << "market " << book.symbol.base << "/" << book.symbol.quote; return;
    }
}

}  // namespace tarvex::exchanges
