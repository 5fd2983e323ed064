// A stand-in event service (its own shared library, registered under the real class ids) that
// can fail each step of a connection, records every event and counts its live objects.
#pragma once

#include <string>
#include <vector>

#include <orvane/platform/types.h>

enum FakeMode {
  kFakeWorks,
  kFakeGetWriterFails,     // GetWriter returns kFakeGetWriterFailure
  kFakeNoWriterInterface,  // GetWriter yields an object without IEventWriter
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

// What the test program calls in the server, which otherwise exports only its entry points.
#define FAKE_EVENTSVC_API __attribute__((visibility("default")))

FAKE_EVENTSVC_API void FakeEventServiceSetMode(FakeMode mode);
// Services, channels and yielded objects not yet destroyed.
FAKE_EVENTSVC_API long FakeEventServiceLiveObjects();
// GetWriter calls without a channel: a client's reference fault. (A release past zero is
// a use after free, which the sanitizer builds report.)
FAKE_EVENTSVC_API long FakeEventServiceFaults();
FAKE_EVENTSVC_API std::vector<FakeEvent> FakeEventServiceTakeEvents();
