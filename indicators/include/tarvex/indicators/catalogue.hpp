#pragma once
// What the indicator library offers: every kind name the factory accepts, the two aliases, one
// list of example parameters per kind (shown to clients, never filled in as defaults), the kinds
// that compare two markets, the kinds that read the breadth cross-section or the order book, and
// the names of the alternative bar types and market profiles. Constant data, compiled in: one row
// per kind, from which every other list is derived.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tarvex::indicators {

struct KindAlias {
    std::string_view alias;
    std::string_view kind;
};

// One kind of the catalogue: its name, its example parameters, and what it reads besides its own
// series.
struct KindRow {
    static constexpr uint8_t Pair = 1;     // a reference market's price
    static constexpr uint8_t Breadth = 2;  // the breadth cross-section
    static constexpr uint8_t Book = 4;     // the order book

    std::string_view name;
    std::span<const double> params;
    uint8_t reads = 0;
};

struct ExampleParams {
    std::string_view name;
    std::span<const double> params;
};

// One row of the ListIndicators reply: the entry's own name, the example parameters and the
// needs-reference flag of its canonical kind, and for the two alias rows the canonical kind.
struct CatalogueRow {
    std::string_view kind;
    std::span<const double> params;
    std::optional<std::string_view> alias_of;
    bool needs_reference = false;
};

// Entries of kind_names(): the 497 kinds and the two aliases.
inline constexpr size_t KIND_NAME_COUNT = 499;

// The 497 kinds, one row each, ascending by byte value.
std::span<const KindRow> kind_rows();
// The 497 kind names and the aliases at their sorted places, ascending by byte value (499).
std::span<const std::string_view> kind_names();
// Bollinger -> BollingerBands, Macd -> MacdIndicator.
std::span<const KindAlias> kind_aliases();
// One row per kind in the order of kind_names() without the aliases (497).
std::span<const ExampleParams> kind_default_params();
// The 25 kinds that need a reference market, ascending by byte value.
std::span<const std::string_view> pair_kinds();
// The 15 kinds that read the cross-section, ascending by byte value.
std::span<const std::string_view> breadth_kinds();
std::span<const ExampleParams> bar_types();
std::span<const ExampleParams> profile_kinds();

// The position of a name in kind_names(), matched byte for byte (aliases included); none for
// a name that is neither a kind nor an alias. Allocates nothing.
std::optional<size_t> find_kind_name(std::string_view name);
// The canonical kind of a kind name or alias, spelled as in kind_names().
std::optional<std::string_view> canonical_kind(std::string_view name);

bool is_pair_kind(std::string_view kind);
// The seven kinds that read the order book.
bool is_book_kind(std::string_view kind);
// Searched by halving, as the market state does for each of its tracked indicators.
bool is_breadth_kind(std::string_view kind);
// The example parameters of a kind (not an alias); empty for a name that is not a kind.
std::span<const double> example_params(std::string_view kind);

// The 499 rows of the ListIndicators reply, in the order of kind_names().
std::vector<CatalogueRow> catalogue_rows();

}  // namespace tarvex::indicators
