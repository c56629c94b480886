/* Preloaded into a window program: ends it as soon as it has asked the X
 * server to map a window, so that a profiler counts start-up to the map
 * request and nothing after it (bench/startup_instructions.sh). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <unistd.h>
#include <xcb/xcb.h>

xcb_void_cookie_t xcb_map_window(xcb_connection_t* c, xcb_window_t window) {
  xcb_void_cookie_t (*map)(xcb_connection_t*, xcb_window_t) =
      (xcb_void_cookie_t(*)(xcb_connection_t*, xcb_window_t))dlsym(RTLD_NEXT, "xcb_map_window");
  const xcb_void_cookie_t cookie = map(c, window);
  xcb_flush(c);
  _exit(0);
  return cookie;
}
