// Helpers that the unit tests of every folder share.
#pragma once

#include <string>

// The text with each blank shown as "·" and each line end as "\n" before the line break, so
// that a mismatch in blanks or line ends shows in a failure report. Compared on both sides, it
// tells a blank from every other byte.
inline std::string visible(const std::string& s) {
  std::string v;
  for (char c : s) {
    if (c == ' ') v += "\xc2\xb7";
    else if (c == '\n') v += "\\n\n";
    else v += c;
  }
  return v;
}
