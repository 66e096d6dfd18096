// vemto_GUI for Windows: the loop search window. Reads no command-line arguments.
#include <windows.h>

#include "win32/vemto_main.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) { return RunVemtoGui(instance); }
