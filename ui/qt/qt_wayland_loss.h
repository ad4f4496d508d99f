#pragma once

// The Wayland compositor gone under the running program.

namespace ui::qt {

// The toolkit's Wayland platform notices a broken connection on each of its
// threads that reads from it, and each says so in a line before it ends the
// process, so the user may read the same line twice. Call once the toolkit
// has started on Wayland: the first thread's line is printed, the others'
// are left out; every other message is printed as before.
void SayOnceThatTheWaylandConnectionBroke();

}  // namespace ui::qt
