// The process's threads by the names the kernel shows, for tests that watch a named thread
// come and go.
#pragma once

#include <functional>
#include <set>
#include <string>

namespace threads {

// The ids of this process's threads that carry the name.
std::set<unsigned long> Named(const std::string& name);
// Polls with a generous deadline (30 s); true once the condition holds. A thread's entry
// goes a moment after the thread has been joined.
bool Eventually(const std::function<bool()>& condition);

}  // namespace threads
