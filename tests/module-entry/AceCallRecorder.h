// What the module asks of ACE, seen from outside: this program interposes ACE::init,
// ACE::fini, ACE_Object_Manager::starting_up and
// ACE_Framework_Repository::remove_dll_components (it exports them, so a library it loads
// binds to them) and forwards each call to ACE itself.
#pragma once

#include <string>
#include <vector>

struct AceCalls {
  int inits = 0;
  int finis = 0;
  std::vector<std::string> removedDllComponents;
};

// The calls made since the last Reset.
AceCalls RecordedAceCalls();
void ResetAceCalls();

// While set, ACE looks not yet started (starting_up answers 1), and ACE::init and
// ACE::fini are recorded without reaching ACE, which this program keeps running.
void PretendAceNotStarted(bool pretend);
