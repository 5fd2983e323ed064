// The Win32 registry API over the machine-wide store (one SQLite file, see RegistryStore).
// The functions keep Windows' contract where a caller can tell, including its odd corners:
// predefined keys are known by their low 32 bits; trailing backslashes are ignored and a
// leading one gives ERROR_BAD_PATHNAME, except below HKEY_CLASSES_ROOT, which also opens
// itself for a NULL or "" subkey; a NULL parent leaves *phkResult alone; RegCreateKeyExA
// without a result pointer gives ERROR_BADKEY; a string set one byte short takes in the NUL
// that follows (Windows reads one byte past cbData to see it); RegEnumValueA reports the
// type and data size on ERROR_MORE_DATA, leaves the name alone when only the data does not
// fit, and fills the data when only the name does not; lpType and lpcbData may be one DWORD
// (the size is read first, written last);
// values enumerate in the order they were made, subkeys in upper-cased name order;
// RegDeleteTreeA with "" empties the key and keeps it; no key lies more than 512 levels
// below HKEY_LOCAL_MACHINE, however it is reached.
//
// Where the store differs on purpose, or Windows leaves room:
// - The file is $ORVANE_REGISTRY, else $XDG_DATA_HOME/orvane/registry.db, else
//   ~/.local/share/orvane/registry.db (a setuid or setgid program ignores these variables
//   and uses its effective user's home). It is made 0644, with its missing folders 0755,
//   whatever the umask. A process running as root refuses, with ERROR_CANTREAD, a store
//   that another user owns or can write, or one below such a folder (RegistryStoreInfo.h
//   tells why); other users use any store they can open. A file that is deleted or replaced
//   is noticed at the next call; handles opened on the old file then fail with
//   ERROR_KEY_DELETED. A damaged file gives ERROR_REGISTRY_CORRUPT, a file that is not a
//   store ERROR_BADDB, and neither is written.
// - Each call is one transaction. The file is in SQLite's WAL mode, with its log and index
//   (-wal, -shm) kept beside it, as the store's own: a reader neither waits for a writer nor
//   holds one up, and a write that waits more than 5 seconds for another process's write
//   fails with ERROR_BUSY. Between writes the file alone holds the store. All processes
//   using a store must run on one machine (WAL needs shared memory).
// - Predefined keys: HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT (= HKLM\Software\Classes, not a
//   merged view). HKEY_CURRENT_USER is declared for source compatibility only:
//   ERROR_INVALID_HANDLE.
// - Names compare ASCII case-insensitively (bytes above 0x7F exactly, where Windows folds
//   Unicode) and keep the case they were created with; key names up to 255 characters,
//   value names up to 16383, paths up to 512 names. A doubled backslash gives ERROR_BADKEY;
//   a key past the depth limit ERROR_INVALID_PARAMETER.
// - Keys have no security descriptors. A handle carries the rights it was opened with, and
//   only KEY_QUERY_VALUE, KEY_SET_VALUE, KEY_CREATE_SUB_KEY and KEY_ENUMERATE_SUB_KEYS are
//   checked (ERROR_ACCESS_DENIED without them); RegDeleteKeyA and RegDeleteTreeA check
//   none. Who may change a store is who may write its file: a store this process may not
//   write reads normally and refuses writes with ERROR_ACCESS_DENIED.
// - Value data is stored as given, of any size for every type, as Windows keeps it: a
//   reader of a REG_DWORD or REG_QWORD checks the size it gets. A string stored without
//   its terminator is returned with the size it was stored with; when the buffer has room,
//   a terminator is written after it (two for REG_MULTI_SZ), not counted in the size. On
//   ERROR_MORE_DATA for a name, RegEnumKeyExA leaves lpcchName as it was. A store made
//   before values kept an order lists its older values by name.
// - A REG_OPTION_VOLATILE key lasts until the machine restarts, but lives in the file,
//   marked with the boot it was made in: the first process after a restart that may write
//   the store drops it, one that may not passes over it. Below a volatile key only volatile
//   keys can be made (ERROR_CHILD_MUST_BE_VOLATILE). Without a boot id
//   (/proc/sys/kernel/random/boot_id) the option is refused with ERROR_INVALID_PARAMETER.
//   Other options (links, backup) are ignored.
// - RegDeleteKeyA refuses a key with subkeys, and the predefined keys and HKLM\Software,
//   with ERROR_ACCESS_DENIED. Class strings are not kept: RegEnumKeyExA returns "".
// - RegNotifyChangeKeyValue reports changes made by any process, this one included. A change
//   is a difference in what the filter watches: a write that leaves the names and values as
//   they were is none. Keys have no attributes or security here, so those filters alone
//   report only the key's end. Every request is thread-agnostic.
#pragma once

#if defined(_WIN32)

#include "types.h"  // with windows.h: a Windows build uses the system's registry

#else  // the layer's own

#include "types.h"

typedef struct HKEY__* HKEY;
typedef HKEY* PHKEY;
typedef DWORD REGSAM;

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_RESOURCE_LIST 8
#define REG_FULL_RESOURCE_DESCRIPTOR 9
#define REG_RESOURCE_REQUIREMENTS_LIST 10
#define REG_QWORD 11
#define REG_QWORD_LITTLE_ENDIAN 11

#define REG_OPTION_NON_VOLATILE 0x00000000
#define REG_OPTION_VOLATILE 0x00000001
#define REG_CREATED_NEW_KEY 0x00000001
#define REG_OPENED_EXISTING_KEY 0x00000002

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

WINBASEAPI LONG WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass,
                                       DWORD dwOptions, REGSAM samDesired,
                                       SECURITY_ATTRIBUTES* lpSecurityAttributes, PHKEY phkResult,
                                       LPDWORD lpdwDisposition);
WINBASEAPI LONG WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                                     PHKEY phkResult);
WINBASEAPI LONG WINAPI RegCloseKey(HKEY hKey);
WINBASEAPI LONG WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType,
                                      const BYTE* lpData, DWORD cbData);
WINBASEAPI LONG WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved,
                                        LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
WINBASEAPI LONG WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName,
                                     LPDWORD lpReserved, LPSTR lpClass, LPDWORD lpcchClass,
                                     PFILETIME lpftLastWriteTime);
WINBASEAPI LONG WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName,
                                     LPDWORD lpcchValueName, LPDWORD lpReserved, LPDWORD lpType,
                                     LPBYTE lpData, LPDWORD lpcbData);
WINBASEAPI LONG WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
WINBASEAPI LONG WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);
// Deletes hKey\lpSubKey with everything below it; with a null lpSubKey, the subkeys and
// values of hKey, keeping hKey. Not one transaction: the first key or value that cannot be
// deleted stops it, leaving the rest in place, and its error is the result.
WINBASEAPI LONG WINAPI RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey);

#define REG_NOTIFY_CHANGE_NAME 0x00000001L
#define REG_NOTIFY_CHANGE_ATTRIBUTES 0x00000002L
#define REG_NOTIFY_CHANGE_LAST_SET 0x00000004L
#define REG_NOTIFY_CHANGE_SECURITY 0x00000008L
#define REG_NOTIFY_THREAD_AGNOSTIC 0x10000000L
// Asks to be told once of the next change below hKey (its values and subkey names, with
// bWatchSubtree those of every key below it too). Asynchronous: hEvent is signalled once,
// and the caller asks again for the next change. Synchronous: returns after the change.
// The request also ends, signalling, when hKey is closed, its key or store is deleted or
// replaced, or the process forks (in the child). Needs KEY_NOTIFY on hKey.
WINBASEAPI LONG WINAPI RegNotifyChangeKeyValue(HKEY hKey, BOOL bWatchSubtree, DWORD dwNotifyFilter,
                                               HANDLE hEvent, BOOL fAsynchronous);

#endif  // _WIN32
