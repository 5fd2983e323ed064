// The event service: an in-process COM server (liborvane-eventsvc.so) that forwards events
// to the system log, one message per event.
//
// Use: create an EventService (IEventService) and an EventChannel (IEventChannel), hand the
// channel to GetWriter, and call WriteEvent on the IEventWriter of the object it yields.
// WriteEvent may be called from any thread, several at once; it takes no lock, allocates
// nothing and never blocks: when the system log's socket is missing, full or has no reader,
// the event is dropped and counted. A channel whose reader went away connects again on a
// later event, trying at most once a second.
//
// Settings, under HKEY_LOCAL_MACHINE\Software\Vantrel\Logging\EventService, read by
// GetWriter:
//   Format (REG_SZ): "journal" (journald's native protocol), "rfc3164" (the form syslog(3)
//   sends), "rfc5424" (RFC 5424 with structured data), or "auto", the default (also for any
//   other value): journald's protocol when /run/systemd/journal/socket answers, else
//   rfc3164 on /dev/log.
//   SocketPath (REG_SZ or REG_EXPAND_SZ, taken as is): the socket to send to; when absent
//   or empty, /run/systemd/journal/socket for "journal" and /dev/log for the others. With
//   "auto", a SocketPath is sent rfc3164. A path too long for a Unix socket (over 107
//   bytes) drops every event rather than falling back to another log.
//
// Every form carries the application, the module, the header and the text, and a syslog
// severity. Where the header names a level (its first word, "#Info"), the severity is the
// level's, as syslog names them: #Emergency 0, #Alert 1, #Critical 2, #Error 3, #Warning 4,
// #Notice 5, #Info 6, #Debug_1 to #Debug_3 7, and an unnamed level that of the nearest named
// one below it (#Level_43 7, #Level_1 0). Otherwise it is the event severity's: 0 ->
// informational (6), 1 -> warning (4), 2 -> error (3), 3 and any other value -> critical (2).
// Values are valid UTF-8: a byte that is not, and a control character other than tab (and
// newline, in the text), is sent as \xNN.
//   journal  fields PRIORITY, SYSLOG_FACILITY=1, SYSLOG_IDENTIFIER (the application), TID
//            (the thread that wrote the event), ORVANE_MODULE, ORVANE_LEVEL,
//            ORVANE_LEVEL_NAME, ORVANE_HEADER, CODE_FILE, CODE_LINE and CODE_FUNC (those known
//            to WriteEventAt) and MESSAGE (the text, whole; through a sealed memory file when
//            too large for a datagram).
//   rfc3164  "<PRI>Mmm dd hh:mm:ss APP[PID]: HEADER TEXT", local time.
//   rfc5424  "<PRI>1 TIMESTAMP HOSTNAME APP-NAME PROCID - [orvane@32473 module="..."
//            level="N" severity="N" tid="N" file="..." line="N" function="..."
//            header="..."] TEXT", UTC with microseconds; severity is syslog's; file, line
//            and function only when known; '"', '\' and ']' escaped by a backslash in the
//            values, each cut to 255 bytes; no " TEXT" part when the text is empty.
// In both syslog forms the application is the tag, each character outside printable
// US-ASCII (and ':', '[', ']', '/' in rfc3164) replaced by '_', cut to 48 characters, "-"
// when empty, and the datagram is cut (between characters) to 64 KiB.
#pragma once

#include <orvane/platform/unknwn.h>

// {816EA9D5-3791-48BE-9C6F-5E8AB134E809}: ProgID "Vantrel EventService.1".
inline constexpr CLSID CLSID_EventService = {
    0x816EA9D5, 0x3791, 0x48BE, {0x9C, 0x6F, 0x5E, 0x8A, 0xB1, 0x34, 0xE8, 0x09}};
// {9E31C562-8A97-4CC6-96DA-F3F6A8CEBCFB}: ProgID "Vantrel EventChannel.1".
inline constexpr CLSID CLSID_EventChannel = {
    0x9E31C562, 0x8A97, 0x4CC6, {0x96, 0xDA, 0xF3, 0xF6, 0xA8, 0xCE, 0xBC, 0xFB}};

// {F9247A22-2036-4593-BB08-2DFE14AC0E31}
inline constexpr IID IID_IEventService = {
    0xF9247A22, 0x2036, 0x4593, {0xBB, 0x08, 0x2D, 0xFE, 0x14, 0xAC, 0x0E, 0x31}};
// {693F89FD-5A1D-4424-86BF-00BBB63F3910}
inline constexpr IID IID_IEventChannel = {
    0x693F89FD, 0x5A1D, 0x4424, {0x86, 0xBF, 0x00, 0xBB, 0xB6, 0x3F, 0x39, 0x10}};
// {F908C3E1-84C2-48D0-B989-6F48A74D6A3F}
inline constexpr IID IID_IEventWriter = {
    0xF908C3E1, 0x84C2, 0x48D0, {0xB9, 0x89, 0x6F, 0x48, 0xA7, 0x4D, 0x6A, 0x3F}};
// {01A187D3-762F-40E6-9339-7F6928DEEA94}
inline constexpr IID IID_IEventWriter2 = {
    0x01A187D3, 0x762F, 0x40E6, {0x93, 0x39, 0x7F, 0x69, 0x28, 0xDE, 0xEA, 0x94}};

// WriteEvent's result when the event was dropped (and counted).
#define EVENTSVC_E_DROPPED MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x0A01)

// Clients call by slot position: the order of the operations is fixed.
struct IEventService : IUnknown {
  // Events dropped by every writer of this process since the server was loaded.
  virtual HRESULT STDMETHODCALLTYPE GetDroppedCount(ULONGLONG* dropped) = 0;
  // Yields in *writer a new writer (ask it for IEventWriter) sending through channel.
  // Takes over the caller's reference to channel on every path, success or failure: the
  // caller must not release it afterwards (AddRef first to keep using it). A null channel
  // gives the writer a channel of its own. Errors: E_POINTER (null writer), E_NOINTERFACE
  // (channel is not an EventChannel), E_OUTOFMEMORY; *writer is null on failure.
  virtual HRESULT STDMETHODCALLTYPE GetWriter(IUnknown** writer, IUnknown* channel) = 0;
};

// The connection to the system log that writers send through.
struct IEventChannel : IUnknown {
  // Sends to path instead of the configured socket, from the next event on; null or ""
  // goes back to the setting. E_INVALIDARG (nothing changes) for a path too long for a
  // Unix socket (107 bytes).
  virtual HRESULT STDMETHODCALLTYPE SetSocketPath(const char* path) = 0;
  // Events sent to the socket, and events dropped, through this channel.
  virtual HRESULT STDMETHODCALLTYPE GetCounts(ULONGLONG* sent, ULONGLONG* dropped) = 0;
};

struct IEventWriter : IUnknown {
  // Sends one event: S_OK, or EVENTSVC_E_DROPPED. Null strings are taken as "". reserved
  // must be 0 (E_INVALIDARG otherwise, and nothing is sent).
  virtual HRESULT STDMETHODCALLTYPE WriteEvent(int severity, const char* application,
                                               const char* module, const char* text,
                                               const char* header, DWORD reserved) = 0;
};

// The same writer (ask it for IEventWriter2), for events whose place in the program's source
// is known.
struct IEventWriter2 : IEventWriter {
  // WriteEvent, with the file, line and function that logged the event: null (0 for the
  // line) where unknown.
  virtual HRESULT STDMETHODCALLTYPE WriteEventAt(int severity, const char* application,
                                                 const char* module, const char* text,
                                                 const char* header, const char* file, int line,
                                                 const char* function, DWORD reserved) = 0;
};
