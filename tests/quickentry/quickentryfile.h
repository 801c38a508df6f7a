#pragma once

#include "testdatafile.h"

#include <QDateTime>
#include <QString>

#include <map>

/// A data file with the projects Home, Home/Garden, Work, Work/Kitchen,
/// Home office and Home office/In tray and the users jo and sam, read on
/// Monday 4 January 2027 at 09:00.
class QuickEntryFile : public TestDataFile
{
public:
    QuickEntryFile();

    static QDateTime now() { return QDateTime(QDate(2027, 1, 4), QTime(9, 0)); }
};

/// The rows of the table of the given class ("examples", "refusals") of the
/// guide's page on quick entry: the line and what the page says of it.
std::map<QString, QString> guideTable(const QString &cls);
