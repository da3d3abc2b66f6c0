// Lookups over the catalogue tables; the tables themselves are constant data.
#include "tarvex/indicators/catalogue.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "catalogue_tables.hpp"

namespace tarvex::indicators {
namespace {

using tables::BAR_TYPES;
using tables::KIND_ALIASES;
using tables::KIND_ROWS;
using tables::PROFILE_KINDS;

// The comparison is strict, so equal neighbours fail too and a list that passes holds no
// duplicates. A list of no names or one name passes.
constexpr bool ascending(std::span<const std::string_view> names) {
    for (size_t i = 1; i < names.size(); ++i)
        if (!(names[i - 1] < names[i])) return false;
    return true;
}

template <class Row, class Name>
constexpr bool ascending_by(std::span<const Row> rows, Name Row::*name) {
    for (size_t i = 1; i < rows.size(); ++i)
        if (!(rows[i - 1].*name < rows[i].*name)) return false;
    return true;
}

// The merge into KIND_NAMES and the binary searches below rely on this order; a row out of place
// stops the build instead of making lookups miss.
static_assert(ascending_by<KindRow>(KIND_ROWS, &KindRow::name), "kind rows must be ascending by byte value");
static_assert(ascending_by<KindAlias>(KIND_ALIASES, &KindAlias::alias));
static_assert(ascending_by<ExampleParams>(BAR_TYPES, &ExampleParams::name));
static_assert(ascending_by<ExampleParams>(PROFILE_KINDS, &ExampleParams::name));

// The kind names with the aliases merged in at their sorted places.
constexpr std::array<std::string_view, KIND_NAME_COUNT> KIND_NAMES = [] {
    // With the sizes matching, the merge fills every slot and leaves both cursors exactly at the
    // ends of their tables.
    static_assert(KIND_ROWS.size() + KIND_ALIASES.size() == KIND_NAME_COUNT);
    std::array<std::string_view, KIND_NAME_COUNT> out{};
    size_t row = 0;
    size_t alias = 0;
    for (std::string_view& name : out) {
        // The smaller front name goes next. Once the rows run out the remaining aliases are taken,
        // and the size test on `row` comes first so that no row past the end is read.
        const bool take_alias = alias < KIND_ALIASES.size() &&
                                (row == KIND_ROWS.size() || KIND_ALIASES[alias].alias < KIND_ROWS[row].name);
        name = take_alias ? KIND_ALIASES[alias++].alias : KIND_ROWS[row++].name;
    }
    return out;
}();
static_assert(ascending(KIND_NAMES), "an alias must not repeat a kind name");

// Pairs each kind's name with its parameters in row order, which keeps the array ascending for the
// search in example_params.
constexpr std::array<ExampleParams, KIND_ROWS.size()> KIND_DEFAULT_PARAMS = [] {
    std::array<ExampleParams, KIND_ROWS.size()> out{};
    for (size_t i = 0; i < out.size(); ++i) out[i] = ExampleParams{KIND_ROWS[i].name, KIND_ROWS[i].params};
    return out;
}();

// Counts with the same bit test that kinds_reading uses to fill its array, so the array's size and
// its contents agree. A row carrying several bits is counted for each of them.
constexpr size_t count_reading(uint8_t part) {
    size_t n = 0;
    for (const KindRow& row : KIND_ROWS) n += (row.reads & part) != 0;
    return n;
}

// The names of the kinds whose rows carry `Part`, in row order (and so ascending).
template <uint8_t Part>
constexpr auto kinds_reading() {
    std::array<std::string_view, count_reading(Part)> out{};
    size_t at = 0;
    for (const KindRow& row : KIND_ROWS)
        if (row.reads & Part) out[at++] = row.name;
    return out;
}

constexpr auto PAIR_KINDS = kinds_reading<KindRow::Pair>();
constexpr auto BREADTH_KINDS = kinds_reading<KindRow::Breadth>();
constexpr auto BOOK_KINDS = kinds_reading<KindRow::Book>();
// These counts pin the table: adding a kind to one of the groups, or removing one, also means
// changing the number here.
static_assert(PAIR_KINDS.size() == 25 && BREADTH_KINDS.size() == 15 && BOOK_KINDS.size() == 7);

constexpr size_t MIN_NAME_LENGTH = 2;
constexpr size_t MAX_NAME_LENGTH = 26;

// The bounds keep the indexing of LengthIndex::start within its array, and they let find_kind_name
// turn away other lengths without looking at a name.
static_assert(std::ranges::all_of(KIND_NAMES, [](std::string_view n) {
    return n.size() >= MIN_NAME_LENGTH && n.size() <= MAX_NAME_LENGTH;
}));

// KIND_NAMES grouped by length, so that a lookup compares only names of the requested length.
struct LengthIndex {
    // The two extra entries give lengths 0 to 26 a slot each and one more for the end of the
    // longest group, start[27].
    std::array<uint16_t, MAX_NAME_LENGTH + 2> start{};  // names of length L: order[start[L] .. start[L + 1])
    std::array<uint16_t, KIND_NAMES.size()> order{};
};

// A counting sort by length. For the names "ab", "cd" and "xyz" the counts are start[3] = 2 and
// start[4] = 1; the running sums make start[2] = 0, start[3] = 2 and start[4] = 3, so length 2
// owns order[0..2) and length 3 owns order[2..3).
constexpr LengthIndex BY_LENGTH = [] {
    LengthIndex index;
    std::array<uint16_t, MAX_NAME_LENGTH + 2> next{};
    for (std::string_view name : KIND_NAMES) ++index.start[name.size() + 1];
    for (size_t len = 1; len < index.start.size(); ++len) index.start[len] += index.start[len - 1];
    // The fill advances a copy, because `start` must keep the group boundaries for lookups.
    next = index.start;
    for (size_t i = 0; i < KIND_NAMES.size(); ++i) index.order[next[KIND_NAMES[i].size()]++] = static_cast<uint16_t>(i);
    return index;
}();

}  // namespace

std::span<const KindRow> kind_rows() { return KIND_ROWS; }
std::span<const std::string_view> kind_names() { return KIND_NAMES; }
std::span<const KindAlias> kind_aliases() { return KIND_ALIASES; }
std::span<const ExampleParams> kind_default_params() { return KIND_DEFAULT_PARAMS; }
std::span<const std::string_view> pair_kinds() { return PAIR_KINDS; }
std::span<const std::string_view> breadth_kinds() { return BREADTH_KINDS; }
std::span<const ExampleParams> bar_types() { return BAR_TYPES; }
std::span<const ExampleParams> profile_kinds() { return PROFILE_KINDS; }

// The result is a position in KIND_NAMES, the same list that kind_names() returns, and not a row
// number in KIND_ROWS. Case matters, as names are compared exactly.
std::optional<size_t> find_kind_name(std::string_view name) {
    if (name.size() < MIN_NAME_LENGTH || name.size() > MAX_NAME_LENGTH) return std::nullopt;
    for (size_t at = BY_LENGTH.start[name.size()]; at < BY_LENGTH.start[name.size() + 1]; ++at) {
        const size_t i = BY_LENGTH.order[at];
        if (KIND_NAMES[i] == name) return i;
    }
    return std::nullopt;
}

// The returned view comes from the tables and not from `name`, so it does not depend on the
// caller's buffer.
std::optional<std::string_view> canonical_kind(std::string_view name) {
    const auto i = find_kind_name(name);
    if (!i) return std::nullopt;
    for (const KindAlias& a : KIND_ALIASES)
        if (a.alias == KIND_NAMES[*i]) return a.kind;
    return KIND_NAMES[*i];
}

// Expects a canonical kind: the group lists hold row names only, so an alias gives false here
// until canonical_kind has resolved it.
bool is_pair_kind(std::string_view kind) { return std::ranges::binary_search(PAIR_KINDS, kind); }

bool is_breadth_kind(std::string_view kind) { return std::ranges::binary_search(BREADTH_KINDS, kind); }

bool is_book_kind(std::string_view kind) { return std::ranges::binary_search(BOOK_KINDS, kind); }

std::span<const double> example_params(std::string_view kind) {
    const auto it = std::ranges::lower_bound(KIND_DEFAULT_PARAMS, kind, {}, &ExampleParams::name);
    // lower_bound gives the first name not less than `kind`, which may be a different one, so the
    // name has to be compared as well. Aliases are not resolved and give an empty span, as unknown
    // names do.
    if (it == KIND_DEFAULT_PARAMS.end() || it->name != kind) return {};
    return it->params;
}

std::vector<CatalogueRow> catalogue_rows() {
    std::vector<CatalogueRow> rows;
    rows.reserve(KIND_NAMES.size());
    for (std::string_view name : KIND_NAMES) {
        CatalogueRow row;
        row.kind = name;
        std::string_view kind = name;
        // An alias row takes its parameters and its reference need from the kind it stands for,
        // since both lookups below know canonical names only.
        for (const KindAlias& a : KIND_ALIASES)
            if (a.alias == name) kind = a.kind;
        // `alias_of` is set for aliases alone; other rows keep its default.
        if (kind != name) row.alias_of = kind;
        row.params = example_params(kind);
        row.needs_reference = is_pair_kind(kind);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace tarvex::indicators
