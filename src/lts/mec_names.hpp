#pragma once
// The names and property texts of the .mec format: a name is a letter or
// "_" followed by letters, digits and "_"; its text doubles every "_", and
// a count other than 1 follows as "_" and the count.
#include <span>
#include <string>
#include <string_view>

#include "lts/lts_labels.hpp"

namespace vesk::lts {

// The escaped name; LtsWriteError "mec name can't be empty" or
// "illegal mec name: " and the name.
void append_mec_name(std::string_view name, std::string& out);

// The property text of a non-empty item list: the one item's text, or
// "(" the texts joined by ", " ")". Nothing is appended for no items.
void append_mec_properties(std::span<const LabelItem> items, std::string& out);

}  // namespace vesk::lts
