// Orvane's public interface: the logger object's class id and its logging interface, under
// their global names and with the platform's types and macros (S_OK, E_FAIL, ...).
//
// Each module of a program creates one object of CLSID_OrvaneLogger through COM, names its
// module once with RegisterModule, and logs with Log. Which lines are written, and where,
// comes from the machine-wide settings, re-read while the program runs. C++ programs that
// want none of the platform's global names use <orvane/ModuleLogger.hpp> alone.
#pragma once

#include <orvane/platform/unknwn.h>

#include <orvane/LoggerInterfaces.h>

using orvane::CLSID_OrvaneLogger;
using orvane::IID_IInlineLevelCheck;
using orvane::IID_IModuleLogger;
using orvane::IID_ISourceLogger;
using orvane::IInlineLevelCheck;
using orvane::IModuleLogger;
using orvane::ISourceLogger;
