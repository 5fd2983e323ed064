// What the line writer serves: the lines queued for one output, which the writer's thread
// writes out. A chunk buffer is one; the file output's rings in front of its buffer are
// another.
#pragma once

class CWriterWake;

class CQueuedOutput {
 public:
  // Before the writer starts: the flag through which the queue calls for it (CWriterWake).
  virtual void ServedBy(CWriterWake* wake) = 0;
  // Whether any line waits, and whether enough does that the writer should come back before
  // its period ends.
  virtual bool HasQueuedLines() const = 0;
  virtual bool IsFillingUp() const = 0;
  // One pass: the full chunks, and with partial every line queued. False when it wrote
  // nothing: nothing waited, or another thread is writing out, which takes these lines too.
  virtual bool WriteOut(bool partial) = 0;

 protected:
  ~CQueuedOutput() = default;
};
