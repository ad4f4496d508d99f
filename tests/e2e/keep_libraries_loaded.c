// Preloaded into the sanitizer build's program by the real-window tests:
// libraries it unloads stay mapped until exit. The leak checker runs at
// exit, and memory that only an unloaded library's globals held looks
// leaked, from code it can no longer name, so no suppression can match it:
// Mesa's software driver, which the toolkit's EGL set-up loads on Wayland
// and unloads before exit, left such a block on every run on some
// machines (on others never). Kept mapped, its globals still reach it,
// and a leak in any library is still named by that library.

int dlclose(void* handle) {
  (void)handle;
  return 0;
}
