#pragma once

// The program's main routine: starts the application, creates the beat window
// and runs the message loop until the window is closed.
void ProgramMain();
