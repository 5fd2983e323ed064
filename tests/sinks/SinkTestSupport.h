// Helpers shared by the sink tests: the application name the loggers see, captured file
// descriptors, temporary directories and printf-built expected lines.
#pragma once

#include <string>

#include "sinks/LocalTimeCache.h"

// What CurrentApplicationName returns from now on (the tests define it).
void SetApplicationName(const char* name);

// Sets the two line flags for a scope and restores them after.
class CLineFlags {
 public:
  CLineFlags(bool timestamp, bool threadId);
  ~CLineFlags();

 private:
  bool m_savedTimestamp;
  bool m_savedThreadId;
};

// Redirects a file descriptor (stdout's or stderr's) into a temporary file until Take.
class CCapturedFd {
 public:
  explicit CCapturedFd(int fd);
  ~CCapturedFd();
  std::string Take();  // restores the descriptor and returns everything written meanwhile

 private:
  int m_fd;
  int m_saved = -1;
  std::string m_path;
};

class CTempDir {
 public:
  CTempDir();
  ~CTempDir();
  const std::string& Path() const { return m_path; }
  std::string File(const char* name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

// The local time now, as ACE_Date_Time gives it.
LocalTimeFields LocalNow();
// True when line equals make(&before) or make(&after): a line's time lies between two
// readings, which may straddle a second.
template <typename MakeLine>
bool MatchesAtEitherTime(const std::string& line, const LocalTimeFields& before,
                         const LocalTimeFields& after, MakeLine make) {
  return line == make(&before) || line == make(&after);
}

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& content);

// The expected bytes, through the printf formats that define each line.
std::string DatePrefix(const LocalTimeFields& time);
std::string ConsoleLine(const LocalTimeFields* time, const unsigned* threadId, const char* levelName,
                        const char* application, const char* module, const char* text);
std::string DebugLine(const LocalTimeFields* time, const unsigned* threadId, const char* levelName,
                      const char* application, const char* module, const char* text);
// A file line after its "<number>\t<time>\t".
std::string FileLineBody(const unsigned* threadId, const char* levelName, const char* application,
                         const char* module, const char* text);
