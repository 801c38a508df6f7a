#pragma once

#include "testdatafile.h"

#include <QDateTime>

/// A data file with the projects Home, Home/Garden, Work and Work/Kitchen
/// and the users jo and sam, read on Monday 4 January 2027 at 09:00.
class QuickEntryFile : public TestDataFile
{
public:
    QuickEntryFile();

    static QDateTime now() { return QDateTime(QDate(2027, 1, 4), QTime(9, 0)); }
};
