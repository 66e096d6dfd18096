// vemto_GUI: the loop search window. Reads no command-line arguments of its own.
#include "qt/vemto_application.h"

int main(int argc, char** argv) { return RunVemtoGui(argc, argv); }
