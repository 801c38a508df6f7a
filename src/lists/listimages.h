#pragma once

#include <QIcon>
#include <QList>
#include <QString>

/// The icon of a resource, or a transparent one of size when the resource is
/// missing, so that cells and buttons keep their layout.
QIcon resourceIcon(const QString &path, int size);

/// The 16 x 16 icons pattern names with the numbers 0 to count - 1, each
/// written with at least width digits.
QList<QIcon> numberedIcons(const QString &pattern, int count, int width);

/// The images of listImages() by index, as list cells and column headers
/// name them.
namespace ListImage {
enum : int {
    Important = 0,      // an exclamation mark
    LowPriority = 1,    // an arrow down
    Blank = 2,          // nothing: a column that only takes clicks
    HighPriority = 3,   // an arrow up
    Note = 4,           // a sheet: status and kind headers, a task of status 0
    Open = 5,           // an empty check box: an open task
    Done = 6,           // a ticked check box: a done task
    Moved = 7,          // a ticked box with an arrow: status 3
    AlarmHeader = 8,    // the header of the alarm columns
    Alarm = 9,          // a bell: an alarm is set
    NoAlarm = 10,       // no alarm
    TaskWithAlarm = 11, // a task of the agenda with an alarm
    Event = 12,         // an event
    Repeat = 13,        // a circular arrow
    TodoRule = 14,      // a periodic todo rule
    EventRule = 15,     // a periodic event rule
    Count = 16
};
} // namespace ListImage

/// The images the list cells refer to by index (a check box, a bell, ...),
/// shared by the list pane and the today pane.
QList<QIcon> listImages();
