// The service's settings, under HKEY_LOCAL_MACHINE\Software\Vantrel\Logging\EventService.
#pragma once

#include <cstddef>

namespace eventsvc {

// The value SocketPath (REG_SZ or REG_EXPAND_SZ, not expanded), or "/dev/log" when
// the key or the value is missing, empty or of another type. A value longer than size - 1
// yields "" (no usable socket).
void ReadSocketPath(char* out, size_t size);

}  // namespace eventsvc
