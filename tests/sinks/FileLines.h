// Splits a log file into its lines: "<number>\t<hh:mm:ss.mmm>\t<body>".
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

// Cuts a log file's content into lines, so that tests can check number, time and text apart. A
// piece that does not have the expected shape still yields an entry, with number -1, empty strings
// and wellFormed false, so the count of entries stays the count of lines.
struct FileLine {
  long number;
  std::string timeOfDay;
  std::string body;  // header, fill, separator, text and newline
  bool wellFormed;
};

inline std::vector<FileLine> SplitFileLines(const std::string& content) {
  std::vector<FileLine> lines;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    // Past the newline, so the line keeps it; a last piece without one runs to the end of the
    // content and is not well formed.
    end = end == std::string::npos ? content.size() : end + 1;
    const std::string line = content.substr(start, end - start);
    start = end;
    FileLine parsed{-1, "", "", false};
    const size_t tab1 = line.find('\t');
    const size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 != std::string::npos && tab2 - tab1 - 1 == 12 && line.back() == '\n') {
      char* numberEnd = nullptr;
      parsed.number = std::strtol(line.c_str(), &numberEnd, 10);
      parsed.timeOfDay = line.substr(tab1 + 1, 12);
      parsed.body = line.substr(tab2 + 1);
      const std::string& t = parsed.timeOfDay;
      parsed.wellFormed =
          numberEnd == line.c_str() + tab1 && t[2] == ':' && t[5] == ':' && t[8] == '.';
    }
    lines.push_back(parsed);
  }
  return lines;
}

// Milliseconds of the day of "hh:mm:ss.mmm".
inline long MillisecondOfDay(const std::string& t) {
  // "14:03:07.042" gives 50587 seconds, so 50587042.
  return ((std::atol(t.substr(0, 2).c_str()) * 60 + std::atol(t.substr(3, 2).c_str())) * 60 +
          std::atol(t.substr(6, 2).c_str())) *
             1000 +
         std::atol(t.substr(9, 3).c_str());
}
