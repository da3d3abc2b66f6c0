// The unified account's wallet, with the account and coin rows that the private stream shares.
#include "exchanges/bybit/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/value_records.hpp"
#include "tarvex/model/decimal_arith.hpp"
#include "tarvex/model/field_readers.hpp"

namespace tarvex::exchanges::bybit {
namespace {

using model::BufferedValue;
using model::FieldSpec;
using model::Presence;
using model::RecordSpec;
namespace fields = model::fields;

constexpr FieldSpec<CoinBalance> coin_fields[] = {
    {"coin", Presence::Required, buffered_path_only<CoinBalance>, fields::text<&CoinBalance::coin>},
    {"availableToWithdraw", Presence::Defaulted, buffered_path_only<CoinBalance>,
     fields::text<&CoinBalance::availableToWithdraw>},
    {"locked", Presence::Defaulted, buffered_path_only<CoinBalance>, fields::text<&CoinBalance::locked>},
};
constexpr RecordSpec<CoinBalance> coin_balance{"struct CoinBalance", "struct CoinBalance with 3 elements", coin_fields};

// A margin is read as leniently as the amounts: a member that is no text reads as zero.
template <auto M>
model::JsonResult<void> margin_text(BufferedValue&& value, CoinBalance& coin) {
    if (value.kind() == BufferedValue::Kind::Text) coin.*M = std::move(value.as_text());
    return {};
}

// The object form also names the wallet balance and what of it a unified account holds for its
// orders and positions: the amounts of a row whose "availableToWithdraw" is empty follow from them.
constexpr FieldSpec<CoinBalance> coin_object_fields[] = {
    coin_fields[0],
    coin_fields[1],
    coin_fields[2],
    {"walletBalance", Presence::Defaulted, buffered_path_only<CoinBalance>, fields::text<&CoinBalance::walletBalance>},
    {"totalOrderIM", Presence::Defaulted, buffered_path_only<CoinBalance>, margin_text<&CoinBalance::totalOrderIM>},
    {"totalPositionIM", Presence::Defaulted, buffered_path_only<CoinBalance>, margin_text<&CoinBalance::totalPositionIM>},
    {"bonus", Presence::Defaulted, buffered_path_only<CoinBalance>, margin_text<&CoinBalance::bonus>},
};
constexpr RecordSpec<CoinBalance> coin_balance_object{"struct CoinBalance", "struct CoinBalance with 3 elements",
                                                      coin_object_fields};

model::JsonResult<CoinBalance> read_coin_balance(BufferedValue&& value) {
    const bool object = value.kind() == BufferedValue::Kind::Object;
    return read_value_record(std::move(value), object ? coin_balance_object : coin_balance);
}

// What the coin's orders, positions and bonus hold of its wallet; none beyond the decimal range.
std::optional<model::Decimal> held_margin(const CoinBalance& coin) {
    const auto orders_and_positions = model::checked_add(parse_decimal_or_null(coin.totalOrderIM),
                                                         parse_decimal_or_null(coin.totalPositionIM));
    if (!orders_and_positions) return std::nullopt;
    return model::checked_add(*orders_and_positions, parse_decimal_or_null(coin.bonus));
}

// The balance of a coin whose "availableToWithdraw" is empty: free is what the wallet holds
// beyond the locked amount and the held margin, never below zero, and locked the rest of the
// wallet. Figures beyond the decimal range leave nothing free. A row without a wallet balance
// says nothing of the wallet: its locked amount stays the venue's.
model::Balance unified_balance(const CoinBalance& coin) {
    const model::Decimal zero;
    const model::Decimal wallet = parse_decimal_or_null(coin.walletBalance);
    const model::Decimal locked = parse_decimal_or_null(coin.locked);
    std::optional<model::Decimal> free;
    if (const auto margin = held_margin(coin)) {
        if (const auto held = model::checked_add(locked, *margin)) free = model::checked_sub(wallet, *held);
    }
    if (!free || *free < zero) free = zero;
    if (coin.walletBalance.empty()) return {coin.coin, *free, locked};
    // The free part lies between zero and the wallet, so the rest is in range.
    return {coin.coin, *free, model::checked_sub(wallet, *free).value_or(wallet)};
}

struct WalletAccount {
    std::vector<CoinBalance> coin;
};

model::JsonResult<void> coin_rows(BufferedValue&& value, WalletAccount& account) {
    return model::assign(account.coin, model::read_list<CoinBalance>(std::move(value), read_coin_balance));
}

constexpr FieldSpec<WalletAccount> account_fields[] = {
    {"coin", Presence::Required, buffered_path_only<WalletAccount>, coin_rows},
};
constexpr RecordSpec<WalletAccount> wallet_account{"struct WalletAccount", "struct WalletAccount with 1 element",
                                                   account_fields};

struct WalletBalance {
    std::vector<WalletAccount> list;
};

constexpr FieldSpec<WalletBalance> wallet_fields[] = {
    {"list", Presence::Required, buffered_path_only<WalletBalance>, value_records_field<&WalletBalance::list, wallet_account>},
};
constexpr RecordSpec<WalletBalance> wallet_balance{"struct WalletBalance", "struct WalletBalance with 1 element",
                                                   wallet_fields};

}  // namespace

model::JsonResult<std::vector<CoinBalance>> read_wallet_account(BufferedValue&& value) {
    auto account = read_value_record(std::move(value), wallet_account);
    if (!account) return std::unexpected(std::move(account.error()));
    return std::move(account->coin);
}

std::vector<model::Balance> account_to_balances(std::span<const CoinBalance> coins) {
    std::vector<model::Balance> balances;
    balances.reserve(coins.size());
    for (const CoinBalance& row : coins) {
        // An empty "availableToWithdraw" says nothing about the amount, so it is not read as zero.
        if (row.availableToWithdraw.empty()) balances.push_back(unified_balance(row));
        else balances.push_back({row.coin, parse_decimal_or_null(row.availableToWithdraw), parse_decimal_or_null(row.locked)});
    }
    return balances;
}

std::expected<std::vector<model::Balance>, model::ExchangeError> bybit_balances_from_result(BufferedValue&& result) {
    auto wallet = read_value_reply(std::move(result), wallet_balance);
    if (!wallet) return std::unexpected(std::move(wallet.error()));
    if (wallet->list.empty()) return std::unexpected(model::ExchangeError::not_found("no wallet account"));
    return account_to_balances(wallet->list.front().coin);
}

std::expected<std::vector<model::Balance>, model::ExchangeError> BybitAdapter::balances() {
    // Always the unified account, whatever the market.
    auto result = bybit_signed_request(*this, net::HttpMethod::Get, "/v5/account/wallet-balance", "accountType=UNIFIED", "");
    if (!result) return std::unexpected(std::move(result.error()));
    return bybit_balances_from_result(std::move(*result));
}

}  // namespace tarvex::exchanges::bybit
