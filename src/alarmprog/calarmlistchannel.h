#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

/// Keeps one window of many alarms per data file and user. The first alarm
/// program started for a file's list listens on a local socket named after
/// the file; a later one hands its work to it over that socket and ends.
class CAlarmListChannel : public QObject
{
public:
    /// The channel of the data file at path.
    explicit CAlarmListChannel(const QString &path);
    ~CAlarmListChannel() override;

    /// Asks the program whose window already lists the file's alarms to read
    /// them again, and waits until it has. False when no such program runs.
    bool handOver();
    /// Listens for the programs started later; onReload runs for each.
    bool listen(const std::function<void()> &onReload);

    /// The socket's name: it depends on the file's absolute path only.
    static QString socketName(const QString &path);

private:
    QString m_name;
    QLocalServer *m_server = nullptr;
};
