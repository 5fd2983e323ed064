// Where in a client's source a line was logged, as the client gave it (ISourceLogger).
#pragma once

// Each part may be unknown: a null string, line 0. The strings are the caller's, valid only
// while the line is being written: an output that keeps the line keeps a copy.
struct SourceLocation {
  const char* file;
  int line;
  const char* function;
};
