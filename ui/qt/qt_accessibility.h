#pragma once

namespace ui::qt {

// Makes the lamps known to assistive technology (through Qt's AT-SPI bridge
// on Linux): each is a graphic named after its component, whose description
// is the colour it shows, worked out when asked. No event is sent when a
// lamp changes: at a 1 ms beat that would be a thousand a second on the
// bus, and a screen reader has nothing useful to say about each blink; the
// current colour is there whenever a tool asks. Once per process.
void InstallAccessibility();

}  // namespace ui::qt
