// The service through COM, against a real rsyslogd: what arrives, the reference contract of
// GetWriter, the socket settings, reconnection and self-registration.
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "eventsvc/ServiceFixture.h"
#include "support/Settings.h"

namespace {

// The structured data as rsyslog writes it, for an event written on this thread; level 0
// for a header that names none.
std::string Sd(const std::string& module, int severity, const std::string& header, int level = 0) {
  // Level 0 leaves the parameter out altogether, so Sd("m", 6, "h") has severity directly after
  // module, while level 20 puts level="20" between the two. The order counts, because the tests
  // compare whole lines.
  const std::string levelParam = level > 0 ? " level=\"" + std::to_string(level) + "\"" : "";
  // Module and header go in as given: a caller whose values hold a quote, a backslash or a closing
  // bracket must pass them already escaped. The thread id is taken when this runs, so a test that
  // writes from another thread has to spell the element out itself.
  return "[orvane@32473 module=\"" + module + "\"" + levelParam + " severity=\"" +
         std::to_string(severity) + "\" tid=\"" + std::to_string(GetCurrentThreadId()) +
         "\" header=\"" + header + "\"]";
}

using EventService = ServiceFixture;

// The header here names no level, so the event severity alone decides. Severities 0 to 3 become
// syslog's 6, 4, 3 and 2, and the 9 shows that a value beyond them counts as the most severe, 2.
TEST_F(EventService, EventsArriveWithSeverityApplicationPidModuleHeaderAndText) {
  const Ref<IEventWriter> writer = MakeWriter();
  ASSERT_NE(writer.Get(), nullptr);
  const struct {
    int severity;
    int syslogSeverity;
  } cases[] = {{0, 6}, {1, 4}, {2, 3}, {3, 2}, {9, 2}};
  for (const auto& c : cases) {
    const std::string text = "event of severity " + std::to_string(c.severity);
    EXPECT_EQ(writer->WriteEvent(c.severity, "Billing", "netio", text.c_str(),
                                 "[#Hdr Billing(netio)]", 0),
              S_OK);
  }
  const std::vector<std::string> lines = Expect(std::size(cases));
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto& c = cases[i];
    // The severity parameter carries the syslog number and not the event's, so the event of
    // severity 9 is expected with severity="2". In the header only the closing bracket gains a
    // backslash, which RFC 5424 demands inside a parameter value.
    EXPECT_EQ(lines[i], Line(c.syslogSeverity, "Billing",
                             Sd("netio", c.syslogSeverity, "[#Hdr Billing(netio)\\]"),
                             "event of severity " + std::to_string(c.severity)));
  }
}

TEST_F(EventService, SpecialCharactersSurviveTheTrip) {
  const Ref<IEventWriter> writer = MakeWriter();
  ASSERT_NE(writer.Get(), nullptr);
  // Each argument goes to a place with escaping rules of its own, so every one holds characters
  // that are special somewhere. The header names #Error, which is where the level 20 expected
  // below comes from.
  writer->WriteEvent(2, "My App \"2\"", "m\"o\\d]e", "a \"text\" with ] and \\ and [x]",
                     "[#Error    My App \"2\"(m\"o\\d]e)]", 0);
  writer->WriteEvent(0, "", "", "", "", 0);
  const std::vector<std::string> lines = Expect(2);
  // An assertion and not an expectation, since the checks below index both lines.
  ASSERT_EQ(lines.size(), 2u);
  // The application may hold no space in a syslog header, so its space becomes an underscore while
  // its quotes stay. In module and header the quote, the backslash and the closing bracket are
  // escaped, and the text after the structured data arrives untouched.
  EXPECT_EQ(lines[0],
            Line(3, "My_App_\"2\"",
                 Sd("m\\\"o\\\\d\\]e", 3, "[#Error    My App \\\"2\\\"(m\\\"o\\\\d\\]e)\\]", 20),
                 "a \"text\" with ] and \\ and [x]"));
  // An empty application turns into the dash that stands for no value, while an empty module and
  // header remain as parameters with empty values.
  EXPECT_EQ(lines[1], Line(6, "-", Sd("", 6, ""), ""));
}

TEST_F(EventService, LongTextArrivesWhole) {
  const Ref<IEventWriter> writer = MakeWriter();
  ASSERT_NE(writer.Get(), nullptr);
  std::string text;
  // Counting upwards instead of repeating one character makes a lost, doubled or displaced piece
  // show in the comparison. The loop ends after "4221,", which brings the text to exactly 20000
  // bytes.
  for (int i = 0; text.size() < 20000; ++i) text += std::to_string(i) + ",";
  ASSERT_EQ(writer->WriteEvent(0, "a", "m", text.c_str(), "h", 0), S_OK);
  const std::vector<std::string> lines = Expect(1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], Line(6, "a", Sd("m", 6, "h"), text));
}

// The same writer, asked for its second interface, carries the place in the source; the
// thread is the one that wrote the event.
TEST_F(EventService, TheSecondInterfaceCarriesThePlaceAndTheWritersThread) {
  const Ref<IEventWriter> writer = MakeWriter();
  ASSERT_NE(writer.Get(), nullptr);
  Ref<IEventWriter2> located;
  ASSERT_EQ(writer->QueryInterface(IID_IEventWriter2, located.Out()), S_OK);
  // Converting back gives the same pointer, so the second interface belongs to the same writer and
  // not to another one made for the query.
  EXPECT_EQ(static_cast<IEventWriter*>(located.Get()), writer.Get());
  // Only the last argument, the reserved one, is wrong. That lines[0] below holds the next event
  // shows that this one left nothing in the log.
  EXPECT_EQ(located->WriteEventAt(2, "a", "m", "refused", "[#Error    a(m)]", "f.cpp", 1, "F", 1),
            E_INVALIDARG);
  DWORD threadId = 0;
  // The id is stored by the thread that writes, and join makes it readable here afterwards. This
  // thread's id would differ, which is why the first expected line below is not built with Sd.
  std::thread([&] {
    threadId = GetCurrentThreadId();
    EXPECT_EQ(located->WriteEventAt(2, "a", "m", "at a place", "[#Error    a(m)]",
                                    "src/net\"io\".cpp", 42, "Connect", 0),
              S_OK);
  }).join();
  EXPECT_EQ(located->WriteEventAt(2, "a", "m", "nowhere known", "[#Error    a(m)]", nullptr, 0,
                                  nullptr, 0),
            S_OK);
  const std::vector<std::string> lines = Expect(2);
  ASSERT_EQ(lines.size(), 2u);
  // The place stands between tid and header, and the quotes in the file name are escaped like
  // those of any other parameter value.
  EXPECT_EQ(lines[0], Line(3, "a",
                           "[orvane@32473 module=\"m\" level=\"20\" severity=\"3\" tid=\"" +
                               std::to_string(threadId) +
                               "\" file=\"src/net\\\"io\\\".cpp\" line=\"42\" "
                               "function=\"Connect\" header=\"[#Error    a(m)\\]\"]",
                           "at a place"));
  EXPECT_EQ(lines[1], Line(3, "a", Sd("m", 3, "[#Error    a(m)\\]", 20), "nowhere known"));
}

TEST_F(EventService, NonZeroReservedIsRefused) {
  const Ref<IEventWriter> writer = MakeWriter();
  ASSERT_NE(writer.Get(), nullptr);
  // The refused event is written first, so had it been sent, it would be the first line read
  // below.
  EXPECT_EQ(writer->WriteEvent(0, "a", "m", "refused", "h", 1), E_INVALIDARG);
  EXPECT_EQ(writer->WriteEvent(0, "a", "m", "sent", "h", 0), S_OK);
  const std::vector<std::string> lines = Expect(1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], Line(6, "a", Sd("m", 6, "h"), "sent"));
}

TEST_F(EventService, ChannelChosenPathOverridesTheSetting) {
  CRsyslog other;
  ASSERT_TRUE(other.Start()) << other.Error();
  Ref<IEventChannel> channel;
  const Ref<IEventWriter> writer = MakeWriter(&channel);
  ASSERT_NE(writer.Get(), nullptr);
  writer->WriteEvent(0, "a", "m", "to the setting", "h", 0);
  // The path is changed on a channel whose writer is already in use, and the very next event
  // follows it. Null withdraws the choice, after which the SocketPath setting counts again.
  ASSERT_EQ(channel->SetSocketPath(other.SocketPath().c_str()), S_OK);
  writer->WriteEvent(0, "a", "m", "to the other", "h", 0);
  ASSERT_EQ(channel->SetSocketPath(nullptr), S_OK);
  writer->WriteEvent(0, "a", "m", "to the setting again", "h", 0);

  // On Linux a socket address has room for 108 bytes, so 200 cannot fit. A path given here is
  // refused at the call, whereas one from the settings shows only when an event is dropped, as the
  // next test has it.
  EXPECT_EQ(channel->SetSocketPath(std::string(200, 'p').c_str()), E_INVALIDARG);
  const std::vector<std::string> lines = Expect(2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], Line(6, "a", Sd("m", 6, "h"), "to the setting"));
  EXPECT_EQ(lines[1], Line(6, "a", Sd("m", 6, "h"), "to the setting again"));
  const std::vector<std::string> otherLines = other.WaitForLines(1);
  ASSERT_EQ(otherLines.size(), 1u);
  EXPECT_EQ(otherLines[0], Line(6, "a", Sd("m", 6, "h"), "to the other"));
}

TEST_F(EventService, SocketPathTooLongForASocketDropsRatherThanFallingBack) {
  // This path has 155 bytes, 5 for the directory and 150 for the name, again more than a socket
  // address holds.
  settings::SetString(kServiceSettingsKey, "SocketPath", "/tmp/" + std::string(150, 'x'));
  Ref<IEventChannel> channel;
  const Ref<IEventWriter> writer = MakeWriter(&channel);
  ASSERT_NE(writer.Get(), nullptr);
  EXPECT_EQ(writer->WriteEvent(0, "a", "m", "t", "h", 0), EVENTSVC_E_DROPPED);
  // Starting at 99 makes sure that the zero expected below was written by GetCounts and is not
  // just the initial value.
  ULONGLONG sent = 99, dropped = 0;
  ASSERT_EQ(channel->GetCounts(&sent, &dropped), S_OK);
  EXPECT_EQ(sent, 0u);
  EXPECT_EQ(dropped, 1u);
}

TEST_F(EventService, DropsAreCountedByChannelAndService) {
  Ref<IEventService> service;
  ASSERT_EQ(CoCreateInstance(CLSID_EventService, nullptr, CLSCTX_INPROC_SERVER, IID_IEventService,
                             service.Out()),
            S_OK);
  // The service's count may already include drops from earlier in this process, so only the
  // difference between two readings is compared.
  ULONGLONG before = 0;
  ASSERT_EQ(service->GetDroppedCount(&before), S_OK);

  Ref<IEventChannel> channel;
  const Ref<IEventWriter> writer = MakeWriter(&channel);
  ASSERT_NE(writer.Get(), nullptr);
  EXPECT_EQ(writer->WriteEvent(0, "a", "m", "sent", "h", 0), S_OK);
  // One event has gone through by now, so the daemon disappears from under a channel that was
  // working.
  m_rsyslog.Stop();
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(writer->WriteEvent(0, "a", "m", "lost", "h", 0), EVENTSVC_E_DROPPED);

  ULONGLONG sent = 0, dropped = 0, after = 0;
  ASSERT_EQ(channel->GetCounts(&sent, &dropped), S_OK);
  EXPECT_EQ(sent, 1u);
  EXPECT_EQ(dropped, 5u);
  ASSERT_EQ(service->GetDroppedCount(&after), S_OK);
  // The drops happened on a channel that MakeWriter supplied, not one obtained through this
  // service object, and yet they show in its count.
  EXPECT_EQ(after - before, 5u);
  EXPECT_EQ(service->GetDroppedCount(nullptr), E_POINTER);
}

TEST_F(EventService, ReconnectsWhenTheDaemonComesBack) {
  const Ref<IEventWriter> writer = MakeWriter();
  ASSERT_NE(writer.Get(), nullptr);
  ASSERT_EQ(writer->WriteEvent(0, "a", "m", "before", "h", 0), S_OK);
  // Waits until the daemon has written the first event, since the kill that follows could
  // otherwise take it along unread.
  ASSERT_EQ(Expect(1).size(), 1u);
  m_rsyslog.Kill();
  EXPECT_EQ(writer->WriteEvent(0, "a", "m", "while down", "h", 0), EVENTSVC_E_DROPPED);
  ASSERT_TRUE(m_rsyslog.Start()) << m_rsyslog.Error();

  // Reconnection is throttled: keep writing until one gets through, within a generous deadline.
  bool through = false;
  // 600 attempts with a pause of 50 ms between them allow about 30 seconds.
  for (int attempt = 0; attempt < 600 && !through; ++attempt) {
    // The loop ends at the first success, so "after" arrives once. Events that fail are dropped
    // and not kept for later, which is why "while down" is missing and the log ends with two
    // lines.
    through = writer->WriteEvent(0, "a", "m", "after", "h", 0) == S_OK;
    if (!through) usleep(50 * 1000);
  }
  ASSERT_TRUE(through);
  const std::vector<std::string> lines = Expect(2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], Line(6, "a", Sd("m", 6, "h"), "after"));
}

// Debian's rsyslog as shipped, and the Format setting: every value but rfc5424 reaches it
// in the form syslog(3) sends, so that $programname and $app-name name the application.
TEST_F(EventService, DebiansDefaultInputKnowsTheApplicationUnlessAskedForRfc5424) {
  CRsyslog debian(CRsyslog::Input::kDebianDefault);
  // One line per event with the names the daemon parsed, the severity and the message, divided by
  // bars. An application that was not recognised thus shows at the start of the line.
  debian.SetRules(
      "template(name=\"seen\" type=\"string\" string=\"%programname%|%app-name%|"
      "%syslogseverity%|%msg%\\n\")\n"
      "action(type=\"omfile\" file=\"" +
      debian.OutputPath() + "\" template=\"seen\")\n");
  ASSERT_TRUE(debian.Start()) << debian.Error();
  settings::SetString(kServiceSettingsKey, "SocketPath", debian.SocketPath());
  // The list covers an absent value, a name in capitals and a word that means nothing, all of
  // which must give the parsed form.
  const struct {
    const char* format;  // null: no value
    bool parsed;
  } cases[] = {
      {nullptr, true}, {"auto", true}, {"RFC3164", true}, {"frobnicate", true}, {"rfc5424", false}};
  for (const auto& c : cases) {
    if (c.format == nullptr) {
      settings::DeleteValue(kServiceSettingsKey, "Format");
    } else {
      settings::SetString(kServiceSettingsKey, "Format", c.format);
    }
    // Each case gets a new writer after Format is set, so the result does not hang on when a
    // writer reads the setting.
    const Ref<IEventWriter> writer = MakeWriter();
    ASSERT_NE(writer.Get(), nullptr);
    ASSERT_EQ(writer->WriteEvent(2, "Billing", "netio", "gateway unreachable",
                                 "[#Error    Billing(netio)]", 0),
              S_OK);
  }
  // All cases end up in one output file in the order written, so the index pairs a line with its
  // case.
  const std::vector<std::string> lines = debian.WaitForLines(std::size(cases));
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < lines.size(); ++i) {
    const char* format = cases[i].format != nullptr ? cases[i].format : "(none)";
    if (cases[i].parsed) {
      // Without structured data the header travels in front of the text. The space after the last
      // bar is the one that follows the tag, which rsyslog keeps as part of %msg%.
      EXPECT_EQ(lines[i], "Billing|Billing|3| [#Error    Billing(netio)] gateway unreachable")
          << format;
    } else {
      // A result of 0 from rfind means that the line starts with the name. Only its absence is
      // checked, not what this input makes of an RFC 5424 line instead.
      EXPECT_NE(lines[i].rfind("Billing|", 0), 0u) << format << ": " << lines[i];
    }
  }
}

// An IUnknown that is not an event channel, and counts what is done to it.
class CountedUnknown : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    *object = nullptr;
    // Any other interface is refused, so code that asks this object for a channel gets
    // E_NOINTERFACE.
    if (!IsEqualIID(riid, IID_IUnknown)) return E_NOINTERFACE;
    *object = this;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_refs); }
  // Only counts and never deletes, because the object lives on the test's stack and must outlast
  // its last release.
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--m_refs); }
  // The initial 1 stands for the reference that the test hands over. A final 0 therefore means
  // that it was released and that every further AddRef was matched.
  int m_refs = 1;
};

// GetWriter consumes the channel reference passed to it, whether it succeeds or fails, so a caller
// must not release that reference again. The test passes extra references from Share and finds out
// at the end, by releasing its own, whether any were left behind.
TEST_F(EventService, GetWriterTakesOverTheChannelReferenceOnEveryPath) {
  Ref<IEventService> service;
  ASSERT_EQ(CoCreateInstance(CLSID_EventService, nullptr, CLSCTX_INPROC_SERVER, IID_IEventService,
                             service.Out()),
            S_OK);
  Ref<IEventChannel> channel;
  ASSERT_EQ(CoCreateInstance(CLSID_EventChannel, nullptr, CLSCTX_INPROC_SERVER, IID_IEventChannel,
                             channel.Out()),
            S_OK);

  // Failure: not a channel of this service.
  CountedUnknown foreign;
  // A pointer that is not null, so that the null expected after the failure must have been stored
  // by GetWriter. It must never be dereferenced.
  IUnknown* writer = reinterpret_cast<IUnknown*>(0x1);
  EXPECT_EQ(service->GetWriter(&writer, &foreign), E_NOINTERFACE);
  EXPECT_EQ(writer, nullptr);
  EXPECT_EQ(foreign.m_refs, 0);

  // Failure: nowhere to put the writer.
  EXPECT_EQ(service->GetWriter(nullptr, channel.Share()), E_POINTER);

  // Success: the writer holds the reference it was given until it goes.
  ASSERT_EQ(service->GetWriter(&writer, channel.Share()), S_OK);
  ASSERT_NE(writer, nullptr);
  // Zero shows that the caller was given the only reference to the writer, so this release ends
  // it.
  EXPECT_EQ(writer->Release(), 0u);

  // A writer with a channel of its own.
  ASSERT_EQ(service->GetWriter(&writer, nullptr), S_OK);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(writer->Release(), 0u);

  // Only the test's own reference is left.
  EXPECT_EQ(channel.Get()->Release(), 0u);
  *channel.Out() = nullptr;
}

// Class entries live under HKEY_CLASSES_ROOT. An empty name asks for the key's default value, and
// the checks after unregistration rely on "<no key>" as the answer for a key that is gone.
std::string ReadString(const std::string& key, const char* name) {
  return settings::ReadString(key, name, HKEY_CLASSES_ROOT);
}

TEST_F(EventService, RegistersItsClassesAndUnregistersThem) {
  {
    // Creating the object shows that the class can be found while registered. The inner scope
    // drops the reference before the library is unregistered further down.
    Ref<IEventService> service;
    ASSERT_EQ(CoCreateInstance(CLSID_EventService, nullptr, CLSCTX_INPROC_SERVER, IID_IEventService,
                               service.Out()),
              S_OK);
  }
  char real[PATH_MAX];
  // The registered path is compared in its resolved form, without links or relative parts,
  // whatever EventServicePath returns.
  ASSERT_NE(realpath(EventServicePath().c_str(), real), nullptr);
  const struct {
    const char* guid;
    const char* name;
  } classes[] = {{"{816EA9D5-3791-48BE-9C6F-5E8AB134E809}", "Vantrel EventService"},
                 {"{9E31C562-8A97-4CC6-96DA-F3F6A8CEBCFB}", "Vantrel EventChannel"}};
  // The entries point at each other: the class id names "Vantrel EventService.1" and the name
  // without a version, both of these lead back to the class id, and CurVer leads from the plain
  // name to the one with ".1".
  for (const auto& c : classes) {
    const std::string key = std::string("CLSID\\") + c.guid;
    const std::string name = c.name;
    EXPECT_EQ(ReadString(key, ""), name);
    EXPECT_EQ(ReadString(key + "\\InprocServer32", ""), real);
    EXPECT_EQ(ReadString(key + "\\InprocServer32", "ThreadingModel"), "Both");
    EXPECT_EQ(ReadString(key + "\\ProgID", ""), name + ".1");
    EXPECT_EQ(ReadString(key + "\\VersionIndependentProgID", ""), name);
    EXPECT_EQ(ReadString(name + ".1\\CLSID", ""), c.guid);
    EXPECT_EQ(ReadString(name + "\\CLSID", ""), c.guid);
    EXPECT_EQ(ReadString(name + "\\CurVer", ""), name + ".1");
  }

  // What an operator may add below the entries goes with them; a neighbour stays.
  for (const auto& c : classes) {
    const std::string key = std::string("CLSID\\") + c.guid;
    // The added keys lie at different depths below the class id and below both names, so
    // unregistration has to remove whole trees and not just the keys that registration made.
    settings::CreateKey(key + "\\Implemented Categories\\{40FC6ED4-2438-11CF-A3DB-080036F12502}",
                        HKEY_CLASSES_ROOT);
    settings::SetString(key + "\\InprocServer32\\Extra", "Note", "added later", HKEY_CLASSES_ROOT);
    settings::SetString(std::string(c.name) + ".1\\Shell\\Open", "Verb", "open", HKEY_CLASSES_ROOT);
    settings::SetString(std::string(c.name) + "\\CLSID\\Extra", nullptr, "x", HKEY_CLASSES_ROOT);
  }
  // This name begins like the ones being removed, so a removal that went by prefix would take it
  // too.
  settings::SetString("Vantrel EventService.2", nullptr, "Next version", HKEY_CLASSES_ROOT);

  ASSERT_EQ(inproc::Unregister(EventServicePath()), S_OK);
  for (const auto& c : classes) {
    EXPECT_EQ(ReadString(std::string("CLSID\\") + c.guid, ""), "<no key>");
    EXPECT_EQ(ReadString(std::string(c.name) + ".1", ""), "<no key>");
    EXPECT_EQ(ReadString(c.name, ""), "<no key>");
  }
  EXPECT_EQ(ReadString("Vantrel EventService.2", ""), "Next version");
  Ref<IEventService> service;
  EXPECT_EQ(CoCreateInstance(CLSID_EventService, nullptr, CLSCTX_INPROC_SERVER, IID_IEventService,
                             service.Out()),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(service.Get(), nullptr);
  EXPECT_EQ(inproc::Unregister(EventServicePath()), S_OK);  // again: nothing left to remove
}

}  // namespace
