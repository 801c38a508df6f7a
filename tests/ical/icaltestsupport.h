#pragma once

#include "ical/cicalcomponent.h"
#include "ical/cicalmapping.h"
#include "testdatafile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

/// Every row the iCalendar mapping writes, with links turned into names so
/// that two files can be compared: one text per row, sorted.
QStringList mappedRows(TestDataFile &file);

/// Users "Pat" (Patricia O'Neil) and "Sam"; projects Home, Home\Kitchen and
/// Work; and one row of every kind the mapping knows, whose texts hold
/// quotes, commas, semicolons, backslashes, newlines, non-ASCII and a text
/// of 100 KB; an event with an end time, one of several days and a task due
/// at a time of day. Alarms lie after now (2026-12-18 10:00).
void fillEveryKind(TestDataFile &file);

/// Every component of file's items in one VCALENDAR, serialised by libical.
QByteArray exportAll(TestDataFile &file);

/// Parses text and applies every VTODO and VEVENT of it to file in one
/// transaction; fails the test when something cannot be applied.
CIcalApplyReport applyText(TestDataFile &file, const QByteArray &text);

/// The iCalendar import of text into file (CIcalImport); fails the test
/// when it imports nothing.
CIcalApplyReport importIcalText(TestDataFile &file, const QByteArray &text);
/// The whole iCalendar export of file (CIcalExport); fails the test when
/// it writes nothing.
QByteArray exportIcalText(TestDataFile &file);

/// The X-LIC-ERROR properties libical's parser and restriction check find
/// in text, one line each.
QStringList libicalErrors(const QByteArray &text);

/// The unfolded lines of text from the BEGIN line of its first component
/// named component (VTODO, VEVENT) whose UID line is "UID:<uid>" (any, when
/// uid is empty), to its END line, the components in it included. Line
/// ends are left out.
QList<QByteArray> componentLines(const QByteArray &text, const QByteArray &component,
                                 const QByteArray &uid = QByteArray());
/// Whether every line of original whose property is not named in changed
/// is in written, in the same order, exactly as it stands.
::testing::AssertionResult keepsLines(const QList<QByteArray> &original, const QList<QByteArray> &written,
                                      const QList<QByteArray> &changed = {});
/// text as libical writes it once read: each value of a list property
/// (CATEGORIES) on a line of its own, long lines folded.
QByteArray asLibicalWrites(const QByteArray &text);
