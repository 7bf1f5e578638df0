#pragma once
// The library's exports: the device manager asks it for its pages through
// EnumPropPages; the loader tells it of its attach through DllMain.
#include "platform/win32/Loader.h"
#include "platform/win32/PropertySheets.h"

#define KIVOPROP_EXPORT extern "C" __attribute__((visibility("default")))

// The device manager's request is not used; always answers TRUE.
KIVOPROP_EXPORT BOOL WINAPI EnumPropPages(LPVOID request, LPFNADDPROPSHEETPAGE addPage, LPARAM parameter);
// Records the module instance; answers 1.
KIVOPROP_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

// The instance DllMain recorded (none before it ran).
HINSTANCE KivoPropInstance();
