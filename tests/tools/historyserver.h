#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

/// A small HTTP server on 127.0.0.1 that answers GET requests from a table
/// of paths and records the paths asked for.
class HistoryServer : public QObject
{
    Q_OBJECT

public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray location; // for a redirect
        bool silent = false; // accept the request and never answer
    };

    HistoryServer();

    void setAnswer(const QString &path, const Answer &answer) { m_answers.insert(path, answer); }
    void setBody(const QString &path, const QByteArray &body) { m_answers.insert(path, Answer{200, body, {}, false}); }

    /// http://127.0.0.1:<port><path>
    QString url(const QString &path) const;
    const QStringList &requests() const { return m_requests; }

    /// An address on 127.0.0.1 where nothing listens.
    static QString unreachableUrl();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);

    QHash<QString, Answer> m_answers;
    QStringList m_requests;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QTcpServer m_server; // last: its sockets still reach m_pending when it goes
};
