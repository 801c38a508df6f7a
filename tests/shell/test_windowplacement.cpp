/*
 * Checks that a window's geometry and its minimised or maximised state survive a trip through
 * integer settings. One group of tests lets save write the keys and reads them back one by one;
 * the other writes keys by hand and looks at what restore returns and does to the widget. The
 * settings are shared by the tests, so the fixture empties them before and after each one.
 */
#include "shell/cwindowplacement.h"
#include "core/csettings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

const QString section = QStringLiteral("WNDPLACE");

// The fallback -999 differs from the expected values, -1 and 0 among them, so a key that was not
// written fails the comparison.
int value(const char *key)
{
    return CSettings::readInt(section, QString::fromLatin1(key), -999);
}

void writePlacement(int left, int top, int right, int bottom)
{
    CSettings::writeInt(section, QStringLiteral("LENGTH"), 44);
    CSettings::writeInt(section, QStringLiteral("POINT_LEFT"), left);
    CSettings::writeInt(section, QStringLiteral("POINT_TOP"), top);
    CSettings::writeInt(section, QStringLiteral("POINT_RIGHT"), right);
    CSettings::writeInt(section, QStringLiteral("POINT_BOTTOM"), bottom);
}

class WindowPlacementTest : public ::testing::Test
{
protected:
    void SetUp() override { QSettings(CSettings::organisation(), CSettings::application()).clear(); }
    void TearDown() override { SetUp(); }
};

} // namespace

TEST_F(WindowPlacementTest, NormalWindowIsSavedAndRestored)
{
    QWidget window;
    window.setGeometry(40, 30, 500, 300);
    CWindowPlacement::save(window);
    EXPECT_EQ(value("MIN-MAXIMIZED"), 0);
    EXPECT_EQ(value("LENGTH"), 44);
    EXPECT_EQ(value("SHOWWND"), 1);
    EXPECT_EQ(value("MIN_POINT_X"), -1);
    EXPECT_EQ(value("MAX_POINT_Y"), -1);
    EXPECT_EQ(value("POINT_LEFT"), 40);
    EXPECT_EQ(value("POINT_TOP"), 30);
    // Right and bottom are stored as left plus width and top plus height: 40 + 500 = 540, where
    // QRect::right() would give 539.
    EXPECT_EQ(value("POINT_RIGHT"), 540);
    EXPECT_EQ(value("POINT_BOTTOM"), 330);

    QWidget other;
    ASSERT_TRUE(CWindowPlacement::restore(other));
    EXPECT_EQ(other.geometry(), QRect(40, 30, 500, 300));
}

TEST_F(WindowPlacementTest, MinimisedAndMaximisedKeepTheNormalPlacement)
{
    QWidget window;
    window.setGeometry(40, 30, 500, 300);
    CWindowPlacement::save(window);
    for (const auto &[state, expected] : {std::pair{Qt::WindowMinimized, 1}, std::pair{Qt::WindowMaximized, 2}}) {
        window.setWindowState(state);
        CWindowPlacement::save(window);
        EXPECT_EQ(value("MIN-MAXIMIZED"), expected);
        EXPECT_EQ(value("POINT_RIGHT"), 540);
    }
}

TEST_F(WindowPlacementTest, NothingAppliedWithoutLengthOrForAnEmptyRectangle)
{
    QWidget window;
    window.setGeometry(10, 10, 200, 100);
    CSettings::writeInt(section, QStringLiteral("POINT_RIGHT"), 900);
    EXPECT_FALSE(CWindowPlacement::restore(window)) << "LENGTH absent";
    // LENGTH is present now, but right minus left is 0 - 100 = -100, so the refusal comes from the
    // rectangle.
    writePlacement(100, 0, 0, 100); // the defaults of the values: no window
    EXPECT_FALSE(CWindowPlacement::restore(window));
    EXPECT_EQ(window.geometry(), QRect(10, 10, 200, 100));
}

TEST_F(WindowPlacementTest, WindowOffEveryScreenComesBackOnThePrimaryScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The size is 5400 - 5000 = 400 by 320 - 20 = 300. Restore has to keep it and move the window
    // only.
    writePlacement(screen.right() + 5000, 20, screen.right() + 5400, 320);
    QWidget window;
    ASSERT_TRUE(CWindowPlacement::restore(window));
    EXPECT_EQ(window.geometry().size(), QSize(400, 300));
    EXPECT_TRUE(screen.contains(window.geometry().topLeft()));
}
