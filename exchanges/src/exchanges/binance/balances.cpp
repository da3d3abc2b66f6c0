// Balances: the spot account's rows, or the futures balance rows with the locked part derived.
#include "exchanges/binance/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/model/decimal_arith.hpp"
#include "tarvex/model/field_readers.hpp"

namespace tarvex::exchanges::binance {
namespace {

using model::Presence;
namespace fields = model::fields;

// Fetches the account's balances and converts them to one model list for both markets. The adapter
// picks path and reader by market: spot rows sit in an object under "balances" and bring their
// locked amount, while futures rows form a bare list and have it computed. Amounts are read as
// text and parsed afterwards, and one failing row fails the whole call, so the caller gets no
// partial list.
struct RawBalance {
    std::string asset;
    std::string free;
    std::string locked;
};

struct RawAccount {
    std::vector<RawBalance> balances;
};

struct RawFuturesBalance {
    std::string asset;
    std::string balance;
    std::string availableBalance;
};

constexpr model::FieldSpec<RawBalance> balance_fields[] = {
    {"asset", Presence::Required, fields::text_text<&RawBalance::asset>, text_path_only<RawBalance>},
    {"free", Presence::Required, fields::text_text<&RawBalance::free>, text_path_only<RawBalance>},
    {"locked", Presence::Required, fields::text_text<&RawBalance::locked>, text_path_only<RawBalance>},
};
constexpr model::RecordSpec<RawBalance> raw_balance{"struct RawBalance", "struct RawBalance with 3 elements",
                                                    balance_fields};

// Fits the row list reader to the signature the field table expects: assign puts the rows into the
// account, or hands on the read error.
model::JsonResult<void> text_balance_rows(model::TextReader& in, RawAccount& account) {
    return model::assign(account.balances, read_record_list(in, raw_balance));
}

constexpr model::FieldSpec<RawAccount> account_fields[] = {
    {"balances", Presence::Required, text_balance_rows, text_path_only<RawAccount>},
};
constexpr model::RecordSpec<RawAccount> raw_account{"struct RawAccount", "struct RawAccount with 1 element",
                                                    account_fields};

constexpr model::FieldSpec<RawFuturesBalance> futures_balance_fields[] = {
    {"asset", Presence::Required, fields::text_text<&RawFuturesBalance::asset>, text_path_only<RawFuturesBalance>},
    {"balance", Presence::Required, fields::text_text<&RawFuturesBalance::balance>, text_path_only<RawFuturesBalance>},
    {"availableBalance", Presence::Required, fields::text_text<&RawFuturesBalance::availableBalance>,
     text_path_only<RawFuturesBalance>},
};
constexpr model::RecordSpec<RawFuturesBalance> raw_futures_balance{
    "struct RawFuturesBalance", "struct RawFuturesBalance with 3 elements", futures_balance_fields};

// Keeps the venue's row order and also its rows of zero amounts. The asset name is moved out of
// the row, which is not read again.
std::expected<std::vector<model::Balance>, model::ExchangeError> spot_balances(std::string_view body) {
    auto account = read_reply_record(body, raw_account);
    if (!account) return std::unexpected(std::move(account.error()));
    std::vector<model::Balance> balances;
    balances.reserve(account->balances.size());
    for (RawBalance& row : account->balances) {
        auto free = parse_decimal(row.free);
        if (!free) return std::unexpected(std::move(free.error()));
        auto locked = parse_decimal(row.locked);
        if (!locked) return std::unexpected(std::move(locked.error()));
        balances.push_back(model::Balance{std::move(row.asset), *free, *locked});
    }
    return balances;
}

// The reply is a list at the top level, so it goes through read_reply with a list reader instead
// of a record spec.
std::expected<std::vector<model::Balance>, model::ExchangeError> futures_balances(std::string_view body) {
    auto rows = read_reply<std::vector<RawFuturesBalance>>(
        body, [](model::TextReader& in) { return read_record_list(in, raw_futures_balance); });
    if (!rows) return std::unexpected(std::move(rows.error()));
    std::vector<model::Balance> balances;
    balances.reserve(rows->size());
    for (RawFuturesBalance& row : *rows) {
        // A balance of 100 with 75 available gives 25 locked; with 120 available it gives -20,
        // which is passed on as it is.
        auto total = parse_decimal(row.balance);
        if (!total) return std::unexpected(std::move(total.error()));
        auto available = parse_decimal(row.availableBalance);
        if (!available) return std::unexpected(std::move(available.error()));
        // The locked part is what the balance holds beyond the available amount; it may be negative.
        const auto locked = model::checked_sub(*total, *available);
        // The subtraction can leave the decimal range even when both operands parsed, so its
        // result is tested before use.
        if (!locked) {
            return std::unexpected(model::ExchangeError::deserialization("locked balance of " + quote_reply(row.asset) +
                                                                  " out of the decimal range"));
        }
        // The free amount is the available one, not the total. The asset is moved only here
        // because the error text above still needs it.
        balances.push_back(model::Balance{std::move(row.asset), *available, *locked});
    }
    return balances;
}

}  // namespace

// Path and reader are chosen by the same futures() test and have to stay paired, since neither
// reader accepts the other's reply shape. The query is empty: the reply is not narrowed to an
// asset.
std::expected<std::vector<model::Balance>, model::ExchangeError> BinanceAdapter::balances() {
    auto body = binance_signed_request(*this, net::HttpMethod::Get, futures() ? "/fapi/v2/balance" : "/api/v3/account", "");
    if (!body) return std::unexpected(std::move(body.error()));
    return futures() ? futures_balances(*body) : spot_balances(*body);
}

}  // namespace tarvex::exchanges::binance
