#pragma once

#include "cdatecalc.h"

#include <QString>

#include <memory>

class CGenDatabase;
class CGenRecordSet;
class CPrompt;

/// Brings a freshly opened data file to the current version: adds missing
/// priority texts and runs the upgrade steps the file's version needs, after
/// asking the user once. Each step is stored whole or not at all.
class CVersionCheck
{
public:
    CVersionCheck(CGenDatabase &db, CPrompt &prompt, const QString &templatePath);
    ~CVersionCheck();

    /// True when the file is at the current version (or newer) afterwards.
    bool CheckVersion();

    static QString currentVersion();

    /// Whether db holds the tables that every data file has, whatever its
    /// version: 1 yes, 0 no, -1 when the file cannot be read.
    static int isDataFile(CGenDatabase &db);
    /// The version of the data file open in db: the one its version row
    /// holds when that reads as a version, otherwise the one its tables show
    /// (compared with those of the template), so that a row that is missing,
    /// empty or damaged never makes a file look older than it is.
    static QString fileVersion(CGenDatabase &db, const QString &templatePath);

private:
    static QString versionFromTables(CGenDatabase &db, const QString &templatePath);
    bool addPriorityTexts();
    bool readVersion(QString *version);
    bool runStep(int step);
    bool moveRepeatingAlarmsToEvents();

    CGenDatabase &m_db;
    CPrompt &m_prompt;
    QString m_templatePath;
    std::unique_ptr<CGenRecordSet> m_rs;
    CDateCalc m_dates;
};
