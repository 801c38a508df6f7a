#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

/// One resource of a WebDAV multi-status answer, with the properties the
/// calendar sync reads. Properties come only from a 200 propstat.
struct CDavResource {
    /// The href as the server wrote it (percent-encoded path or full URL).
    QString href;
    /// The status of the response itself: 404 marks a removal in a
    /// sync-collection answer; 200 when the response carries propstats.
    int status = 200;
    QString displayName;
    QString color;
    QString etag;
    QByteArray calendarData;
    QString principal;
    QString calendarHome;
    bool isCalendar = false;
    /// The server gave the resource type (isCalendar says what it is).
    bool typeGiven = false;
    /// The components a calendar collection accepts (VTODO, VEVENT); empty
    /// when the server did not say, which means all.
    QStringList components;
};

/// A parsed multi-status answer (RFC 4918), with the sync token of a
/// sync-collection report (RFC 6578).
struct CDavMultistatus {
    std::vector<CDavResource> resources;
    QString syncToken;

    /// Reads xml; false with a message in error when it is not a
    /// well-formed multi-status document.
    bool parse(const QByteArray &xml, QString *error);
};

/// The status code of an HTTP status line ("HTTP/1.1 404 Not Found"), 0
/// when it has none.
int davStatusCode(const QString &statusLine);
