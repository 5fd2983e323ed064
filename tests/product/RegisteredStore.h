// A fresh store (ORVANE_REGISTRY) with both servers of the build registered by
// orvane-regsvr, and the event service pointed at a socket nobody listens on, so that no
// test line reaches the machine's system log.
#pragma once

#include <string>

#include "support/TempStore.h"

class RegisteredStore {
 public:
  RegisteredStore();
  const TempStore& Store() const { return m_store; }

 private:
  TempStore m_store;
};
