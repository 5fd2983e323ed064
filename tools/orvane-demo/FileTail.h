// The end of a text file, for showing what a program wrote.
#pragma once

#include <string>
#include <vector>

// The last count lines of the file (fewer if it has fewer); empty when it cannot be read.
std::vector<std::string> LastLines(const std::string& path, size_t count);
