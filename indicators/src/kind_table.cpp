// Gathers the group lists into the arms table. Each list under groups/ holds one line
// KIND(Name) per kind, in catalogue order; the build writes kind_groups.inc, which wraps every
// list in TARVEX_GROUP(name) ... TARVEX_END_GROUP(name), so a new list needs no edit here. The
// checks below run at compile time: a list out of catalogue order, a kind that is not in the
// catalogue or stands in two lists does not compile.
#include "kind_table.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include "catalogue_tables.hpp"

namespace tarvex::indicators::arms {

// Every kind's arm, defined in its own file.
#define KIND(Kind) FactoryResult build_##Kind(const ArmRequest& request);
#define TARVEX_GROUP(name)
#define TARVEX_END_GROUP(name)
#include "kind_groups.inc"
#undef KIND
#undef TARVEX_GROUP
#undef TARVEX_END_GROUP

namespace gathered {

// Each group's rows, closed by an empty row so that a list may still be empty.
#define KIND(Kind) ArmRow{std::string_view(#Kind), &build_##Kind},
#define TARVEX_GROUP(name) constexpr ArmRow name##_rows[] = {
#define TARVEX_END_GROUP(name) ArmRow{} };
#include "kind_groups.inc"
#undef KIND
#undef TARVEX_GROUP
#undef TARVEX_END_GROUP

#define KIND(Kind)
#define TARVEX_GROUP(name) KindGroup{std::string_view(#name), std::span(name##_rows).first(std::size(name##_rows) - 1)},
#define TARVEX_END_GROUP(name)
constexpr KindGroup GROUPS[] = {
#include "kind_groups.inc"
};
#undef KIND
#undef TARVEX_GROUP
#undef TARVEX_END_GROUP

constexpr std::span<const KindRow> ROWS = tables::KIND_ROWS;

constexpr std::optional<size_t> row_of(std::string_view kind) {
    const auto it = std::ranges::lower_bound(ROWS, kind, {}, &KindRow::name);
    if (it == ROWS.end() || it->name != kind) return std::nullopt;
    return static_cast<size_t>(it - ROWS.begin());
}

constexpr bool in_catalogue_order(std::span<const ArmRow> kinds) {
    for (size_t i = 1; i < kinds.size(); ++i)
        if (!(kinds[i - 1].kind < kinds[i].kind)) return false;
    return true;
}

// The arms by catalogue row; a slot stays empty for a kind that this build lacks.
using ArmsByRow = std::array<FactoryArm, tables::KIND_ROWS.size()>;

constexpr bool every_kind_once() {
    ArmsByRow seen{};
    for (const KindGroup& group : GROUPS) {
        for (const ArmRow& row : group.kinds) {
            const auto at = row_of(row.kind);
            if (!at || seen[*at] != nullptr) return false;
            seen[*at] = row.build;
        }
    }
    return true;
}

constexpr bool groups_in_catalogue_order() {
    return std::ranges::all_of(GROUPS, [](const KindGroup& g) { return in_catalogue_order(g.kinds); });
}

static_assert(groups_in_catalogue_order(), "a list under groups/ must name its kinds in catalogue order");
static_assert(every_kind_once(), "every kind of the lists under groups/ must be a catalogue kind, listed once");

constexpr ArmsByRow ARMS_BY_ROW = [] {
    ArmsByRow out{};
    for (const KindGroup& group : GROUPS)
        for (const ArmRow& row : group.kinds) out[*row_of(row.kind)] = row.build;
    return out;
}();

}  // namespace gathered

std::span<const KindGroup> kind_groups() { return gathered::GROUPS; }

FactoryArm find_arm(std::string_view kind) {
    const auto at = gathered::row_of(kind);
    return at ? gathered::ARMS_BY_ROW[*at] : nullptr;
}

}  // namespace tarvex::indicators::arms
