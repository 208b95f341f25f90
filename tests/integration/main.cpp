#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    // The window runs without a display; the C locale fixes the regional
    // thousands separator to ",".
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LC_ALL", "C.UTF-8");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
