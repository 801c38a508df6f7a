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

private:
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
