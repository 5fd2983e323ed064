// liborvane.so as the server kit sees it: its one class, and what it does itself at load
// and unload.
#include <ace/Framework_Component.h>
#include <ace/Init_ACE.h>
#include <ace/Object_Manager.h>

#include <orvane/orvane.h>

#include "logger/ModuleLogger.h"
#include "logregistry/LogRegistry.h"
#include "serverkit/ModuleState.h"
#include "serverkit/ObjectCreator.h"
#include "serverkit/ServerDefinition.h"

namespace {

const ClassEntry kClasses[] = {
    {&CLSID_OrvaneLogger, CreateObject<CModuleLogger>, "Vantrel Orvane", "Vantrel Orvane.1",
     "Vantrel Orvane"},
};

// Whether this module started ACE, and so stops it. ACE that runs before the module comes
// (a host's, or the one ACE's static object manager starts as the library loads) is the
// host's: its shutdown would destroy the host's singletons under it.
bool g_aceStartedHere = false;

BOOL AttachModule(HINSTANCE instance) {
  // Without its own path the module could never remove what it registers with ACE.
  if (!SetModulePath(instance)) return FALSE;
  g_aceStartedHere = ACE_Object_Manager::starting_up() != 0 && ACE::init() == 0;
  return TRUE;
}

void DetachModule(bool processExiting) {
  // At process exit other threads may still be logging through the registry's tables:
  // Windows would have ended them, Linux has not. The registry is quieted and left standing
  // for them, and so is ACE; the process's end frees both.
  if (processExiting) {
    CLogRegistrySingleton::AbandonAtProcessExit();
    return;
  }
  // One bounded wait for the registry's threads; a registry whose threads did not end is left
  // allocated rather than freed under them.
  CLogRegistrySingleton::StopForUnload();
  // Deletes the log registry, if one was made and stopped.
  if (ACE_Framework_Repository* repository = ACE_Framework_Repository::instance(1024))
    repository->remove_dll_components(ModulePath());
  if (g_aceStartedHere) ACE::fini();
  g_aceStartedHere = false;
}

}  // namespace

// A held factory does not hold the module: only objects and LockServer do.
const ServerDefinition g_server = {kClasses, sizeof kClasses / sizeof kClasses[0], false,
                                   &AttachModule, &DetachModule};
