#include "com/ClassTable.h"

#include <orvane/orvane.h>

#include "com/LoggerCreator.h"

const ClassEntry g_classTable[] = {
    {&CLSID_OrvaneLogger, CreateModuleLogger, "Vantrel Orvane", "Vantrel Orvane.1", "Vantrel Orvane"},
};
const int g_classCount = sizeof g_classTable / sizeof g_classTable[0];
