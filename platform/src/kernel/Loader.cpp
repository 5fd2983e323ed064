// Modules: loading and unloading shared libraries, their exports, their file names. An
// HMODULE is the module's load address; the loader's own handle for it is looked up when
// needed, so nothing here keeps a table of its own.
#include <dlfcn.h>
#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>

#include <orvane/platform/kernel.h>

namespace {

// Windows passes an ordinal where a name would be, in the low word of the pointer.
constexpr uintptr_t kOrdinalLimit = 0x10000;

// Copies as GetModuleFileNameA does: cut to fit, always terminated; a cut sets
// ERROR_INSUFFICIENT_BUFFER and returns nSize.
DWORD CopyPath(const char* path, LPSTR out, DWORD nSize) {
  if (nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const size_t length = std::strlen(path);
  if (length >= nSize) {
    std::memcpy(out, path, nSize - 1);
    out[nSize - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  std::memcpy(out, path, length + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(length);
}

// What the file itself says about a failed dlopen; the loader's message is no contract.
DWORD LoadFailure(const char* name) {
  if (std::strchr(name, '/') == nullptr) return ERROR_MOD_NOT_FOUND;
  const int fd = open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_MOD_NOT_FOUND;
  unsigned char magic[SELFMAG] = {};
  const ssize_t length = read(fd, magic, sizeof magic);
  close(fd);
  if (length != SELFMAG || std::memcmp(magic, ELFMAG, SELFMAG) != 0) return ERROR_BAD_EXE_FORMAT;
  return ERROR_MOD_NOT_FOUND;
}

// The load address of the object a dlopen handle names, found from its dynamic section.
HMODULE ModuleOfHandle(void* handle) {
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return nullptr;
  Dl_info info{};
  if (dladdr(map->l_ld, &info) == 0) return nullptr;
  return static_cast<HMODULE>(info.dli_fbase);
}

// A new loader reference to the library loaded at that address, or null when none is: the
// caller closes it. Never loads anything.
void* ReferenceModule(HMODULE module) {
  Dl_info info{};
  if (module == nullptr || dladdr(module, &info) == 0 || info.dli_fbase != module ||
      info.dli_fname == nullptr)
    return nullptr;
  return dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
}

// dlsym on a handle also searches the library's dependencies; an export must be the
// library's own.
void* FindOwnExport(void* handle, const char* name) {
  void* symbol = dlsym(handle, name);
  if (symbol == nullptr) return nullptr;
  link_map* library = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &library) != 0) return nullptr;
  Dl_info info{};
  link_map* owner = nullptr;
  if (dladdr1(symbol, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) == 0)
    return nullptr;
  return owner == library ? symbol : nullptr;
}

}  // namespace

WINBASEAPI DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  if (lpFilename == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  char resolved[PATH_MAX];
  if (hModule == nullptr) {
    const ssize_t n = readlink("/proc/self/exe", resolved, sizeof resolved - 1);
    if (n <= 0) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return 0;
    }
    resolved[n] = '\0';
    return CopyPath(resolved, lpFilename, nSize);
  }
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(hModule), &info) == 0 || info.dli_fname == nullptr ||
      info.dli_fbase != reinterpret_cast<void*>(hModule)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  // dli_fname is the name given to dlopen; the module path must be the real full path.
  if (realpath(info.dli_fname, resolved) == nullptr)
    return CopyPath(info.dli_fname, lpFilename, nSize);
  return CopyPath(resolved, lpFilename, nSize);
}

WINBASEAPI HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
  if (lpLibFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // dlopen("") would hand back the program itself.
  void* handle = *lpLibFileName != '\0' ? dlopen(lpLibFileName, RTLD_NOW | RTLD_LOCAL) : nullptr;
  if (handle == nullptr) {
    dlerror();  // consumed, so a later dlerror() in this thread does not report it again
    SetLastError(*lpLibFileName != '\0' ? LoadFailure(lpLibFileName) : ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  HMODULE module = ModuleOfHandle(handle);
  if (module == nullptr) {
    dlclose(handle);
    SetLastError(ERROR_MOD_NOT_FOUND);
  }
  return module;
}

WINBASEAPI FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  void* handle = ReferenceModule(hModule);
  if (handle == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  const bool isOrdinal = reinterpret_cast<uintptr_t>(lpProcName) < kOrdinalLimit;
  void* symbol = isOrdinal ? nullptr : FindOwnExport(handle, lpProcName);
  // The caller's own reference keeps the library, and so the symbol, loaded.
  dlclose(handle);
  if (symbol == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

// Two references go: the one just taken to reach the library, then the caller's. A library
// no LoadLibraryA holds (one loaded with the program, say) refuses the second.
WINBASEAPI BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  void* handle = ReferenceModule(hLibModule);
  if (handle == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  dlclose(handle);
  if (dlclose(handle) != 0) {
    dlerror();
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}

// Only the address form is given: the component names itself by one of its own functions.
// Without PIN no reference is taken, as with UNCHANGED_REFCOUNT.
WINBASEAPI BOOL WINAPI GetModuleHandleExA(DWORD dwFlags, LPCSTR lpModuleName, HMODULE* phModule) {
  if (phModule != nullptr) *phModule = nullptr;
  if ((dwFlags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) == 0 || lpModuleName == nullptr ||
      phModule == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Dl_info info{};
  if (dladdr(lpModuleName, &info) == 0 || info.dli_fname == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  // A reference never given back, on a library the loader may then never unmap.
  if ((dwFlags & GET_MODULE_HANDLE_EX_FLAG_PIN) != 0 &&
      dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) == nullptr) {
    dlerror();
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  *phModule = static_cast<HMODULE>(info.dli_fbase);
  return TRUE;
}
