/*
 * Passes the command line and ProgramMain to ui::RunProgram, whose result becomes the exit code.
 */
#include "app/program.h"
#include "ui/platform.h"

int main(int argc, char** argv) { return ui::RunProgram(argc, argv, BEAT_APP_ID, ProgramMain); }
