// Balances: the spot extended balances (free is the balance less what trades hold) and the
// Futures flex account's currencies, both sorted by asset.
#include <algorithm>

#include "exchanges/kraken/adapter.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "tarvex/model/decimal_arith.hpp"
#include "tarvex/model/quoted.hpp"

namespace tarvex::exchanges::kraken {
namespace {

using model::BufferedValue;
using model::Decimal;
using Kind = model::BufferedValue::Kind;

// A figure that kraken_decimal_field cannot give counts as zero and its error is dropped, so one
// incomplete entry does not fail the whole balance list.
Decimal balance_or_zero(const BufferedValue& entry, std::string_view key) {
    auto value = kraken_decimal_field(entry, key);
    return value ? *value : Decimal{};
}

model::ExchangeError balance_out_of_range(const std::string& asset) {
    return model::ExchangeError::deserialization("balance of " + model::short_text(asset) + " out of range");
}

// What the balance readers read: the figures of each asset, which stands under its name.
constexpr model::KeptMember spot_balance_members[] = {{"hold_trade"}, {"balance"}};
// The keys named in the member list must match the ones balances() asks for: a figure left out of
// it would not be built, and balance_or_zero would then read it as zero without an error.
constexpr model::KeptValue spot_balance{spot_balance_members, nullptr, true, false};
constexpr model::KeptValue spot_balances_keep{{}, &spot_balance, false};
constexpr model::KeptMember futures_balance_members[] = {{"available"}, {"quantity"}};
constexpr model::KeptValue futures_balance{futures_balance_members, nullptr, true, false};
constexpr model::KeptValue futures_currencies{{}, &futures_balance, false};
constexpr model::KeptMember flex_members[] = {{"currencies", &futures_currencies}};
constexpr model::KeptValue flex{flex_members};
constexpr model::KeptMember accounts_members[] = {{"flex", &flex}};
constexpr model::KeptValue accounts{accounts_members};
constexpr model::KeptMember futures_accounts_members[] = {{"accounts", &accounts}};
constexpr model::KeptValue futures_accounts{futures_accounts_members};

}  // namespace

// Both branches reduce a reply to asset, free and held, but derive different figures: Futures
// states what is available and held is computed, spot states what is held and free is computed. A
// failed request, a missing currency object or a subtraction out of range ends the call with an
// error and no partial list.
std::expected<std::vector<model::Balance>, model::ExchangeError> KrakenAdapter::balances() {
    std::vector<model::Balance> balances;
    if (futures()) {
        auto reply = kraken_futures_signed_request(*this, net::HttpMethod::Get, "/derivatives/api/v3/accounts", {},
                                                   &futures_accounts);
        if (!reply) return std::unexpected(std::move(reply.error()));
        // The path is walked one level at a time, so an absent level leaves a null pointer that
        // the single check below turns into an error. An empty currencies object passes and gives
        // an empty list.
        const BufferedValue* accounts = document_member(*reply, "accounts");
        const BufferedValue* flex = accounts != nullptr ? document_member(*accounts, "flex") : nullptr;
        const BufferedValue* currencies = flex != nullptr ? document_member(*flex, "currencies") : nullptr;
        if (currencies == nullptr || currencies->kind() != Kind::Object)
            return std::unexpected(model::ExchangeError::deserialization("missing flex currencies"));
        for (const auto& [asset, entry] : currencies->as_object()) {
            const Decimal available = balance_or_zero(entry, "available");
            auto held = model::checked_sub(balance_or_zero(entry, "quantity"), available);
            if (!held) return std::unexpected(balance_out_of_range(asset));
            // Quantity 100 with 80 available gives 20 held. With 120 available the difference is
            // -20, so held is stored as zero while the available figure stays 120.
            balances.push_back({asset, available, held->is_negative() ? Decimal{} : *held});
        }
    } else {
        auto result = kraken_signed_request(*this, "/0/private/BalanceEx", {}, &spot_balances_keep);
        if (!result) return std::unexpected(std::move(result.error()));
        if (result->kind() != Kind::Object) return std::unexpected(model::ExchangeError::deserialization("missing balances"));
        for (const auto& [asset, entry] : result->as_object()) {
            // For example, a balance of 10 with a hold_trade of 2.5 gives 7.5 free.
            const Decimal held = balance_or_zero(entry, "hold_trade");
            // Free may come out negative: the venue's figures are passed on as they are.
            auto free = model::checked_sub(balance_or_zero(entry, "balance"), held);
            if (!free) return std::unexpected(balance_out_of_range(asset));
            balances.push_back({asset, *free, held});
        }
    }
    // Stable, so entries with an equal asset name would keep the order of the reply.
    std::ranges::stable_sort(balances, {}, &model::Balance::asset);
    return balances;
}

}  // namespace tarvex::exchanges::kraken
