#pragma once
// The two informational replies that do not come from the recording: the catalogue of indicator
// kinds, profiles and bar types, and the position of a replay source.
#include <cstdint>
#include <string>

namespace tarvex::terminal {

// {"indicators":[{"kind","params","needs_reference"[,"alias_of"]}...],"profiles":[...],"bar_types":[...]}
std::string write_catalogue_reply();

// {"cursor":...,"length":...}
std::string write_replay_position_reply(uint64_t cursor, uint64_t length);

}  // namespace tarvex::terminal
