#include "cwindowplacement.h"

#include "core/csettings.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

const QString section = u"WNDPLACE"_s;

// The size of the placement record, its flags and its "shown normally".
constexpr int placementLength = 44;
constexpr int placementFlags = 0;
constexpr int showNormal = 1;
// No position of their own while minimised or maximised.
constexpr int noPosition = -1;

enum WindowState { NormalWindow = 0, MinimisedWindow = 1, MaximisedWindow = 2 };

int readValue(const QString &key, int defaultValue)
{
    return CSettings::readInt(section, key, defaultValue);
}

void writeValue(const QString &key, int value)
{
    CSettings::writeInt(section, key, value);
}

} // namespace

void CWindowPlacement::save(const QWidget &window)
{
    if (window.isMinimized()) {
        writeValue(u"MIN-MAXIMIZED"_s, MinimisedWindow);
        return;
    }
    if (window.isMaximized()) {
        writeValue(u"MIN-MAXIMIZED"_s, MaximisedWindow);
        return;
    }
    writeValue(u"MIN-MAXIMIZED"_s, NormalWindow);
    const QRect rect = window.geometry();
    writeValue(u"LENGTH"_s, placementLength);
    writeValue(u"FLAGS"_s, placementFlags);
    writeValue(u"SHOWWND"_s, showNormal);
    writeValue(u"MIN_POINT_X"_s, noPosition);
    writeValue(u"MIN_POINT_Y"_s, noPosition);
    writeValue(u"MAX_POINT_X"_s, noPosition);
    writeValue(u"MAX_POINT_Y"_s, noPosition);
    // Right and bottom lie just outside the window, as in a screen rectangle.
    writeValue(u"POINT_TOP"_s, rect.top());
    writeValue(u"POINT_RIGHT"_s, rect.left() + rect.width());
    writeValue(u"POINT_BOTTOM"_s, rect.top() + rect.height());
    writeValue(u"POINT_LEFT"_s, rect.left());
}

bool CWindowPlacement::restore(QWidget &window)
{
    if (!CSettings::contains(section, u"LENGTH"_s))
        return false;
    const int left = readValue(u"POINT_LEFT"_s, 100);
    const int top = readValue(u"POINT_TOP"_s, 0);
    const int right = readValue(u"POINT_RIGHT"_s, 0);
    const int bottom = readValue(u"POINT_BOTTOM"_s, 100);
    QRect rect(left, top, right - left, bottom - top);
    if (rect.width() <= 0 || rect.height() <= 0)
        return false;
    // A window saved on a screen that is gone comes back on the primary one.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        if (!screen->availableVirtualGeometry().intersects(rect))
            rect.moveTopLeft(screen->availableGeometry().topLeft());
    }
    window.setGeometry(rect);
    return true;
}
