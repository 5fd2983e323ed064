// A small header-only helper for C++ clients of Orvane: one object per module.
//
//   orvane::ComInitializer com;            // once per thread that creates loggers
//   orvane::ModuleLogger log("netio");     // creates the logger, names the module
//   log.Log(20, "connection refused");
//   log.Logf(35, "%d items", n);           // formats only when level 35 is written
//   log.Stream(40) << "x=" << x;           // the same, stream style
//
// Creation failures are reported by ok() and status(), never thrown; every call on a
// helper that failed to create its logger does nothing. The helper may be used from any
// thread: the logger object takes no lock.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include <orvane/orvane.h>
#include <orvane/platform/com.h>

namespace orvane {

// Initialises COM on the calling thread for the helper's lifetime (multithreaded
// apartment). A thread already initialised in the other model keeps its own; status()
// then tells RPC_E_CHANGED_MODE and the destructor leaves COM alone.
class ComInitializer {
 public:
  explicit ComInitializer(DWORD model = COINIT_MULTITHREADED)
      : m_status(CoInitializeEx(nullptr, model)) {}
  ~ComInitializer() {
    if (SUCCEEDED(m_status)) CoUninitialize();
  }
  ComInitializer(const ComInitializer&) = delete;
  ComInitializer& operator=(const ComInitializer&) = delete;

  bool ok() const { return SUCCEEDED(m_status); }
  HRESULT status() const { return m_status; }

 private:
  HRESULT m_status;
};

class ModuleLogger;

// The text of one line, built by operator<< and logged when the statement ends. For a
// suppressed level it holds no stream and formats nothing.
class LineStream {
 public:
  LineStream(LineStream&& other) noexcept
      : m_logger(std::exchange(other.m_logger, nullptr)),
        m_level(other.m_level),
        m_text(std::move(other.m_text)) {}
  LineStream(const LineStream&) = delete;
  LineStream& operator=(const LineStream&) = delete;
  LineStream& operator=(LineStream&&) = delete;
  inline ~LineStream();

  template <typename T>
  LineStream& operator<<(const T& value) {
    if (m_text) *m_text << value;
    return *this;
  }
  // Manipulators such as std::hex and std::setw.
  LineStream& operator<<(std::ostream& (*manipulator)(std::ostream&)) {
    if (m_text) *m_text << manipulator;
    return *this;
  }

 private:
  friend class ModuleLogger;
  LineStream(IModuleLogger* logger, int level) : m_logger(logger), m_level(level) {
    if (m_logger != nullptr) m_text.emplace();
  }

  IModuleLogger* m_logger;
  int m_level;
  std::optional<std::ostringstream> m_text;
};

class ModuleLogger {
 public:
  // Creates the logger object and names its module; with an application name, also names
  // the process's application (do that first, so the module's own notice carries it).
  explicit ModuleLogger(const char* moduleName, const char* applicationName = nullptr) {
    m_status = CoCreateInstance(CLSID_OrvaneLogger, nullptr, CLSCTX_INPROC_SERVER, IID_IModuleLogger,
                                reinterpret_cast<LPVOID*>(&m_logger));
    if (FAILED(m_status)) {
      m_logger = nullptr;
      return;
    }
    if (applicationName != nullptr) m_status = m_logger->RegisterApplication(applicationName);
    if (SUCCEEDED(m_status)) m_status = m_logger->RegisterModule(moduleName);
    if (FAILED(m_status)) Reset();
  }
  ~ModuleLogger() { Reset(); }

  // A moved-from helper holds no logger, as one whose creation failed.
  ModuleLogger(ModuleLogger&& other) noexcept
      : m_logger(std::exchange(other.m_logger, nullptr)), m_status(std::exchange(other.m_status, kNoLogger)) {}
  ModuleLogger& operator=(ModuleLogger&& other) noexcept {
    if (this != &other) {
      Reset();
      m_logger = std::exchange(other.m_logger, nullptr);
      m_status = std::exchange(other.m_status, kNoLogger);
    }
    return *this;
  }
  ModuleLogger(const ModuleLogger&) = delete;
  ModuleLogger& operator=(const ModuleLogger&) = delete;

  // Whether the logger was created and its module registered; status() says why not.
  bool ok() const { return m_logger != nullptr; }
  HRESULT status() const { return m_status; }
  // The underlying object, still owned by the helper; null when creation failed.
  IModuleLogger* get() const { return m_logger; }

  void Log(int level, const char* text) const {
    if (m_logger != nullptr) m_logger->Log(level, text);
  }
  void Log(int level, const std::string& text) const { Log(level, text.c_str()); }

  // True when a line at this level would be written nowhere (also when creation failed).
  bool IsSuppressed(int level) const { return m_logger == nullptr || m_logger->IsSuppressed(level); }

  // printf-style; nothing is formatted for a suppressed level.
  void Logf(int level, const char* format, ...) const __attribute__((format(printf, 3, 4))) {
    if (IsSuppressed(level)) return;
    va_list args;
    va_start(args, format);
    LogFormatted(level, format, args);
    va_end(args);
  }

  // Stream-style: log.Stream(35) << "x=" << x; the line is logged at the end of the
  // statement, and nothing is formatted for a suppressed level.
  LineStream Stream(int level) const { return LineStream(IsSuppressed(level) ? nullptr : m_logger, level); }

  // Re-reads the settings now; E_UNEXPECTED on a helper without a logger.
  HRESULT Reload() const { return m_logger != nullptr ? m_logger->Reload() : kNoLogger; }

 private:
  static constexpr HRESULT kNoLogger = E_UNEXPECTED;

  void Reset() {
    if (m_logger != nullptr) m_logger->Release();
    m_logger = nullptr;
  }

  void LogFormatted(int level, const char* format, va_list args) const {
    char small[512];
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    if (length < 0) {
      va_end(again);
      return;
    }
    if (static_cast<size_t>(length) < sizeof small) {
      m_logger->Log(level, small);
      va_end(again);
      return;
    }
    // A long line goes whole when memory allows, cut to the small buffer otherwise.
    char* large = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    if (large != nullptr) std::vsnprintf(large, static_cast<size_t>(length) + 1, format, again);
    va_end(again);
    m_logger->Log(level, large != nullptr ? large : small);
    std::free(large);
  }

  IModuleLogger* m_logger = nullptr;
  HRESULT m_status = kNoLogger;
};

// A destructor must not throw: a line whose text cannot be had (out of memory) is lost.
inline LineStream::~LineStream() {
  if (m_logger == nullptr || !m_text) return;
  try {
    m_logger->Log(m_level, m_text->str().c_str());
  } catch (...) {
  }
}

}  // namespace orvane
