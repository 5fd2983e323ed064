// A stand-in event service (its own shared library, registered under the real class ids) that
// can fail each step of a connection, records every event and counts its live objects.
#pragma once

#include <string>
#include <vector>

#include <orvane/platform/types.h>

enum FakeMode {
  kFakeWorks,
  kFakeGetWriterFails,      // GetWriter returns kFakeGetWriterFailure
  kFakeNoWriterInterface,   // GetWriter yields an object without IEventWriter
};

#define kFakeGetWriterFailure E_ACCESSDENIED

struct FakeEvent {
  int severity;
  std::string application;
  std::string module;
  std::string text;
  std::string header;
  DWORD reserved;
};

void FakeEventServiceSetMode(FakeMode mode);
// Services, channels and yielded objects not yet destroyed.
long FakeEventServiceLiveObjects();
// Releases past zero and GetWriter calls without a channel: a client's reference faults.
long FakeEventServiceFaults();
std::vector<FakeEvent> FakeEventServiceTakeEvents();
