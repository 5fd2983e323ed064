// A small header-only helper for C++ clients of Orvane: one object per module.
//
//   orvane::ModuleLogger log("netio");     // names the module; the logger comes on first use
//   log.Log(orvane::Level::Error, "connection refused");
//   log.Logf(35, "%d items", n);           // formats only when level 35 (Info) is written
//   log.Stream(orvane::Level::Debug_1) << "x=" << x;  // the same, stream style
//
// Every line carries the file, line and function of the call that logged it, for the
// outputs that have fields for them (the system log's): nothing to write at the call.
// The helper makes its logger object on first use, on whatever thread that is: a thread
// without COM gets it for the creation and gives it back after, so a helper at namespace
// scope works. Creation failures are reported by ok() and status(), never thrown; every call
// on a helper without a logger does nothing. A suppressed level costs a load and a compare
// here, with no call. The helper may be shared by threads.
//
// Everything is in namespace orvane: this header leaves no macro and no global name behind.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include <orvane/LoggerInterfaces.h>
#include <orvane/platform/ComRuntime.h>

// Hints for the compilers that take them, undefined again at the end of the header.
#if defined(__GNUC__)
#define ORVANE_DETAIL_NOINLINE __attribute__((noinline))
#define ORVANE_DETAIL_PRINTF(formatAt, argumentsAt) \
  __attribute__((format(printf, formatAt, argumentsAt)))
#elif defined(_MSC_VER)
#define ORVANE_DETAIL_NOINLINE __declspec(noinline)
#define ORVANE_DETAIL_PRINTF(formatAt, argumentsAt)
#else
#define ORVANE_DETAIL_NOINLINE
#define ORVANE_DETAIL_PRINTF(formatAt, argumentsAt)
#endif

namespace orvane {

namespace detail {
constexpr uint32_t kMultithreaded = 0x0;
constexpr uint32_t kApartmentThreaded = 0x2;
constexpr uint32_t kInprocServer = 0x1;
constexpr HRESULT kPointer = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT kUnexpected = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT kNotInitialized = static_cast<HRESULT>(0x800401F0u);

// Words that stand in for a module's until there is one. Before first use every level takes
// the slow path, which makes the object; a helper without a logger lets nothing through.
inline const std::atomic<int32_t> kFirstUseWord{45};
inline const std::atomic<int32_t> kNothingWord{0};
}  // namespace detail

// Initialises COM on the calling thread for the helper's lifetime (multithreaded
// apartment). A thread already initialised in the other model keeps its own; status()
// then tells RPC_E_CHANGED_MODE and the destructor leaves COM alone.
class ComInitializer {
 public:
  static constexpr uint32_t kMultithreaded = detail::kMultithreaded;
  static constexpr uint32_t kApartmentThreaded = detail::kApartmentThreaded;

  explicit ComInitializer(uint32_t model = kMultithreaded)
      : m_status(detail::CoInitializeEx(nullptr, model)) {}
  ~ComInitializer() {
    if (m_status >= 0) detail::CoUninitialize();
  }
  ComInitializer(const ComInitializer&) = delete;
  ComInitializer& operator=(const ComInitializer&) = delete;

  bool ok() const { return m_status >= 0; }
  HRESULT status() const { return m_status; }

 private:
  HRESULT m_status;
};

// The named levels, as the outputs name them ("#Error"); every number from 1 (the most
// severe) to 45 is a level too, and Log, Logf and Stream take either.
enum class Level : int {
  Emergency = 5,
  Alert = 10,
  Critical = 15,
  Error = 20,
  Warning = 25,
  Notice = 30,
  Info = 35,
  Debug_1 = 40,
  Debug_2 = 41,
  Debug_3 = 42,
};

// The caller's place, taken by default arguments where the call is made: GCC, Clang and
// MSVC 19.26 on have the builtins; elsewhere lines go without a place.
#if defined(__clang__)
#if __has_builtin(__builtin_FILE) && __has_builtin(__builtin_LINE) && \
    __has_builtin(__builtin_FUNCTION)
#define ORVANE_DETAIL_CALLER_PLACE 1
#endif
#elif defined(__GNUC__) || (defined(_MSC_VER) && _MSC_VER >= 1926)
#define ORVANE_DETAIL_CALLER_PLACE 1
#endif
#ifdef ORVANE_DETAIL_CALLER_PLACE
#define ORVANE_DETAIL_CALLER_FILE __builtin_FILE()
#define ORVANE_DETAIL_CALLER_LINE __builtin_LINE()
#define ORVANE_DETAIL_CALLER_FUNCTION __builtin_FUNCTION()
#else
#define ORVANE_DETAIL_CALLER_FILE nullptr
#define ORVANE_DETAIL_CALLER_LINE 0
#define ORVANE_DETAIL_CALLER_FUNCTION nullptr
#endif

// A level and the place in the program that logs at it. Made, implicitly, from the level
// given to Log, Logf or Stream; its defaults are evaluated at that call, so they name the
// caller's file, line and function.
struct LevelAt {
  LevelAt(int number, const char* callerFile = ORVANE_DETAIL_CALLER_FILE,
          int callerLine = ORVANE_DETAIL_CALLER_LINE,
          const char* callerFunction = ORVANE_DETAIL_CALLER_FUNCTION)
      : level(number), file(callerFile), line(callerLine), function(callerFunction) {}
  LevelAt(Level named, const char* callerFile = ORVANE_DETAIL_CALLER_FILE,
          int callerLine = ORVANE_DETAIL_CALLER_LINE,
          const char* callerFunction = ORVANE_DETAIL_CALLER_FUNCTION)
      : LevelAt(static_cast<int>(named), callerFile, callerLine, callerFunction) {}

  int level;
  const char* file;  // null when unknown
  int line;          // 0 when unknown
  const char* function;
};

class ModuleLogger;

// The text of one line, built by operator<< and logged when the statement ends. For a
// suppressed level it holds no stream and formats nothing.
class LineStream {
 public:
  LineStream(LineStream&& other) noexcept
      : m_owner(std::exchange(other.m_owner, nullptr)), m_at(other.m_at),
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
  // A null owner: the level is suppressed.
  LineStream(const ModuleLogger* owner, LevelAt at) : m_owner(owner), m_at(at) {
    if (m_owner != nullptr) m_text.emplace();
  }

  const ModuleLogger* m_owner;
  LevelAt m_at;
  std::optional<std::ostringstream> m_text;
};

class ModuleLogger {
 public:
  // Names the module and, optionally, the process's application (registered first, so that
  // the module's own notice carries it). Nothing is created until the helper is first used.
  explicit ModuleLogger(const char* moduleName, const char* applicationName = nullptr) {
    if (moduleName == nullptr) {
      SetNoLogger(detail::kPointer);
      return;
    }
    m_moduleName = moduleName;
    if (applicationName != nullptr) m_applicationName = applicationName;
    m_hasApplication = applicationName != nullptr;
  }
  ~ModuleLogger() { Reset(); }

  // Not while another thread uses either helper. A moved-from helper holds no logger, as
  // one whose creation failed.
  ModuleLogger(ModuleLogger&& other) noexcept { Take(other); }
  ModuleLogger& operator=(ModuleLogger&& other) noexcept {
    if (this != &other) {
      Reset();
      Take(other);
    }
    return *this;
  }
  ModuleLogger(const ModuleLogger&) = delete;
  ModuleLogger& operator=(const ModuleLogger&) = delete;

  // Whether the logger was created and its module registered; status() says why not. Both
  // create the logger if it does not exist yet.
  bool ok() const { return Object() != nullptr; }
  HRESULT status() const {
    Object();
    return m_status;
  }
  // The underlying object, still owned by the helper; null when creation failed.
  IModuleLogger* get() const { return Object(); }

  // level: a number (1..45) or an orvane::Level.
  void Log(LevelAt at, const char* text) const {
    if (LevelWordWrites(Word(), at.level))
      LogThroughObject(at.level, text, at.file, at.line, at.function);
  }
  void Log(LevelAt at, const std::string& text) const {
    if (LevelWordWrites(Word(), at.level))
      LogThroughObject(at.level, text.c_str(), at.file, at.line, at.function);
  }

  // True when a line at this level would be written nowhere (also when creation failed).
  bool IsSuppressed(int level) const {
    return !LevelWordWrites(Word(), level) || SuppressedAfterFirstUse(level);
  }
  bool IsSuppressed(Level level) const { return IsSuppressed(static_cast<int>(level)); }

  // printf-style; nothing is formatted for a suppressed level.
  void Logf(LevelAt at, const char* format, ...) const ORVANE_DETAIL_PRINTF(3, 4) {
    if (IsSuppressed(at.level)) return;
    va_list args;
    va_start(args, format);
    LogFormatted(at, format, args);
    va_end(args);
  }

  // Stream-style: log.Stream(35) << "x=" << x; the line is logged at the end of the
  // statement, and nothing is formatted for a suppressed level.
  LineStream Stream(LevelAt at) const {
    return LineStream(IsSuppressed(at.level) ? nullptr : this, at);
  }

  // Re-reads the settings now; E_UNEXPECTED on a helper without a logger.
  HRESULT Reload() const {
    IModuleLogger* logger = Object();
    return logger != nullptr ? logger->Reload() : detail::kUnexpected;
  }

 private:
  friend class LineStream;
  enum State { kFresh, kCreating, kReady };

  int32_t Word() const {
    return m_word.load(std::memory_order_acquire)->load(std::memory_order_relaxed);
  }

  // Everything below runs only for a level that is written, or before the first use: kept
  // out of line so that a suppressed call site stays a load, a compare and a branch.
  // The place goes in registers, not as a LevelAt in memory, so that the call site of a
  // suppressed level builds nothing.
  ORVANE_DETAIL_NOINLINE void LogThroughObject(int level, const char* text, const char* file,
                                               int line, const char* function) const {
    if (IModuleLogger* logger = Object())
      LogWith(logger, LevelAt(level, file, line, function), text);
  }

  // Through the object's source logger when there is a place to give and the object has one.
  void LogWith(IModuleLogger* logger, const LevelAt& at, const char* text) const {
    if (m_sourceLogger != nullptr && at.file != nullptr)
      m_sourceLogger->LogAt(at.level, text, at.file, at.line, at.function);
    else
      logger->Log(at.level, text);
  }

  ORVANE_DETAIL_NOINLINE bool SuppressedAfterFirstUse(int level) const {
    IModuleLogger* logger = Object();
    if (logger == nullptr) return true;
    return m_wordIsTheModules ? !LevelWordWrites(Word(), level) : logger->IsSuppressed(level);
  }

  IModuleLogger* Object() const {
    if (m_state.load(std::memory_order_acquire) != kReady) CreateOnce();
    return m_logger;
  }

  // The first user creates; any other waits for it. Creation is a one-off of milliseconds,
  // so the others yield rather than sleep on a lock that every helper would have to carry.
  ORVANE_DETAIL_NOINLINE void CreateOnce() const {
    int expected = kFresh;
    if (m_state.compare_exchange_strong(expected, kCreating, std::memory_order_acq_rel)) {
      Create();
      m_state.store(kReady, std::memory_order_release);
      return;
    }
    while (m_state.load(std::memory_order_acquire) != kReady) std::this_thread::yield();
  }

  // On a thread without COM (a helper at namespace scope used before main, a thread the
  // program did not set up), COM is initialised for the creation and given back after it:
  // the object needs no COM on the threads that use it.
  void Create() const {
    HRESULT result = CreateObject();
    bool initialisedHere = false;
    if (result == detail::kNotInitialized) {
      result = detail::CoInitializeEx(nullptr, detail::kMultithreaded);
      initialisedHere = result >= 0;
      if (initialisedHere) result = CreateObject();
    }
    if (result >= 0 && m_hasApplication)
      result = m_logger->RegisterApplication(m_applicationName.c_str());
    if (result >= 0) result = m_logger->RegisterModule(m_moduleName.c_str());
    if (result >= 0) {
      UseLevelWord();
      UseSourceLogger();
    }
    if (initialisedHere) detail::CoUninitialize();
    if (result < 0) {
      if (m_logger != nullptr) m_logger->Release();
      m_logger = nullptr;
      SetNoLogger(result);
      return;
    }
    m_status = result;
  }

  HRESULT CreateObject() const {
    void* object = nullptr;
    const HRESULT result = detail::CoCreateInstance(
        CLSID_OrvaneLogger, nullptr, detail::kInprocServer, IID_IModuleLogger, &object);
    m_logger = result >= 0 ? static_cast<IModuleLogger*>(object) : nullptr;
    return result;
  }

  // A server without the inline check is asked at every call, as before it.
  void UseLevelWord() const {
    void* check = nullptr;
    if (m_logger->QueryInterface(IID_IInlineLevelCheck, &check) < 0 || check == nullptr) return;
    const std::atomic<int32_t>* word = static_cast<IInlineLevelCheck*>(check)->LevelWord();
    static_cast<IInlineLevelCheck*>(check)->Release();
    if (word == nullptr) return;
    m_wordIsTheModules = true;
    m_word.store(word, std::memory_order_release);
  }

  // A server without it is given lines without their place.
  void UseSourceLogger() const {
    void* source = nullptr;
    if (m_logger->QueryInterface(IID_ISourceLogger, &source) < 0) return;
    m_sourceLogger = static_cast<ISourceLogger*>(source);
  }

  void SetNoLogger(HRESULT status) const {
    m_status = status;
    m_word.store(&detail::kNothingWord, std::memory_order_release);
    m_state.store(kReady, std::memory_order_release);
  }

  void Reset() {
    if (m_state.load(std::memory_order_acquire) == kReady) {
      if (m_sourceLogger != nullptr) m_sourceLogger->Release();
      if (m_logger != nullptr) m_logger->Release();
    }
    m_sourceLogger = nullptr;
    m_logger = nullptr;
  }

  void Take(ModuleLogger& other) {
    const int state = other.m_state.load(std::memory_order_acquire);
    m_moduleName = std::move(other.m_moduleName);
    m_applicationName = std::move(other.m_applicationName);
    m_hasApplication = other.m_hasApplication;
    m_logger = std::exchange(other.m_logger, nullptr);
    m_sourceLogger = std::exchange(other.m_sourceLogger, nullptr);
    m_status = other.m_status;
    m_wordIsTheModules = other.m_wordIsTheModules;
    m_word.store(other.m_word.load(std::memory_order_relaxed), std::memory_order_release);
    m_state.store(state, std::memory_order_release);
    other.m_wordIsTheModules = false;
    other.SetNoLogger(detail::kUnexpected);
  }

  void LogFormatted(const LevelAt& at, const char* format, va_list args) const {
    IModuleLogger* logger = Object();
    if (logger == nullptr) return;
    char small[512];
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    if (length < 0) {
      va_end(again);
      return;
    }
    if (static_cast<size_t>(length) < sizeof small) {
      LogWith(logger, at, small);
      va_end(again);
      return;
    }
    // A long line goes whole when memory allows, cut to the small buffer otherwise.
    char* large = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    if (large != nullptr) std::vsnprintf(large, static_cast<size_t>(length) + 1, format, again);
    va_end(again);
    LogWith(logger, at, large != nullptr ? large : small);
    std::free(large);
  }

  // Read on every call; the rest only after the state has said kReady.
  mutable std::atomic<const std::atomic<int32_t>*> m_word{&detail::kFirstUseWord};
  mutable std::atomic<int> m_state{kFresh};
  mutable IModuleLogger* m_logger = nullptr;
  mutable ISourceLogger* m_sourceLogger = nullptr;  // the same object's, when it has one
  mutable HRESULT m_status = detail::kUnexpected;
  mutable bool m_wordIsTheModules = false;
  std::string m_moduleName;
  std::string m_applicationName;
  bool m_hasApplication = false;
};

// A destructor must not throw: a line whose text cannot be had (out of memory) is lost.
inline LineStream::~LineStream() {
  if (m_owner == nullptr || !m_text) return;
  try {
    m_owner->LogThroughObject(m_at.level, m_text->str().c_str(), m_at.file, m_at.line,
                              m_at.function);
  } catch (...) {
  }
}

}  // namespace orvane

#undef ORVANE_DETAIL_NOINLINE
#undef ORVANE_DETAIL_PRINTF
#undef ORVANE_DETAIL_CALLER_PLACE
#undef ORVANE_DETAIL_CALLER_FILE
#undef ORVANE_DETAIL_CALLER_LINE
#undef ORVANE_DETAIL_CALLER_FUNCTION
