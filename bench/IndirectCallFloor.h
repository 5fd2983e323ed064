#pragma once

struct CFloorSink {
  virtual void Write(const char* moduleName, int level, const char* text) = 0;

 protected:
  ~CFloorSink() = default;
};

// A 46-entry table whose entries all name one empty sink defined in this executable.
CFloorSink* const* FloorTable();

// The same table and sink in a shared library of their own (bench/floor), as far from the
// caller as a client is from the server: on some processors a call that crosses into another
// mapped object costs more than one inside the executable, and every client's Log pays that.
extern "C" CFloorSink* const* LibraryFloorTable();
