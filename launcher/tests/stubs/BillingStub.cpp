// A stand-in for the billing library in the launcher's tests: only its version resource matters.

#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
