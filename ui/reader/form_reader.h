#pragma once

namespace ui {

class TForm;

// Builds `form` and its components from the stored description its class
// publishes: creates the components in stored order, fills the form's fields
// by name, sets properties and binds events by method name. Raises
// EFormReadError, naming the line and column, for anything it cannot read;
// components created before the error stay owned by the form.
void ReadForm(TForm& form);

}  // namespace ui
