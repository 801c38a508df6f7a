#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

class TestDataFile;

/// What a run of the alarm program printed under a script (see BELLWICK_SCRIPT).
struct BellwickResult {
    int exitCode = -1;
    QStringList lines;    // the script's output, Qt's own warnings left out
    QStringList messages; // the texts of the message boxes, in order

    /// The text after "key: " on the first line that has it, null when none.
    QString value(const QString &key) const;
};

/// The alarm program started under script, with its clock starting at now
/// ("yyyy-MM-ddTHH:mm:ss") when given.
std::unique_ptr<QProcess> startBellwick(const QStringList &arguments, const QString &script,
                                        const QString &now = QString());
/// Waits for a started alarm program and reads its output.
BellwickResult finishBellwick(QProcess &process);
BellwickResult runBellwick(const QStringList &arguments, const QString &script, const QString &now = QString());

/// Every row of sql, columns joined with "|" and rows with newlines.
QString rowsText(TestDataFile &file, const QString &sql);
