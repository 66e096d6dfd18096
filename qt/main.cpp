// vemto_GUI: the loop search window. Files named on the command line are taken
// as if they were dropped on it.
#include "qt/vemto_application.h"

int main(int argc, char** argv) { return RunVemtoGui(argc, argv); }
