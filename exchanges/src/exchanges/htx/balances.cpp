// Balances: the spot account's rows summed per currency and sorted by asset, or the linear-swap
// account's currencies on the venue's V5 interface, in reply order.
#include <algorithm>

#include "exchanges/htx/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/member_numbers.hpp"
#include "tarvex/exchanges/path_segments.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/stream_fields.hpp"
#include "tarvex/model/decimal_arith.hpp"

namespace tarvex::exchanges::htx {
namespace {

using model::BufferedValue;
using model::Decimal;
using Kind = model::BufferedValue::Kind;

// The decimal of a member, 0 when it is missing or does not read.
Decimal balance_amount(const BufferedValue& row, std::string_view key) {
    const BufferedValue* value = document_member(row, key);
    if (value == nullptr) return {};
    auto amount = json_decimal(*value);
    return amount ? *amount : Decimal{};
}

void balance_add(Decimal& total, const Decimal& amount) {
    // A sum beyond the decimal range (some 7.9e28) keeps the total it had rather than failing
    // the whole list.
    if (auto sum = model::checked_add(total, amount)) total = *sum;
}

// One currency of the V5 account: free what it has available (negative when it owes), locked the
// initial margin its positions and open orders hold. An amount that does not read fails the
// list: a zero in its place would show a balance the venue never gave.
std::expected<model::Balance, model::ExchangeError> balance_swap_row(const BufferedValue& row) {
    auto currency = stream_text(row, "currency", KeyForm::Quoted);
    if (!currency) return std::unexpected(std::move(currency.error()));
    auto available = json_decimal_field(row, "available");
    if (!available) return std::unexpected(std::move(available.error()));
    auto initial_margin = json_decimal_field(row, "initial_margin");
    if (!initial_margin) return std::unexpected(std::move(initial_margin.error()));
    return model::Balance{**currency, *available, *initial_margin};
}

}  // namespace

std::vector<model::Balance> balances_from_map(std::map<std::string, std::pair<Decimal, Decimal>> totals) {
    std::vector<model::Balance> balances;
    balances.reserve(totals.size());
    for (auto& [asset, amounts] : totals)
        balances.push_back(model::Balance{std::move(asset), amounts.first, amounts.second});
    return balances;
}

void sort_balances(std::vector<model::Balance>& balances) {
    // std::string compares as unsigned bytes, a prefix first: upper-case assets before lower-case.
    std::ranges::stable_sort(balances, {}, &model::Balance::asset);
}

std::expected<std::vector<model::Balance>, model::ExchangeError> HtxAdapter::balances() {
    if (linear()) return swap_balances();
    auto account = htx_spot_account_id(*this);
    if (!account) return std::unexpected(std::move(account.error()));
    // The lookup keeps only ids that stand as one path segment.
    const std::string path = "/v1/account/accounts/" + path_segment(*account).value_or("") + "/balance";
    static constexpr model::KeptMember row_members[] = {{"currency"}, {"type"}, {"balance"}};
    static constexpr model::KeptValue row{row_members};
    static constexpr model::KeptMember list_members[] = {{"list", &row}};
    static constexpr model::KeptValue list{list_members};
    static constexpr model::KeptMember balance_members[] = {{"data", &list}};
    static constexpr model::KeptValue balance_reply{balance_members};
    auto document = htx_signed_request(*this, net::HttpMethod::Get, path, {}, "", &balance_reply);
    if (!document) return std::unexpected(std::move(document.error()));
    const BufferedValue* data = document_member(*document, "data");
    const BufferedValue* rows = data != nullptr ? document_member(*data, "list") : nullptr;
    if (rows == nullptr || rows->kind() != Kind::List)
        return std::unexpected(model::ExchangeError::deserialization("missing balance list"));

    std::map<std::string, std::pair<Decimal, Decimal>> totals;  // asset: free, locked
    for (const BufferedValue& row : rows->as_list()) {
        const std::string* currency = optional_stream_text(row, "currency");
        const std::string* type = optional_stream_text(row, "type");
        auto& [free, locked] = totals[currency != nullptr ? *currency : std::string()];
        balance_add(type != nullptr && *type == "frozen" ? locked : free, balance_amount(row, "balance"));
    }
    std::vector<model::Balance> balances = balances_from_map(std::move(totals));
    sort_balances(balances);
    return balances;
}

std::expected<std::vector<model::Balance>, model::ExchangeError> HtxAdapter::swap_balances() {
    auto document = htx_v5_request(*this, net::HttpMethod::Get, "/v5/account/balance", {}, "");
    if (!document) return std::unexpected(std::move(document.error()));
    const BufferedValue* data = document_member(*document, "data");
    const BufferedValue* details = data != nullptr ? document_member(*data, "details") : nullptr;
    if (details == nullptr || details->kind() != Kind::List)
        return std::unexpected(model::ExchangeError::deserialization("missing account data"));
    return convert_rows<model::Balance>(details->as_list(), balance_swap_row);
}

}  // namespace tarvex::exchanges::htx
