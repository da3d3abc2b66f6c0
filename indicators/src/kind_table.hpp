#pragma once
// The factory arms of every kind in this build, gathered from the group lists under groups/.
#include <span>
#include <string_view>

#include "kind.hpp"

namespace tarvex::indicators::arms {

struct ArmRow {
    std::string_view kind;
    FactoryArm build = nullptr;
};

// One list of groups/, its kinds in catalogue order.
struct KindGroup {
    std::string_view name;
    std::span<const ArmRow> kinds;
};

std::span<const KindGroup> kind_groups();

// The arm of a canonical kind name; none for a kind that this build lacks.
FactoryArm find_arm(std::string_view kind);

}  // namespace tarvex::indicators::arms
