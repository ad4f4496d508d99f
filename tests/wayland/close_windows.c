/* A Weston module for the tests: on SIGUSR1 the compositor asks every
 * top-level window to close, as a desktop's close button does (xdg_toplevel
 * close to a Wayland client; WM_DELETE_WINDOW, through Weston's X window
 * manager, to an XWayland one). The headless back end has no input with
 * which to press a close button. */

#include <signal.h>

#include <libweston-desktop/libweston-desktop.h>
#include <libweston/libweston.h>

static int close_all(int signal_number, void *data) {
  struct weston_compositor *compositor = data;
  struct weston_view *view;
  (void)signal_number;
  wl_list_for_each(view, &compositor->view_list, link) {
    if (weston_surface_is_desktop_surface(view->surface)) {
      weston_desktop_surface_close(weston_surface_get_desktop_surface(view->surface));
    }
  }
  return 0;
}

WL_EXPORT int wet_module_init(struct weston_compositor *compositor, int *argc, char *argv[]) {
  struct wl_event_loop *loop = wl_display_get_event_loop(compositor->wl_display);
  (void)argc;
  (void)argv;
  return wl_event_loop_add_signal(loop, SIGUSR1, close_all, compositor) ? 0 : -1;
}
