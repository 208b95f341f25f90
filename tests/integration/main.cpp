#include <gtest/gtest.h>

#include <QApplication>

// Read by LeakSanitizer in the sanitizer build, ignored otherwise. Its scan
// of thread-local storage crashes on the storage of libraries Qt loads at run
// time (its plugins), so that storage is left out of the scan; glib keeps
// per-thread buffers there, which then look leaked.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libglib-2.0.so\n"; }
// NOLINTEND(bugprone-reserved-identifier)

int main(int argc, char** argv) {
    // The window runs without a display; the C locale fixes the regional
    // thousands separator to ",".
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LC_ALL", "C.UTF-8");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
