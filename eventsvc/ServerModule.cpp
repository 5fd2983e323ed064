#include "eventsvc/ServerModule.h"

namespace eventsvc {

std::atomic<ULONGLONG> g_droppedEvents{0};

}  // namespace eventsvc
