// undelex: the recovery console. It reads no command-line arguments.
#include "console/windows/ConsoleProgram.h"

int main(int argc, char** argv) { return RunConsole(argc, argv); }
