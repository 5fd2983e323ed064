#pragma once

struct CFloorSink {
  virtual void Write(const char* moduleName, int level, const char* text) = 0;

 protected:
  ~CFloorSink() = default;
};

// A 46-entry table whose entries all name one empty sink.
CFloorSink* const* FloorTable();
