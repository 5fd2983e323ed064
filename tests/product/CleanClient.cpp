// A client with names of its own that the platform layer also defines, and a logger at
// namespace scope that it never sets COM up for. It must compile, and log from a static
// initialiser, from main and from a thread of its own.
#include <orvane/ModuleLogger.hpp>

#include <thread>

// Each of these clashes with a macro or a type of the platform if the header leaked it.
constexpr int S_OK = 0;
constexpr bool TRUE = true;
constexpr long NO_ERROR = 0;
enum class NetResult { NO_ERROR, ERROR_TIMEOUT };
typedef long HRESULT;
typedef double DWORD;
struct GUID {
  char bytes[3];
};
struct IUnknown {};
struct IModuleLogger {};
int LPVOID = 1;
int SUCCEEDED = 2;

orvane::ModuleLogger g_log("netio", "Billing");

// Before main: the logger's first use, on a thread that has no COM.
const bool g_loggedBeforeMain = (g_log.Log(20, "before main"), true);

int main() {
  const NetResult result = NetResult::ERROR_TIMEOUT;
  g_log.Logf(20, "from main: %ld", result == NetResult::ERROR_TIMEOUT ? S_OK + 1 : NO_ERROR);
  std::thread([] { g_log.Log(20, "from a thread"); }).join();
  if (!g_log.ok()) return 1;
  return g_loggedBeforeMain && TRUE && LPVOID + SUCCEEDED == 3 ? 0 : 2;
}
