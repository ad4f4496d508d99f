#pragma once

// The X server gone under the running program.

namespace ui::qt {

// The toolkit notices a lost X server on one of two paths: its own
// connection, which says so in one line and ends with status 1, or the X
// library's, whose default adds two lines of its own. Call once the toolkit
// has opened the X display: the X library's path then says one line too,
// and ends the same way.
void EndInOneLineWhenTheXServerGoes();

}  // namespace ui::qt
