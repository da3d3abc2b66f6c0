// Balances: the spot accounts in reply order, or the one USDT-settled futures account with what
// its total holds beyond the available part as locked.
#include "exchanges/gate/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/value_records.hpp"
#include "tarvex/model/decimal_arith.hpp"
#include "tarvex/model/field_readers.hpp"

namespace tarvex::exchanges::gate {
namespace {

using model::Presence;
namespace fields = model::fields;

// One spot account row. The amounts stay as the reply's text until balances() turns them into
// decimals.
struct RawAccount {
    std::string currency;
    std::string available;
    std::string locked;
};
// The futures account has no locked member; balances() derives that amount from total and
// available.
struct RawFuturesAccount {
    // The currency is Defaulted in the field table below, so this value stands when the reply
    // names none.
    std::string currency = "USDT";
    std::string total;
    std::string available;
};

// The member pointer is a template argument, so each field gets its own reader functions and the
// tables below can be constexpr.
template <class R, auto M>
constexpr model::FieldSpec<R> balance_text(std::string_view key, Presence presence = Presence::Defaulted) {
    return {key, presence, fields::text_text<M>, fields::text<M>};
}

// Only the currency is Required here, since a spot row without it could not be told from the
// others.
constexpr model::FieldSpec<RawAccount> account_fields[] = {
    balance_text<RawAccount, &RawAccount::currency>("currency", Presence::Required),
    balance_text<RawAccount, &RawAccount::available>("available"),
    balance_text<RawAccount, &RawAccount::locked>("locked"),
};
// The element count in the text is written by hand and has to follow account_fields.
constexpr model::RecordSpec<RawAccount> raw_account{"struct RawAccount", "struct RawAccount with 3 elements",
                                                    account_fields};

constexpr model::FieldSpec<RawFuturesAccount> futures_account_fields[] = {
    balance_text<RawFuturesAccount, &RawFuturesAccount::currency>("currency"),
    balance_text<RawFuturesAccount, &RawFuturesAccount::total>("total"),
    balance_text<RawFuturesAccount, &RawFuturesAccount::available>("available"),
};
constexpr model::RecordSpec<RawFuturesAccount> raw_futures_account{
    "struct RawFuturesAccount", "struct RawFuturesAccount with 3 elements", futures_account_fields};

}  // namespace

std::expected<std::vector<model::Balance>, model::ExchangeError> GateAdapter::balances() {
    // The fields of the account records; nothing else of the reply is built.
    static constexpr model::KeptMember account_members[] = {{"currency"}, {"available"}, {"locked"}};
    // A field added to a record must be added to its kept members too, or the reader would never
    // see it in the reply.
    static constexpr model::KeptValue account_keep{account_members};
    static constexpr model::KeptMember futures_account_members[] = {{"currency"}, {"total"}, {"available"}};
    static constexpr model::KeptValue futures_account_keep{futures_account_members};
    // The path, the kept members and the record read below all hang on futures(), and have to
    // change together.
    auto reply = gate_signed_request(*this, net::HttpMethod::Get,
                                     futures() ? "/api/v4/futures/usdt/accounts" : "/api/v4/spot/accounts", "", "",
                                     futures() ? &futures_account_keep : &account_keep);
    if (!reply) return std::unexpected(std::move(reply.error()));
    if (futures()) {
        auto account = read_value_reply(std::move(*reply), raw_futures_account);
        if (!account) return std::unexpected(std::move(account.error()));
        const model::Decimal available = parse_decimal_or_null(account->available);
        // A difference beyond the decimal range (only near its limit) reads as nothing locked.
        const auto locked = model::checked_sub(parse_decimal_or_null(account->total), available);
        // Total 120.5 with 100 available gives 20.5 locked; total 90 with 100 available gives -10,
        // which is reported as 0.
        return std::vector<model::Balance>{model::Balance{std::move(account->currency), available,
                                                          locked && *locked > model::Decimal{} ? *locked
                                                                                               : model::Decimal{}}};
    }
    auto rows = read_value_records(std::move(*reply), raw_account);
    // The row reader has its own error type, so its text is wrapped here; the futures reader's
    // error is passed on as it is.
    if (!rows) return std::unexpected(model::ExchangeError::deserialization(rows.error().display()));
    std::vector<model::Balance> balances;
    balances.reserve(rows->size());
    // Rows are taken by non-const reference so that the currency can be moved out. Accounts with
    // zero amounts are listed too.
    for (RawAccount& row : *rows)
        balances.push_back(model::Balance{std::move(row.currency), parse_decimal_or_null(row.available),
                                          parse_decimal_or_null(row.locked)});
    return balances;
}

}  // namespace tarvex::exchanges::gate
