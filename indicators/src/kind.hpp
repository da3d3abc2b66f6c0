#pragma once
// What every kind file includes. A kind is one file under indicators/ and one line in its
// group's list under groups/:
//
//     // Wma: the linearly weighted mean of the last n prices.
//     #include "kind.hpp"
//
//     namespace tarvex::indicators {
//     class Wma final : public Indicator {
//     public:
//         using Params = ParamList<Whole>;  // period
//         WmaState state;
//         static std::expected<Wma, IndicatorError> create(uint64_t n);
//         std::optional<double> update(const IndicatorInput& input) override;
//         ... outputs, warmup, needs_reference, needs_book ...
//     };
//     }  // namespace tarvex::indicators
//
//     TARVEX_KIND(Wma)
//
// with `KIND(Wma)` in groups/trend.def. The parameter list names the readers in index order;
// the generic arm reads them all, reports the first failure, then passes the values in the same
// order to `create`, prefixes a refusal with the kind name and boxes the state. A kind whose
// class has a `reference` text member compares two markets: the arm then applies the reference
// rule after building it. A kind with a rule of its own between reading and building (a type code
// checked as soon as it is read, a parameter that changes what is read next) writes its arm:
//
//     TARVEX_KIND_ARM(MacdExt) { ... request.kind, request.params, request.reference ... }
//
// Kind files are compiled together in unity builds: helpers that are not shared go inside the
// kind's class (static members) or in a namespace named after the kind, never in an unnamed
// namespace, where two kinds' helpers of one name would collide.
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "tarvex/indicators/arithmetic.hpp"
#include "tarvex/indicators/params.hpp"
#include "tarvex/indicators/indicator.hpp"
#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/slots.hpp"

namespace tarvex::indicators {

// The parameter readers a kind can name, each with the type its constructor takes.
struct Whole {  // a non-negative whole number up to MAX_INT_PARAM
    using type = uint64_t;
    static constexpr auto read = &param_usize;
};
struct Real {  // any number; the kind checks it
    using type = double;
    static constexpr auto read = &param_f64;
};
struct Whole32 {  // a whole number kept in 32 bits
    using type = uint32_t;
    static constexpr auto read = &param_u32;
};
struct Signed32 {  // a signed whole number in the 32-bit range
    using type = int32_t;
    static constexpr auto read = &param_i32;
};

// A kind's positional parameters, in index order.
template <class... Readers>
struct ParamList {
    static constexpr size_t size = sizeof...(Readers);
};

namespace arms {

// A request after name lookup: `kind` is the canonical name every message carries.
struct ArmRequest {
    std::string_view kind;
    std::span<const double> params;
    std::optional<std::string_view> reference;
};

using FactoryArm = FactoryResult (*)(const ArmRequest&);

// A kind whose state keeps the text of the market it is compared with.
template <class Kind>
concept ComparesTwoMarkets = requires(Kind& kind) { kind.reference = std::string(); };

// Turns a constructor's refusal into "{kind}: {text}"; for a pair kind then applies the reference
// rule, keeping the state's own copy of the reference text; and boxes the state.
template <std::derived_from<Indicator> Kind>
FactoryResult box(const ArmRequest& request, std::expected<Kind, IndicatorError>&& built) {
    auto state = prefix_kind_error(request.kind, std::move(built));
    if (!state) return std::unexpected(std::move(state.error()));
    if constexpr (ComparesTwoMarkets<Kind>) {
        auto reference = require_reference(request.kind, request.reference);
        if (!reference) return std::unexpected(std::move(reference.error()));
        state->reference = std::string(*reference);
    }
    return std::make_unique<Kind>(std::move(*state));
}

// Reads parameter I with its reader into `slot`; records the failure and answers false.
template <class Reader, size_t I>
bool read_param(const ArmRequest& request, typename Reader::type& slot, std::optional<model::TerminalError>& failure) {
    auto value = Reader::read(request.params, I, request.kind);
    if (!value) {
        failure = std::move(value.error());
        return false;
    }
    slot = *value;
    return true;
}

template <class Kind, class... Readers, size_t... I>
FactoryResult read_and_build(const ArmRequest& request, ParamList<Readers...>, std::index_sequence<I...>) {
    std::tuple<typename Readers::type...> values{};
    std::optional<model::TerminalError> failure;
    // In index order; the first reader that fails ends the request before anything is built.
    if (!(read_param<Readers, I>(request, std::get<I>(values), failure) && ...))
        return std::unexpected(std::move(*failure));
    return box(request, std::apply(&Kind::create, values));
}

// The generic arm: the kind's declared parameters, then its constructor.
template <class Kind>
FactoryResult kind_arm(const ArmRequest& request) {
    using Params = typename Kind::Params;
    return read_and_build<Kind>(request, Params{}, std::make_index_sequence<Params::size>{});
}

}  // namespace arms
}  // namespace tarvex::indicators

// The factory arm of a kind that follows the generic rule. Used at namespace scope, after the
// kind's class.
#define TARVEX_KIND(Kind)                                                                     \
    namespace tarvex::indicators::arms {                                                      \
    FactoryResult build_##Kind(const ArmRequest& request) { return kind_arm<Kind>(request); } \
    }

// The head of a kind's own arm; the body follows in braces and sees `request`.
#define TARVEX_KIND_ARM(Kind)                                            \
    namespace tarvex::indicators::arms {                                 \
    FactoryResult build_##Kind(const ArmRequest& request);               \
    }                                                                    \
    tarvex::indicators::FactoryResult tarvex::indicators::arms::build_##Kind( \
        const tarvex::indicators::arms::ArmRequest& request)
