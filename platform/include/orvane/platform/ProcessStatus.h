// A small text record per process, published beside the registry store it uses, so that an
// operator's tool can list the processes that follow that store. Not Windows APIs.
//
// Records are files in the machine's shared-memory folder (/dev/shm), which every user may
// write and nobody but the owner may replace: one per process and store, named after the
// store's resolved path, readable by all, gone at the next boot. A reader takes a record
// only while its process runs under the record's owner and started when the record says;
// any other is removed (where the reader may) and skipped. Nothing of this is needed for
// the registry functions: a process that cannot publish works as before.
#pragma once

#include "types.h"

// Publishes text as the calling process's record for the store that the registry functions
// use now, replacing the one published before (for this store or another). Publishing the
// same text again only marks the record as current. ERROR_SUCCESS, or a Win32 code.
ORVANE_PLATFORM_API LONG WINAPI OrvanePublishProcessStatus(LPCSTR lpText, DWORD cbText);
// Removes the calling process's record, if it published one. A child made by fork never
// removes its parent's.
ORVANE_PLATFORM_API LONG WINAPI OrvaneWithdrawProcessStatus(void);

struct ORVANE_PROCESS_STATUS {
  DWORD dwProcessId;
  DWORD dwUserId;        // the user the process runs as
  FILETIME ftPublished;  // when the record was last published or marked current (UTC)
  LPCSTR lpText;         // the text published; valid during the callback only
  DWORD cbText;
};

// Called once per record; FALSE stops the enumeration.
typedef BOOL (*ORVANE_PROCESS_STATUS_CALLBACK)(const ORVANE_PROCESS_STATUS* pStatus,
                                               LPVOID lpContext);

// The records of running processes for the store that the registry functions use now, in
// no particular order. ERROR_SUCCESS, also when there are none; ERROR_FILE_NOT_FOUND when
// the store does not exist.
ORVANE_PLATFORM_API LONG WINAPI OrvaneEnumProcessStatus(ORVANE_PROCESS_STATUS_CALLBACK lpCallback,
                                                        LPVOID lpContext);
