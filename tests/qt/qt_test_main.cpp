// Runs the window tests inside one application object, without a display.
#include <gtest/gtest.h>

#include "qt/vemto_application.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Headless unless told otherwise, test discovery included.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window's start chooses its language from the environment: the tests
    // pin Japanese, whatever this machine's locale, and ask for English themselves.
    qputenv("VEMTO_LANG", "ja");
    VemtoApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("vemto_GUI v0.05"));
    return RUN_ALL_TESTS();
}
