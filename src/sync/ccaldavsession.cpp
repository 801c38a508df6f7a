/*
 * Speaks CalDAV through a CDavClient: builds the XML requests and turns the replies into
 * calendars, item lists and results per item. discover or makeCalendar yields a collection's
 * address, syncCollection or listETags tells which items it holds or which changed, fetch reads
 * their content, and upload and remove write back under ETag conditions. Item addresses in replies
 * go through memberHref, so listings and fetches share one decoded form. A method that returns
 * false leaves the reason in m_error; m_refused, m_tooLarge and m_missing collect items left out
 * of a call that may still succeed.
 */
#include "ccaldavsession.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// calendar-multiget asks for at most this many items at once: servers
// refuse or cut longer lists.
constexpr int fetchBatch = 100;
// Pages of one cut-short listing (RFC 6578, 3.6) asked for before giving up.
constexpr int maximumPages = 10000;
constexpr qint64 wholeContentStep = 512 * 1024;

const QByteArray xmlType = "application/xml; charset=utf-8";
const QByteArray calendarType = "text/calendar; charset=utf-8";

// Double quotes are escaped too, so the result fits an attribute in double quotes, such as the
// name of a comp element, as well as element text.
QByteArray escaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

// An empty depth leaves the Depth header out, as for MKCALENDAR, PROPPATCH and the sync-collection
// report, which carries its level in the body.
CDavRequest davRequest(const QByteArray &method, const QUrl &url, const QByteArray &body, const QByteArray &depth)
{
    CDavRequest request{method, url, body, {{"Content-Type", xmlType}}};
    if (!depth.isEmpty())
        request.headers.append(qMakePair(QByteArray("Depth"), depth));
    return request;
}

// Belongs in the root element of each body that uses calendarProperties, whose elements rely on
// the prefixes d, c and a.
const QByteArray calendarNamespaces =
    R"(xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav" xmlns:a="http://apple.com/ns/ical/")";

// The name, colour and components of a calendar, as the properties of a
// MKCALENDAR or a PROPPATCH; what is empty is left out.
QByteArray calendarProperties(const QString &displayName, const QString &color, const QStringList &components)
{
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
    // Empty when all three arguments are: replaceContent takes that as nothing to restore and
    // sends no PROPPATCH.
    return xml;
}

// A TEXT value of iCalendar (RFC 5545, 3.3.11).
QByteArray textValue(const QString &text)
{
    // The backslash goes first. Replaced last, it would double the backslashes the other steps put
    // in: "a;b" must become "a\;b", not "a\\;b".
    QString value = text;
    value.replace(u'\\', u"\\\\"_s).replace(u';', u"\\;"_s).replace(u',', u"\\,"_s).replace(u'\n', u"\\n"_s);
    return value.toUtf8();
}

QString statusText(const CDavReply &reply)
{
    return u"HTTP %1"_s.arg(reply.status);
}

// Fills in the default port, so that an https address without a port equals the same address with
// 443 written out. Any scheme but https counts as 80.
int defaultPort(const QUrl &url)
{
    return url.port(url.scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0 ? 443 : 80);
}

// A server that no longer knows a sync token says so with the
// valid-sync-token precondition, or with one of these statuses.
bool tokenRefused(const CDavReply &reply)
{
    // No answer says nothing about the token: the caller must report the network error instead of
    // dropping a token that may still be good.
    if (!reply.answered())
        return false;
    const int status = reply.status;
    // The body counts only for a 4xx status: a 400 that names the precondition is a refused token,
    // a 500 with the same text is a server error.
    return status == 403 || status == 409 || status == 410 || status == 418
        || (status >= 400 && status < 500 && reply.body.contains("valid-sync-token"));
}

// What a listing says of each item, page after page: its ETag, or removed.
struct Listing {
    struct Entry {
        QString href;
        QString etag;
        bool removed = false;
    };
    std::vector<Entry> entries;
    // The index in entries of each href. Entries are only appended or overwritten in place, so an
    // index stays right while the vector grows.
    QHash<QString, std::size_t> at;

    void note(const QString &href, const QString &etag, bool removed)
    {
        // The latest word on an item wins and keeps its first position: changed on page 1 and
        // removed on page 3 ends as one removed entry.
        const auto found = at.constFind(href);
        if (found != at.cend()) {
            entries[*found] = {href, etag, removed};
            return;
        }
        at.insert(href, entries.size());
        entries.push_back({href, etag, removed});
    }
    // Appends to changes without clearing it. The content of each changed item is left empty;
    // fetch is what reads it.
    void into(CCollectionChanges *changes) const
    {
        for (const Entry &entry : entries) {
            if (entry.removed)
                changes->removed.append(entry.href);
            else
                changes->changed.push_back({entry.href, entry.etag, {}});
        }
    }
};

QByteArray multigetBody(const QStringList &hrefs)
{
    QByteArray body = R"(<?xml version="1.0" encoding="utf-8"?>)"
                      R"(<c:calendar-multiget xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">)"
                      "<d:prop><d:getetag/><c:calendar-data/></d:prop>";
    // The hrefs are held decoded, as memberHref returns them, so they are encoded again here: a
    // space goes out as %20. The XML escaping comes after that and takes care of an ampersand in a
    // path.
    for (const QString &href : hrefs)
        body += "<d:href>" + escaped(QString::fromLatin1(QUrl(href).toEncoded())) + "</d:href>";
    return body + "</c:calendar-multiget>";
}

} // namespace

CCalDavSession::CCalDavSession(CDavClient &client)
    : m_client(client)
{
}

QString CCalDavSession::foundText(int count, const QString &host)
{
    if (count == 0)
        return u"The server %1 has no calendars yet."_s.arg(host);
    if (count == 1)
        return u"1 calendar found on %1."_s.arg(host);
    return u"%1 calendars found on %2."_s.arg(count).arg(host);
}

// A relative href replaces what follows the last slash of base: "a.ics" on /cal/work/ gives
// /cal/work/a.ics, but on /cal/work it gives /cal/a.ics. A full address in href replaces base
// altogether.
QUrl CCalDavSession::resolve(const QUrl &base, const QString &href)
{
    return base.resolved(QUrl::fromEncoded(href.toUtf8()));
}

// Keeps only the decoded path, so that two spellings of one address compare equal, such as /a%40b/
// and /a@b/. Scheme, host and port are lost: memberHref is the one that checks them.
QString CCalDavSession::normalHref(const QUrl &base, const QString &href)
{
    return resolve(base, href).path(QUrl::FullyDecoded);
}

// The decoded path of an item directly inside the collection, or an empty string for anything
// else. With the collection /cal/work/, the href /cal/work/a.ics passes; /cal/work/ itself,
// /cal/work/sub/b.ics, /cal/other/a.ics and any address on another scheme, host or port do not.
QString CCalDavSession::memberHref(const QUrl &collection, const QString &href)
{
    const QUrl url = resolve(collection, href);
    if (url.scheme().compare(collection.scheme(), Qt::CaseInsensitive) != 0
        || url.host().compare(collection.host(), Qt::CaseInsensitive) != 0
        || defaultPort(url) != defaultPort(collection))
        return QString();
    // The closing slash keeps a neighbour out: without it the folder /cal/work would also match
    // /cal/work2/a.ics.
    QString folder = collection.path(QUrl::FullyDecoded);
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QString path = url.path(QUrl::FullyDecoded);
    if (!path.startsWith(folder))
        return QString();
    // Decoding may bring out a slash or a dot segment the resolution did not see.
    const QString name = path.mid(folder.size());
    if (name.isEmpty() || name.contains(u'/') || name == u"."_s || name == u".."_s)
        return QString();
    return path;
}

// Records the failure and returns false, so that a caller can return its result directly. An error
// text from the client itself goes before the HTTP status, which says little when no proper answer
// came. m_authFailed is set anew by each call, so a later failure of another kind clears it.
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

// For a reply already received, such as one of a batch. The wording needs two texts: what names
// the action for a failed request, content names the thing received when its XML cannot be parsed.
// m_last is set here only on failure; a caller that needs it otherwise sets it itself.
bool CCalDavSession::readAnswer(const CDavReply &reply, const QString &what, const QString &content,
                                CDavMultistatus *answer)
{
    if (reply.status != 207)
        return failed(reply, what);
    QString problem;
    if (!answer->parse(reply.body, &problem)) {
        m_error = u"The server's %1 cannot be read: %2"_s.arg(content, problem);
        return false;
    }
    return true;
}

// Sends one request and parses its answer. m_last is set before any check, so after a success it
// tells the address that answered, which discover needs for resolving hrefs.
bool CCalDavSession::multistatus(const CDavRequest &request, CDavMultistatus *answer, int expected)
{
    const CDavReply reply = m_client.send(request);
    m_last = reply;
    const QString what = u"answer %1 on %2"_s.arg(QString::fromLatin1(request.method), request.url.path());
    if (reply.status != expected)
        return failed(reply, what);
    QString problem;
    if (!answer->parse(reply.body, &problem)) {
        m_error = u"The server's answer to %1 on %2 cannot be read: %3"_s.arg(QString::fromLatin1(request.method),
                                                                              request.url.path(), problem);
        return false;
    }
    return true;
}

// Three questions, each asked at the address the one before gave: who the user is, where that
// user's calendars are kept, and which calendars are there. home is written before the last
// question, so it is known even when the listing fails.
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

    const QByteArray homeBody = R"(<?xml version="1.0" encoding="utf-8"?>)"
                                R"(<d:propfind xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">)"
                                R"(<d:prop><c:calendar-home-set/></d:prop></d:propfind>)";
    if (!multistatus(davRequest("PROPFIND", principal, homeBody, "0"), &answer))
        return false;
    QUrl homeUrl;
    for (const CDavResource &resource : answer.resources) {
        // Resolved against m_last.url, which by now is the address that answered the second
        // question, not the first.
        if (!resource.calendarHome.isEmpty())
            homeUrl = resolve(m_last.url, resource.calendarHome);
    }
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
    // Depth 1 lists the home and what is directly in it. The home itself and other plain folders
    // drop out below as not being calendars.
    if (!multistatus(davRequest("PROPFIND", homeUrl, listBody, "1"), &answer))
        return false;
    for (const CDavResource &resource : answer.resources) {
        if (!resource.isCalendar)
            continue;
        CCalendarCollection collection;
        collection.url = resolve(m_last.url, resource.href);
        collection.displayName = resource.displayName;
        // The last folder of the path stands in for a missing name: /dav/cal/work/ splits into "",
        // "dav", "cal", "work" and "", and the second from the end is "work".
        if (collection.displayName.isEmpty())
            collection.displayName = collection.url.path().section(u'/', -2, -2);
        collection.color = resource.color;
        collection.components = resource.components;
        collections->push_back(collection);
    }
    return true;
}

bool CCalDavSession::makeCalendar(const QUrl &home, const QString &displayName, const QString &component,
                                  CCalendarCollection *made, const QString &color)
{
    QUrl url = home;
    QString path = url.path();
    if (!path.endsWith(u'/'))
        path += u'/';
    // The current time in milliseconds, in base 36, makes the address new: calendars of the same
    // component made at different moments do not meet. A VTODO calendar gets a folder starting
    // with plenvo-vtodo-.
    path += u"plenvo-"_s + component.toLower() + u'-' + QString::number(QDateTime::currentMSecsSinceEpoch(), 36) + u'/';
    url.setPath(path);

    const QByteArray body = R"(<?xml version="1.0" encoding="utf-8"?><c:mkcalendar )" + calendarNamespaces
        + "><d:set><d:prop>" + calendarProperties(displayName, color, {component}) + "</d:prop></d:set></c:mkcalendar>";
    const CDavReply reply = m_client.send(davRequest("MKCALENDAR", url, body, QByteArray()));
    if (reply.status != 201)
        return failed(reply, u"create the calendar \"%1\""_s.arg(displayName));
    // Filled with what was asked for, not read back: a server that changed the name or the colour
    // is not noticed here.
    made->url = url;
    made->displayName = displayName;
    made->color = color;
    made->components = {component};
    return true;
}

// Asks for what changed since token; an empty token asks for everything. True has three meanings,
// so look at supported and at tokenValid before using the changes: the server cannot do this
// report, it no longer accepts the token, or the lists are filled. In the first two the lists are
// empty if it happens on the first page.
bool CCalDavSession::syncCollection(const QUrl &collection, const QString &token, CCollectionChanges *changes,
                                    bool *supported)
{
    *supported = true;
    *changes = CCollectionChanges();
    // The collection may be listed among its own items; its entry is known by this path and
    // carries the mark of a cut-short page.
    const QString self = normalHref(collection, collection.path());
    Listing listing;
    QString asked = token;
    for (int page = 0;; ++page) {
        const QByteArray body = R"(<?xml version="1.0" encoding="utf-8"?>)"
                                R"(<d:sync-collection xmlns:d="DAV:"><d:sync-token>)"
            + escaped(asked)
            + "</d:sync-token>"
              "<d:sync-level>1</d:sync-level><d:prop><d:getetag/></d:prop></d:sync-collection>";
        const CDavReply reply = m_client.send(davRequest("REPORT", collection, body, QByteArray()));
        m_last = reply;
        // Only a request that carried a token can have it refused. A 403 to an empty token goes on
        // to the next test, where it means that the report is not supported.
        if (!asked.isEmpty() && tokenRefused(reply)) {
            changes->tokenValid = false;
            return true;
        }
        if (reply.answered()
            && (reply.status == 501 || reply.status == 405 || (reply.status == 403 && asked.isEmpty()))) {
            *supported = false;
            return true;
        }
        CDavMultistatus answer;
        if (!readAnswer(reply, u"list the changes of %1"_s.arg(collection.path()),
                        u"list of changes of %1"_s.arg(collection.path()), &answer))
            return false;
        bool truncated = false;
        const qsizetype before = listing.entries.size();
        for (const CDavResource &resource : answer.resources) {
            // Status 507 on the collection's own entry says that the page was cut short. On an
            // item it has no such meaning.
            if (normalHref(collection, resource.href) == self) {
                truncated = truncated || resource.status == 507;
                continue;
            }
            const QString href = memberHref(collection, resource.href);
            if (href.isEmpty())
                m_refused.append(resource.href);
            else // listed without an ETag: fetched all the same
                listing.note(href, resource.etag, resource.status == 404);
        }
        // The same token again would bring the same page again, and an empty one would start over
        // from the beginning.
        const bool movedOn = !answer.syncToken.isEmpty() && answer.syncToken != asked;
        changes->newToken = answer.syncToken;
        if (!truncated)
            break;
        // Cut short: the rest comes with the token of this part.
        if (!movedOn || (qsizetype(listing.entries.size()) == before && page > 0) || page + 1 >= maximumPages) {
            // Gives up when the token did not move on, when a page after the first brought no new
            // item, or when the page limit is reached. The items noted so far are still handed
            // over, but without a token: storing one from the middle of a listing would hide that
            // the rest was never seen.
            changes->complete = false;
            changes->newToken.clear();
            break;
        }
        asked = answer.syncToken;
    }
    // Only after the last page, so that an item named on several pages is handed over once, in its
    // latest state.
    listing.into(changes);
    return true;
}

// The short form for callers that want just the items: whether the listing was complete is
// dropped. On failure items ends empty.
bool CCalDavSession::listETags(const QUrl &collection, const QString &component, std::vector<CRemoteItem> *items)
{
    CCollectionChanges changes;
    const bool listed = listETags(collection, component, &changes);
    *items = std::move(changes.changed);
    return listed;
}

// Lists all items of one component, such as VEVENT, with their ETags and without content. A true
// result may still be a partial list: complete then is false, and an item that is absent cannot be
// taken as deleted.
bool CCalDavSession::listETags(const QUrl &collection, const QString &component, CCollectionChanges *changes)
{
    *changes = CCollectionChanges();
    const QByteArray body =
        R"(<?xml version="1.0" encoding="utf-8"?>)"
        R"(<c:calendar-query xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav"><d:prop><d:getetag/></d:prop>)"
        R"(<c:filter><c:comp-filter name="VCALENDAR"><c:comp-filter name=")"
        + component.toLatin1()
        + R"("/>)"
          "</c:comp-filter></c:filter></c:calendar-query>";
    CDavMultistatus answer;
    if (!multistatus(davRequest("REPORT", collection, body, "1"), &answer))
        return false;
    const QString self = normalHref(collection, collection.path());
    Listing listing;
    for (const CDavResource &resource : answer.resources) {
        if (normalHref(collection, resource.href) == self) {
            // Once false it stays false, even if the collection is listed a second time without
            // the 507.
            changes->complete = changes->complete && resource.status != 507;
            continue;
        }
        const QString href = memberHref(collection, resource.href);
        if (href.isEmpty())
            m_refused.append(resource.href);
        else if (resource.status != 404)
            listing.note(href, resource.etag, false);
    }
    // Nothing is noted as removed here: an entry with 404 is passed over, and deletions show only
    // as items absent from the list.
    listing.into(changes);
    return true;
}

// Reads the items in batches, 250 hrefs as 100, 100 and 50, and appends them to items. answered
// collects each href that is settled: delivered, gone, or too large. On false, items keeps what
// earlier batches delivered.
bool CCalDavSession::fetchBatches(const QUrl &collection, const QStringList &hrefs, std::vector<CRemoteItem> *items,
                                  QSet<QString> *answered)
{
    std::vector<CDavRequest> requests;
    std::vector<QStringList> batches;
    for (qsizetype first = 0; first < hrefs.size(); first += fetchBatch) {
        batches.push_back(hrefs.mid(first, fetchBatch));
        requests.push_back(davRequest("REPORT", collection, multigetBody(batches.back()), "1"));
    }
    const std::vector<CDavReply> replies = m_client.sendAll(requests);
    for (std::size_t i = 0; i < replies.size(); ++i) {
        const CDavReply &reply = replies[i];
        // A batch whose reply is too large is asked for again item by item. The calls made here
        // hold one href each and so cannot come back to this branch: the recursion ends after one
        // level.
        if (reply.tooLarge && batches[i].size() > 1) {
            // Each on its own: only the item too large is left out.
            for (const QString &href : std::as_const(batches[i])) {
                if (!fetchBatches(collection, {href}, items, answered))
                    return false;
            }
            continue;
        }
        // Counted as answered, so that fetch neither asks for it again nor lists it as missing;
        // m_tooLarge is where it is reported.
        if (reply.tooLarge) {
            m_tooLarge.append(batches[i]);
            answered->insert(batches[i].constFirst());
            continue;
        }
        CDavMultistatus answer;
        if (!readAnswer(reply, u"send the items of %1"_s.arg(collection.path()),
                        u"items of %1"_s.arg(collection.path()), &answer))
            return false;
        for (CDavResource &resource : answer.resources) {
            const QString href = memberHref(collection, resource.href);
            // The first answer for an item counts. This keeps an item from being delivered twice
            // when a server repeats it or adds one that an earlier batch already brought.
            if (href.isEmpty() || answered->contains(href))
                continue;
            if (resource.status == 404) {
                answered->insert(href); // gone meanwhile
            } else if (resource.status == 200 && !resource.calendarData.isEmpty()) {
                // Reached only with content in hand. Any other status, or a 200 without content,
                // leaves the href unanswered, which makes fetch ask for it a second time.
                answered->insert(href);
                items->push_back({href, resource.etag, std::move(resource.calendarData)});
            }
        }
    }
    return true;
}

// True means that the server was heard, not that each item came: those left out are in m_missing
// and m_tooLarge. The hrefs must have the decoded form the listings return, since they are
// compared with the addresses in the replies as plain text.
bool CCalDavSession::fetch(const QUrl &collection, const QStringList &hrefs, std::vector<CRemoteItem> *items)
{
    items->clear();
    QSet<QString> answered;
    if (!fetchBatches(collection, hrefs, items, &answered))
        return false;
    QStringList unanswered;
    // An href given twice is asked for again, and reported missing, only once.
    QSet<QString> seen;
    for (const QString &href : hrefs) {
        if (!answered.contains(href) && !seen.contains(href)) {
            seen.insert(href);
            unanswered.append(href);
        }
    }
    if (unanswered.isEmpty())
        return true;
    // Asked once more: a server may leave out what it was busy with.
    if (!fetchBatches(collection, unanswered, items, &answered))
        return false;
    for (const QString &href : std::as_const(unanswered)) {
        // Left out of both answers. It is reported as missing and not as removed, as the server
        // never said that it is gone.
        if (!answered.contains(href))
            m_missing.append(href);
    }
    return true;
}

// Stores each item with its own PUT. A status such as 412, for an item that changed on the server
// meanwhile, is no failure of the call: it stands in that item's result and the others go on.
// False is for no answer, a refused login or a server error.
bool CCalDavSession::upload(const QUrl &collection, const std::vector<Upload> &uploads,
                            std::vector<UploadResult> *results)
{
    std::vector<CDavRequest> requests;
    requests.reserve(uploads.size());
    for (const Upload &item : uploads) {
        CDavRequest request{"PUT", resolve(collection, item.href), item.data, {{"Content-Type", calendarType}}};
        // Without an ETag the item is meant to be new, and the server must refuse if something is
        // already there. With one, only the version known by that ETag may be replaced. Without
        // these headers a PUT would overwrite another program's change.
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
        // The test of ok keeps the first failure in m_error. The loop still runs to its end, so
        // that the caller learns which items were stored.
        if (ok && (!reply.answered() || reply.status == 401 || reply.status >= 500))
            ok = failed(reply, u"store an item in %1"_s.arg(collection.path()));
        // Status 0 stands for no answer: whether the item was stored is then unknown.
        results->push_back({reply.answered() ? reply.status : 0, QString::fromUtf8(reply.etag), {}});
    }
    return ok;
}

// Asks about each collection itself, without its items. properties and gone have one entry for
// each address, in the same order. A deleted calendar is no failure: its gone is true and its
// properties stay empty.
bool CCalDavSession::properties(const std::vector<QUrl> &collections, std::vector<CCalendarCollection> *properties,
                                std::vector<bool> *gone)
{
    const QByteArray body = R"(<?xml version="1.0" encoding="utf-8"?><d:propfind )" + calendarNamespaces
        + "><d:prop><d:resourcetype/><d:displayname/><a:calendar-color/><c:supported-calendar-component-set/>"
          "</d:prop></d:propfind>";
    std::vector<CDavRequest> requests;
    for (const QUrl &collection : collections)
        requests.push_back(davRequest("PROPFIND", collection, body, "0"));
    const std::vector<CDavReply> replies = m_client.sendAll(requests);
    properties->assign(collections.size(), CCalendarCollection());
    // Gone until shown otherwise: a 404, a 410 or an answer that does not mention the collection
    // leaves it so.
    gone->assign(collections.size(), true);
    for (std::size_t i = 0; i < collections.size(); ++i) {
        const QUrl &collection = collections[i];
        const CDavReply &reply = replies[i];
        m_last = reply;
        if (reply.answered() && (reply.status == 404 || reply.status == 410))
            continue;
        CDavMultistatus answer;
        if (!readAnswer(reply, u"describe the calendar %1"_s.arg(collection.path()),
                        u"description of %1"_s.arg(collection.path()), &answer))
            return false;
        const QString self = normalHref(collection, collection.path());
        for (const CDavResource &resource : answer.resources) {
            if (normalHref(collection, resource.href) != self)
                continue;
            (*properties)[i] =
                CCalendarCollection{collection, resource.displayName, resource.color, resource.components};
            // Something else now stands at the address; a server that does
            // not say what it is is taken at its word.
            (*gone)[i] = resource.typeGiven && !resource.isCalendar;
        }
    }
    return true;
}

// Depth 1 brings the collection's properties and, in the same answer, shows whether anything is in
// it.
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
        // Any other entry counts as content, whatever its kind or status, so empty is true only
        // when the collection is listed alone or not at all.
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

// Replaces all items of a collection with one PUT, provided that its ETag is still etag. There are
// three outcomes: false for an error, true with taken false when the server declined, for example
// because the ETag no longer matches, and true with taken true. If the properties cannot be set
// afterwards, the result is false although taken is true: the items are already replaced.
bool CCalDavSession::replaceContent(const QUrl &collection, const QString &etag, const QByteArray &calendar,
                                    const CCalendarCollection &properties, bool *taken)
{
    *taken = false;
    // The server stores every item before it answers: the wait allowed
    // grows with the calendar, one timeout (and one deadline) for each half
    // megabyte.
    const int timeout = m_client.timeout();
    const int deadline = m_client.deadline();
    // A calendar of 100 KB gives one step and the usual wait; one of 1 MB (1048576 bytes) gives 1
    // + 2 = 3, three times the wait.
    const qint64 steps = 1 + calendar.size() / wholeContentStep;
    auto scaled = [steps](int milliseconds) {
        // Multiplied in 64 bits and capped, as a large calendar with a long timeout could overflow
        // an int and turn the wait negative.
        return int(qMin<qint64>(qint64(milliseconds) * steps, std::numeric_limits<int>::max()));
    };
    m_client.setTimeout(scaled(timeout));
    m_client.setDeadline(scaled(deadline));
    const CDavReply reply =
        m_client.send({"PUT", collection, calendar, {{"Content-Type", calendarType}, {"If-Match", etag.toUtf8()}}});
    // Put back before the reply is looked at, so that no return below leaves the longer waits to
    // later requests, the PROPPATCH included.
    m_client.setTimeout(timeout);
    m_client.setDeadline(deadline);
    m_last = reply;
    if (!reply.answered() || reply.status == 401 || reply.status >= 500)
        return failed(reply, u"store the items of %1"_s.arg(collection.path()));
    // A refusal below 500, other than 401, is an answer and not an error: taken stays false and
    // the server's content was not replaced.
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

// Makes one calendar of many. The calendar's own properties come from the first object only, each
// distinct time zone is kept once, and the components follow in the order given. The time zones go
// before the components that refer to them. Without objects the result is a calendar with no
// components.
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
            // Both line endings are accepted; the output has CRLF throughout, as iCalendar
            // requires.
            if (line.endsWith('\r'))
                line.chop(1);
            if (line.isEmpty())
                continue;
            const bool begins = line.startsWith("BEGIN:");
            const bool ends = line.startsWith("END:");
            if (begins)
                ++depth;
            // At depth 1 are the calendar's own properties. BEGIN:VCALENDAR raises the depth to 1,
            // BEGIN:VEVENT to 2 and an alarm within it to 3. The BEGIN and END of the calendar
            // itself match neither branch and are written once, at the end.
            if (depth == 1 && !begins && !ends) {
                // The first object's calendar name is left out, since name is added below and must
                // not stand there twice.
                if (first && !line.startsWith("X-WR-CALNAME"))
                    header += line + "\r\n";
            } else if (depth >= 2) {
                block += line + "\r\n";
            }
            // The depth drops at each END line, after that line went into the block. Back at 1 a
            // whole component is complete: END:VALARM goes from 3 to 2 and the event goes on,
            // END:VEVENT goes from 2 to 1 and closes it.
            if (ends && --depth == 1) {
                if (!block.startsWith("BEGIN:VTIMEZONE"))
                    components += block;
                else if (!zonesSeen.contains(block)) {
                    // Compared as whole text: the same zone repeated in each object is written
                    // once, while two that differ in any line are both kept.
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

// Deletes each item on its own, with the results in the order of removals, and fails as upload
// does. A refusal such as 412 stands in the item's result only.
bool CCalDavSession::remove(const QUrl &collection, const std::vector<Upload> &removals,
                            std::vector<UploadResult> *results)
{
    std::vector<CDavRequest> requests;
    requests.reserve(removals.size());
    for (const Upload &item : removals) {
        CDavRequest request{"DELETE", resolve(collection, item.href), {}, {}};
        // With an ETag the item is deleted only if it is still that version. Without one it is
        // deleted whatever it holds now.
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
