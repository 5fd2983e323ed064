// Reads back what the file logger wrote: "N\thh:mm:ss.mmm\t[header] ... text\n".
#pragma once

#include <string>
#include <vector>

namespace filelog {

struct Line {
  long long number = -1;
  std::string time;    // hh:mm:ss.mmm
  std::string header;  // "[...]" as written, without the fill
  std::string text;
};

// Parses one line without its newline; false when it is not a whole file-logger line.
bool Parse(const std::string& raw, Line& line);

struct Contents {
  std::vector<Line> lines;
  std::vector<std::string> bad;  // lines that do not parse, and an unterminated tail
};
Contents Read(const std::string& path);

}  // namespace filelog
