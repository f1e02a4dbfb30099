#include <QApplication>

#include <gmock/gmock.h>

// Widget tests need a QApplication; without a display they draw offscreen, also when the
// test runner lists them. The offscreen desktop is two screens of 1280 x 1024 (Qt's own
// default would be smaller than the editor window's designed size): the first at 96 dpi,
// the second, to its right, at 192 dpi, which Qt scales by two as it would a dense screen.
int main(int argc, char** argv) {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM",
                "offscreen:configfile=" TEGOPLET_SOURCE_DIR "/tests/screens.json");
    QApplication app(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
