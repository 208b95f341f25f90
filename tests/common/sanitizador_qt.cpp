// LeakSanitizer settings for every test program that starts Qt, linked into
// each of them so that none depends on where memory happens to land. Read by
// the sanitizer build, ignored otherwise.
//
// Qt loads libraries at run time (platform and image plugins, glib, fontconfig)
// whose thread-local storage the leak scan mishandles: scanning it has crashed
// the sanitizer's tracer, and blocks the dynamic loader allocates for it then
// look leaked. So thread-local storage is left out of the scan, and what the
// loader allocates for it (__tls_get_addr) and glib's per-thread buffers kept
// there are not reported. The full stack walk on allocation lets those
// suppressions match: the fast walk stops inside the loader.
//
// Qt's Wayland platform (the tests' runs under a headless compositor) leaves
// at exit what it allocated for the connection: Qt 6.4's client library keeps
// its protocol objects and Mesa's EGL (which it loads to look for GPU
// buffers) its loader state, and Qt 6.8's desktop services a pending D-Bus
// call's watcher. Those libraries' own allocations are not reported; the
// window's code runs the same on every platform and is checked offscreen.

// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }
extern "C" const char* __lsan_default_suppressions() {
    return "leak:*tls_get_addr*\n"
           "leak:libglib-2.0.so\n"
           "leak:libQt6WaylandClient.so\n"
           "leak:libQt6WaylandEglClientHwIntegration.so\n"
           "leak:libEGL_mesa.so\n"
           "leak:QGenericUnixServices::QGenericUnixServices\n";
}
// NOLINTEND(bugprone-reserved-identifier)
