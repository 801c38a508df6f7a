/*
 * Builds the XML and iCalendar bodies of CalDAV requests, sends them through the CDavClient it is
 * given and turns the answers into collections, items and results. discover supplies the
 * collection addresses that the other calls take. Changes are listed with syncCollection, or with
 * listETags where the server lacks it, and the hrefs found go to fetch for the data. Listed and
 * fetched items carry decoded paths from normalHref, so hrefs can be compared across calls.
 * Failures leave a message in m_error; m_last also serves after a success, when discover needs the
 * address that answered.
 */
#include "ccaldavsession.h"

#include <QDateTime>
#include <QSet>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Items asked for in one calendar-multiget, which bounds the length of a request: 450 hrefs become
// three requests with 200, 200 and 50 of them.
constexpr int fetchBatch = 200;
// Bytes of calendar data for which replaceContent allows one more timeout.
constexpr qint64 wholeContentStep = 512 * 1024;

const QByteArray xmlType = "application/xml; charset=utf-8";
const QByteArray calendarType = "text/calendar; charset=utf-8";

// Makes text fit for XML content and for attribute values in double quotes: angle brackets,
// ampersands and double quotes are replaced. A single quote stays as it is, so attributes filled
// with this text must not be delimited by single quotes.
QByteArray escaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

// An empty depth leaves the Depth header out, as for MKCALENDAR and PROPPATCH; "0" asks about the
// address alone, "1" also about its direct children.
CDavRequest davRequest(const QByteArray &method, const QUrl &url, const QByteArray &body, const QByteArray &depth)
{
    CDavRequest request{method, url, body, {{"Content-Type", xmlType}}};
    if (!depth.isEmpty())
        request.headers.append(qMakePair(QByteArray("Depth"), depth));
    return request;
}

// The prefixes d, c and a must stay the ones calendarProperties writes, because its elements are
// placed inside roots that declare these namespaces.
const QByteArray calendarNamespaces =
    R"(xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav" xmlns:a="http://apple.com/ns/ical/")";

// The name, colour and components of a calendar, as the properties of a
// MKCALENDAR or a PROPPATCH; what is empty is left out.
QByteArray calendarProperties(const QString &displayName, const QString &color, const QStringList &components)
{
    // Stays empty when all three arguments are empty; replaceContent relies on that to skip its
    // PROPPATCH.
    QByteArray xml;
    if (!displayName.isEmpty())
        xml += "<d:displayname>" + escaped(displayName) + "</d:displayname>";
    if (!color.isEmpty())
        xml += "<a:calendar-color>" + escaped(color) + "</a:calendar-color>";
    if (!components.isEmpty()) {
        xml += "<c:supported-calendar-component-set>";
        for (const QString &component : components)
            xml += R"(<c:comp name=")" + escaped(component) + R"("/>)";
        xml += "</c:supported-calendar-component-set>";
    }
    return xml;
}

// A TEXT value of iCalendar (RFC 5545, 3.3.11).
QByteArray textValue(const QString &text)
{
    QString value = text;
    // The backslash has to be doubled first. "a;b" becomes "a\;b"; if backslashes were handled
    // last, the one just added would be doubled too and the semicolon would stand unescaped again.
    value.replace(u'\\', u"\\\\"_s).replace(u';', u"\\;"_s).replace(u',', u"\\,"_s).replace(u'\n', u"\\n"_s);
    return value.toUtf8();
}

QString statusText(const CDavReply &reply)
{
    return u"HTTP %1"_s.arg(reply.status);
}

} // namespace

CCalDavSession::CCalDavSession(CDavClient &client)
    : m_client(client)
{
}

QUrl CCalDavSession::resolve(const QUrl &base, const QString &href)
{
    // The href is read as already encoded, so "%20" stays one encoded space and is not encoded
    // again to "%2520". A full address in href replaces base; a path is completed from it.
    return base.resolved(QUrl::fromEncoded(href.toUtf8()));
}

QString CCalDavSession::normalHref(const QUrl &base, const QString &href)
{
    return resolve(base, href).path(QUrl::FullyDecoded);
}

// Always returns false, so that a caller can report and leave in one statement. A message set by
// CDavClient, such as a timeout, takes precedence over the texts chosen by status. The
// authentication flag is set anew from each reply passed here.
bool CCalDavSession::failed(const CDavReply &reply, const QString &what)
{
    m_last = reply;
    m_authFailed = reply.status == 401;
    if (!reply.error.isEmpty())
        m_error = reply.error;
    else if (reply.status == 401)
        m_error = u"The server %1 refused the user name or the password."_s.arg(m_client.account().server.host());
    else if (reply.status == 403)
        m_error = u"The server refused access to %1 (%2)."_s.arg(what, statusText(reply));
    else if (reply.status == 404)
        m_error = u"The server has nothing at %1 (%2)."_s.arg(what, statusText(reply));
    else
        m_error = u"The server could not %1 (%2)."_s.arg(what, statusText(reply));
    return false;
}

// Sends one request whose answer must be a multistatus document and parses it into answer. The
// reply is kept in m_last before any check, since callers resolve hrefs against its url. A body
// that cannot be parsed counts as a failure even though the status was the expected one.
bool CCalDavSession::multistatus(const CDavRequest &request, CDavMultistatus *answer, int expected)
{
    const CDavReply reply = m_client.send(request);
    m_last = reply;
    const QString what = u"answer %1 on %2"_s.arg(QString::fromLatin1(request.method), request.url.path());
    if (reply.status != expected)
        return failed(reply, what);
    QString problem;
    if (!answer->parse(reply.body, &problem)) {
        m_error = u"The server's answer to %1 on %2 cannot be read: %3"_s.arg(
            QString::fromLatin1(request.method), request.url.path(), problem);
        return false;
    }
    return true;
}

// Each of the three requests depends on the address found by the one before. The list is cleared
// first and filled only after the last request succeeded, so a failure leaves it empty.
bool CCalDavSession::discover(std::vector<CCalendarCollection> *collections, QUrl *home)
{
    collections->clear();
    QUrl start = m_client.account().server;
    if (start.path().isEmpty())
        start.setPath(u"/"_s);

    const QByteArray principalBody =
        R"(<?xml version="1.0" encoding="utf-8"?>)"
        R"(<d:propfind xmlns:d="DAV:"><d:prop><d:current-user-principal/></d:prop></d:propfind>)";
    CDavMultistatus answer;
    if (!multistatus(davRequest("PROPFIND", start, principalBody, "0"), &answer))
        return false;
    // The address may redirect (/.well-known/caldav): hrefs are relative to
    // the address that answered.
    const QUrl answeredAt = m_last.url;
    // A server that names no principal is asked for the calendar home at the address that
    // answered.
    QUrl principal = answeredAt;
    for (const CDavResource &resource : answer.resources) {
        if (!resource.principal.isEmpty())
            principal = resolve(answeredAt, resource.principal);
    }

    const QByteArray homeBody =
        R"(<?xml version="1.0" encoding="utf-8"?>)"
        R"(<d:propfind xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">)"
        R"(<d:prop><c:calendar-home-set/></d:prop></d:propfind>)";
    if (!multistatus(davRequest("PROPFIND", principal, homeBody, "0"), &answer))
        return false;
    QUrl homeUrl;
    for (const CDavResource &resource : answer.resources) {
        if (!resource.calendarHome.isEmpty())
            homeUrl = resolve(m_last.url, resource.calendarHome);
    }
    // Without a home there is nothing to list and no place for makeCalendar, so this ends as an
    // error instead of an empty list.
    if (homeUrl.isEmpty()) {
        m_error = u"The server %1 has no calendars for this user (no calendar-home-set)."_s.arg(start.host());
        return false;
    }
    *home = homeUrl;

    const QByteArray listBody =
        R"(<?xml version="1.0" encoding="utf-8"?>)"
        R"(<d:propfind xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav" xmlns:a="http://apple.com/ns/ical/">)"
        R"(<d:prop><d:resourcetype/><d:displayname/><a:calendar-color/><c:supported-calendar-component-set/>)"
        R"(</d:prop></d:propfind>)";
    // Depth 1 returns the home itself together with its direct children; entries that are not
    // calendars are skipped below.
    if (!multistatus(davRequest("PROPFIND", homeUrl, listBody, "1"), &answer))
        return false;
    for (const CDavResource &resource : answer.resources) {
        if (!resource.isCalendar)
            continue;
        CCalendarCollection collection;
        // Resolved against the address that answered the listing, which after a redirect differs
        // from homeUrl.
        collection.url = resolve(m_last.url, resource.href);
        collection.displayName = resource.displayName;
        // The last folder of the path stands in for a missing name: "/user/work/" splits into "",
        // "user", "work" and "", and the second part from the end is "work".
        if (collection.displayName.isEmpty())
            collection.displayName = collection.url.path().section(u'/', -2, -2);
        collection.color = resource.color;
        collection.components = resource.components;
        collections->push_back(collection);
    }
    return true;
}

// The calendar gets its address here, before the server is asked. made is filled only after status
// 201, from the values requested and not from anything read back.
bool CCalDavSession::makeCalendar(const QUrl &home, const QString &displayName, const QString &component,
                                  CCalendarCollection *made, const QString &color)
{
    QUrl url = home;
    QString path = url.path();
    if (!path.endsWith(u'/'))
        path += u'/';
    // The time in milliseconds, written in base 36, keeps the address short and apart from earlier
    // calendars. The component in the name separates a VTODO and a VEVENT calendar created in the
    // same millisecond.
    path += u"plenvo-"_s + component.toLower() + u'-' + QString::number(QDateTime::currentMSecsSinceEpoch(), 36) + u'/';
    url.setPath(path);

    const QByteArray body = R"(<?xml version="1.0" encoding="utf-8"?><c:mkcalendar )" + calendarNamespaces
        + "><d:set><d:prop>" + calendarProperties(displayName, color, {component}) + "</d:prop></d:set></c:mkcalendar>";
    const CDavReply reply = m_client.send(davRequest("MKCALENDAR", url, body, QByteArray()));
    if (reply.status != 201)
        return failed(reply, u"create the calendar \"%1\""_s.arg(displayName));
    made->url = url;
    made->displayName = displayName;
    made->color = color;
    made->components = {component};
    return true;
}

// A true result has three meanings, so the caller must look at supported first, then at
// changes->tokenValid, and only then at the lists. Just ETags are requested; the data of changed
// items remains empty until fetch is called.
bool CCalDavSession::syncCollection(const QUrl &collection, const QString &token, CCollectionChanges *changes,
                                    bool *supported)
{
    *supported = true;
    *changes = CCollectionChanges();
    const QByteArray body =
        R"(<?xml version="1.0" encoding="utf-8"?>)"
        R"(<d:sync-collection xmlns:d="DAV:"><d:sync-token>)" + escaped(token) + "</d:sync-token>"
        "<d:sync-level>1</d:sync-level><d:prop><d:getetag/></d:prop></d:sync-collection>";
    const CDavReply reply = m_client.send(davRequest("REPORT", collection, body, QByteArray()));
    m_last = reply;
    // The server names the valid-sync-token condition when it no longer takes the token. That is
    // an expected answer and no error: the caller starts over with a full listing. With an empty
    // token there is nothing to refuse, so this case is left out.
    if (reply.answered() && (reply.status == 403 || reply.status == 409) && !token.isEmpty()
        && reply.body.contains("valid-sync-token")) {
        changes->tokenValid = false;
        return true;
    }
    // A 403 means "not supported" only for a request without a token. With a token, and without
    // the condition checked above, it is reported as a refusal of access.
    if (reply.answered() && (reply.status == 501 || reply.status == 405 || (reply.status == 403 && token.isEmpty()))) {
        *supported = false;
        return true;
    }
    if (reply.status != 207)
        return failed(reply, u"list the changes of %1"_s.arg(collection.path()));
    CDavMultistatus answer;
    QString problem;
    if (!answer.parse(reply.body, &problem)) {
        m_error = u"The server's list of changes of %1 cannot be read: %2"_s.arg(collection.path(), problem);
        return false;
    }
    const QString self = normalHref(collection, collection.path());
    for (const CDavResource &resource : answer.resources) {
        const QString href = normalHref(collection, resource.href);
        // The answer can include the collection itself, which is not an item.
        if (href == self)
            continue;
        // Inside the multistatus a 404 marks an item deleted since the token. An entry that is
        // neither deleted nor has an ETag is passed over, as its version would be unknown.
        if (resource.status == 404)
            changes->removed.append(href);
        else if (!resource.etag.isEmpty())
            changes->changed.push_back({href, resource.etag, {}});
    }
    changes->newToken = answer.syncToken;
    return true;
}

// The two nested filters select calendar objects that contain the given component. Items come back
// with href and ETag but empty data, in the same form as the changed items of syncCollection.
bool CCalDavSession::listETags(const QUrl &collection, const QString &component, std::vector<CRemoteItem> *items)
{
    items->clear();
    const QByteArray body =
        R"(<?xml version="1.0" encoding="utf-8"?>)"
        R"(<c:calendar-query xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav"><d:prop><d:getetag/></d:prop>)"
        R"(<c:filter><c:comp-filter name="VCALENDAR"><c:comp-filter name=")" + component.toLatin1() + R"("/>)"
        "</c:comp-filter></c:filter></c:calendar-query>";
    CDavMultistatus answer;
    if (!multistatus(davRequest("REPORT", collection, body, "1"), &answer))
        return false;
    const QString self = normalHref(collection, collection.path());
    for (const CDavResource &resource : answer.resources) {
        const QString href = normalHref(collection, resource.href);
        if (href != self && !resource.etag.isEmpty())
            items->push_back({href, resource.etag, {}});
    }
    return true;
}

// Items arrive in the order of the server's answers and may be fewer than hrefs, so callers match
// them by href. If a batch fails, items can still hold those of the batches before it. An empty
// list of hrefs sends nothing and succeeds.
bool CCalDavSession::fetch(const QUrl &collection, const QStringList &hrefs, std::vector<CRemoteItem> *items)
{
    items->clear();
    std::vector<CDavRequest> requests;
    for (qsizetype first = 0; first < hrefs.size(); first += fetchBatch) {
        QByteArray body =
            R"(<?xml version="1.0" encoding="utf-8"?>)"
            R"(<c:calendar-multiget xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">)"
            "<d:prop><d:getetag/><c:calendar-data/></d:prop>";
        // The hrefs are decoded paths, so they are encoded for the wire and then escaped for XML:
        // "/cal/a b.ics" is sent as "/cal/a%20b.ics".
        for (const QString &href : hrefs.mid(first, fetchBatch))
            body += "<d:href>" + escaped(QString::fromLatin1(QUrl(href).toEncoded())) + "</d:href>";
        body += "</c:calendar-multiget>";
        requests.push_back(davRequest("REPORT", collection, body, "1"));
    }
    const std::vector<CDavReply> replies = m_client.sendAll(requests);
    for (const CDavReply &reply : replies) {
        if (reply.status != 207)
            return failed(reply, u"send the items of %1"_s.arg(collection.path()));
        CDavMultistatus answer;
        QString problem;
        if (!answer.parse(reply.body, &problem)) {
            m_error = u"The server's items of %1 cannot be read: %2"_s.arg(collection.path(), problem);
            return false;
        }
        // Not const, because the calendar data is moved out of the parsed answer instead of being
        // copied.
        for (CDavResource &resource : answer.resources) {
            if (resource.status == 200 && !resource.calendarData.isEmpty())
                items->push_back({normalHref(collection, resource.href), resource.etag, std::move(resource.calendarData)});
        }
    }
    return true;
}

// results has one entry for each upload, in the same order, because sendAll returns its replies in
// request order.
bool CCalDavSession::upload(const QUrl &collection, const std::vector<Upload> &uploads, std::vector<UploadResult> *results)
{
    std::vector<CDavRequest> requests;
    requests.reserve(uploads.size());
    for (const Upload &item : uploads) {
        CDavRequest request{"PUT", resolve(collection, item.href), item.data, {{"Content-Type", calendarType}}};
        // Both headers protect an item the caller does not know about. If-None-Match with *
        // refuses to write over an existing item, and If-Match refuses when the version has
        // changed; either way the server answers 412, which conflict() reports.
        if (item.etag.isEmpty())
            request.headers.append(qMakePair(QByteArray("If-None-Match"), QByteArray("*")));
        else
            request.headers.append(qMakePair(QByteArray("If-Match"), item.etag.toUtf8()));
        requests.push_back(std::move(request));
    }
    const std::vector<CDavReply> replies = m_client.sendAll(requests);
    results->clear();
    bool ok = true;
    for (const CDavReply &reply : replies) {
        // A missing answer, a 401 or a status from 500 up fails the whole call, and only the first
        // one sets the message. Others, such as 412, concern a single item and are left to its
        // result.
        if (ok && (!reply.answered() || reply.status == 401 || reply.status >= 500))
            ok = failed(reply, u"store an item in %1"_s.arg(collection.path()));
        // Status 0 marks an upload without an answer, for which neither ok() nor conflict() is
        // true.
        results->push_back({reply.answered() ? reply.status : 0, QString::fromUtf8(reply.etag), {}});
    }
    return ok;
}

// One request with depth 1 answers both questions: the entry for the collection's own address
// supplies the properties and the ETag, and any other entry shows that it is not empty.
bool CCalDavSession::describe(const QUrl &collection, CCalendarCollection *properties, QString *etag, bool *empty)
{
    const QByteArray body = R"(<?xml version="1.0" encoding="utf-8"?><d:propfind )" + calendarNamespaces
        + "><d:prop><d:getetag/><d:displayname/><a:calendar-color/><c:supported-calendar-component-set/>"
          "</d:prop></d:propfind>";
    CDavMultistatus answer;
    if (!multistatus(davRequest("PROPFIND", collection, body, "1"), &answer))
        return false;
    const QString self = normalHref(collection, collection.path());
    *properties = CCalendarCollection{collection, {}, {}, {}};
    etag->clear();
    *empty = true;
    for (const CDavResource &resource : answer.resources) {
        if (normalHref(collection, resource.href) != self) {
            *empty = false;
            continue;
        }
        properties->displayName = resource.displayName;
        properties->color = resource.color;
        properties->components = resource.components;
        *etag = resource.etag;
    }
    return true;
}

// The return value and *taken have to be read together. True with *taken false means the server
// declined this form of PUT; false with *taken true means the content was replaced but setting the
// properties again failed.
bool CCalDavSession::replaceContent(const QUrl &collection, const QString &etag, const QByteArray &calendar,
                                    const CCalendarCollection &properties, bool *taken)
{
    *taken = false;
    // The server stores every item before it answers: the wait allowed
    // grows with the calendar, one timeout for each half megabyte.
    const int timeout = m_client.timeout();
    // With a timeout of 30 seconds and 1,300,000 bytes the division gives 2, so the wait is 3
    // times 30, or 90 seconds. The product is computed in 64 bits and capped, because setTimeout
    // is given an int.
    m_client.setTimeout(int(qMin<qint64>(qint64(timeout) * (1 + calendar.size() / wholeContentStep),
                                         std::numeric_limits<int>::max())));
    const CDavReply reply = m_client.send(
        {"PUT", collection, calendar, {{"Content-Type", calendarType}, {"If-Match", etag.toUtf8()}}});
    // Put back before any return, so that later requests do not inherit the long wait.
    m_client.setTimeout(timeout);
    m_last = reply;
    if (!reply.answered() || reply.status == 401 || reply.status >= 500)
        return failed(reply, u"store the items of %1"_s.arg(collection.path()));
    if (!reply.ok())
        return true;
    *taken = true;
    const QByteArray restored = calendarProperties(properties.displayName, properties.color, properties.components);
    if (restored.isEmpty())
        return true;
    const QByteArray body = R"(<?xml version="1.0" encoding="utf-8"?><d:propertyupdate )" + calendarNamespaces
        + "><d:set><d:prop>" + restored + "</d:prop></d:set></d:propertyupdate>";
    CDavMultistatus answer;
    return multistatus(davRequest("PROPPATCH", collection, body, QByteArray()), &answer);
}

// Splits each object into top-level blocks by counting BEGIN and END lines, then writes header,
// time zones and components in that order. The calendar's own properties come from the first
// object only. Line ends are normalised to CRLF and empty lines dropped.
QByteArray CCalDavSession::joinCalendars(const std::vector<QByteArray> &objects, const QString &name)
{
    // Read line by line: a BEGIN or END line is never folded, so the depth
    // tells the calendar's own properties from its components.
    QByteArray header;
    QByteArray zones;
    QByteArray components;
    QSet<QByteArray> zonesSeen;
    bool first = true;
    for (const QByteArray &object : objects) {
        int depth = 0;
        QByteArray block;
        for (QByteArray line : object.split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            if (line.isEmpty())
                continue;
            const bool begins = line.startsWith("BEGIN:");
            const bool ends = line.startsWith("END:");
            if (begins)
                ++depth;
            // At depth 1 the lines belong to the VCALENDAR itself. Its BEGIN and END lines match
            // neither branch, since one common pair is written at the end. An existing calendar
            // name is dropped because the name argument replaces it.
            if (depth == 1 && !begins && !ends) {
                if (first && !line.startsWith("X-WR-CALNAME"))
                    header += line + "\r\n";
            } else if (depth >= 2) {
                block += line + "\r\n";
            }
            // The END line is already in the block when the depth falls. END:VALARM inside an
            // event goes from 3 to 2 and the block continues; END:VEVENT goes from 2 to 1 and
            // completes it. END:VCALENDAR reaches 0 and adds nothing.
            if (ends && --depth == 1) {
                // Zones are compared by their whole text, so a second zone is left out only when
                // it is identical line for line.
                if (!block.startsWith("BEGIN:VTIMEZONE"))
                    components += block;
                else if (!zonesSeen.contains(block)) {
                    zonesSeen.insert(block);
                    zones += block;
                }
                block.clear();
            }
        }
        first = false;
    }
    if (!name.isEmpty())
        header += "X-WR-CALNAME:" + textValue(name) + "\r\n";
    return "BEGIN:VCALENDAR\r\n" + header + zones + components + "END:VCALENDAR\r\n";
}

// Works like upload, with one result for each removal in the same order; the data of an item is
// not used. An item without an ETag is deleted whatever its version.
bool CCalDavSession::remove(const QUrl &collection, const std::vector<Upload> &removals, std::vector<UploadResult> *results)
{
    std::vector<CDavRequest> requests;
    requests.reserve(removals.size());
    for (const Upload &item : removals) {
        CDavRequest request{"DELETE", resolve(collection, item.href), {}, {}};
        if (!item.etag.isEmpty())
            request.headers.append(qMakePair(QByteArray("If-Match"), item.etag.toUtf8()));
        requests.push_back(std::move(request));
    }
    const std::vector<CDavReply> replies = m_client.sendAll(requests);
    results->clear();
    bool ok = true;
    for (const CDavReply &reply : replies) {
        if (ok && (!reply.answered() || reply.status == 401 || reply.status >= 500))
            ok = failed(reply, u"remove an item from %1"_s.arg(collection.path()));
        // Gone already is what was wanted.
        const int status = reply.status == 404 ? 204 : reply.status;
        results->push_back({reply.answered() ? status : 0, {}, {}});
    }
    return ok;
}
