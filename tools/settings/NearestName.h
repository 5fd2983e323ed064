// The known name nearest to a misspelt one, for "did you mean" hints.
#pragma once

#include <string>
#include <vector>

namespace toolsettings {

// The candidate closest to name in edits (letter case aside), if it is close enough to be
// a likely misspelling: at most a third of its letters, and at least one, away. "" when none is.
std::string NearestName(const std::string& name, const std::vector<std::string>& candidates);

// Edits (insert, delete, replace, swap two neighbours) from a to b, letter case aside.
size_t EditDistance(const std::string& a, const std::string& b);

}  // namespace toolsettings
