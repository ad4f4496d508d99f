/*
 * Hands the global Form1 to CreateForm before Run enters the loop.
 */
#include "app/program.h"

#include "app/Unit1.h"
#include "ui/application.h"

void ProgramMain() {
  ui::Application->Initialize();
  ui::Application->CreateForm(Form1);
  ui::Application->Run();
}
