#pragma once

#include <QString>
#include <QStringList>

/// The command line the alarm program is started with: the data file's path,
/// one space and the alarm's identifier. The arguments are joined with one
/// space and split again at the last space, so that a path with spaces
/// arrives whole whether it came as one argument or as several.
class CAlarmCommandLine
{
public:
    explicit CAlarmCommandLine(const QStringList &arguments);

    QString text() const { return m_text; }
    /// False when the command line holds no space, so no identifier.
    bool hasIdentifier() const { return m_split >= 0; }
    QString path() const;
    QString idText() const;
    /// The identifier's leading decimal digits as a number, 0 when none.
    int id() const;

private:
    QString m_text;
    qsizetype m_split;
};
