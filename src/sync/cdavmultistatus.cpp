/*
 * Reads a WebDAV multi-status answer into one CDavResource per response element, plus the sync
 * token. The readers nest as the XML does: parse calls readResponse, which calls readPropstat,
 * which calls readProp, all moving one shared stream reader forward. Each must leave the reader at
 * the end of the element it was given, or its caller would lose its place. Errors are not passed
 * up by the readers; the stream remembers them and parse checks once at the end.
 */
#include "cdavmultistatus.h"

#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace {

const QString davNs = u"DAV:"_s;
const QString caldavNs = u"urn:ietf:params:xml:ns:caldav"_s;
const QString appleNs = u"http://apple.com/ns/ical/"_s;

// Compares the namespace address rather than the prefix, which each server picks freely: D:href
// and d:href match alike when both prefixes stand for DAV:.
bool is(const QXmlStreamReader &xml, const QString &ns, const char16_t *name)
{
    return xml.namespaceUri() == ns && xml.name() == QStringView(name);
}

// The text of the first DAV:href inside the current element, which is left.
QString readHref(QXmlStreamReader &xml)
{
    QString href;
    // Returns false at the end of the enclosing element, so every child has to be consumed, by
    // reading its text or skipping it, before the next turn.
    while (xml.readNextStartElement()) {
        if (href.isEmpty() && is(xml, davNs, u"href"))
            href = xml.readElementText().trimmed();
        else
            xml.skipCurrentElement();
    }
    return href;
}

void readProp(QXmlStreamReader &xml, CDavResource &into)
{
    while (xml.readNextStartElement()) {
        if (is(xml, davNs, u"displayname")) {
            into.displayName = xml.readElementText();
        } else if (is(xml, appleNs, u"calendar-color")) {
            into.color = xml.readElementText().trimmed();
        } else if (is(xml, davNs, u"getetag")) {
            into.etag = xml.readElementText().trimmed();
        } else if (is(xml, caldavNs, u"calendar-data")) {
            into.calendarData = xml.readElementText().toUtf8();
        } else if (is(xml, davNs, u"current-user-principal")) {
            into.principal = readHref(xml);
        } else if (is(xml, caldavNs, u"calendar-home-set")) {
            into.calendarHome = readHref(xml);
        } else if (is(xml, davNs, u"resourcetype")) {
            // Tells a resource whose type was reported as something other than a calendar from one
            // whose type was not reported.
            into.typeGiven = true;
            while (xml.readNextStartElement()) {
                if (is(xml, caldavNs, u"calendar"))
                    into.isCalendar = true;
                // Needed after a match too, since the test only looks at the start tag.
                xml.skipCurrentElement();
            }
        } else if (is(xml, caldavNs, u"supported-calendar-component-set")) {
            while (xml.readNextStartElement()) {
                // Upper case, so that a server's "vtodo" compares equal to VTODO.
                if (is(xml, caldavNs, u"comp"))
                    into.components.append(xml.attributes().value(u"name"_s).toString().toUpper());
                xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
}

void readPropstat(QXmlStreamReader &xml, CDavResource &resource)
{
    // Collected apart from resource because the status that decides whether these values count may
    // follow the prop element.
    CDavResource found;
    int status = 0;
    while (xml.readNextStartElement()) {
        if (is(xml, davNs, u"prop"))
            readProp(xml, found);
        else if (is(xml, davNs, u"status"))
            status = davStatusCode(xml.readElementText());
        else
            xml.skipCurrentElement();
    }
    // A propstat without a readable status keeps 0 and is dropped as well.
    if (status < 200 || status >= 300)
        return;
    // A resource can have several propstats, for instance 200 with its ETag and 404 naming a
    // missing colour. Copying only non-empty values keeps a later one from wiping out what an
    // earlier one supplied.
    auto take = [](auto &to, const auto &from) {
        if (!from.isEmpty())
            to = from;
    };
    take(resource.displayName, found.displayName);
    take(resource.color, found.color);
    take(resource.etag, found.etag);
    take(resource.calendarData, found.calendarData);
    take(resource.principal, found.principal);
    take(resource.calendarHome, found.calendarHome);
    take(resource.components, found.components);
    resource.isCalendar = resource.isCalendar || found.isCalendar;
    resource.typeGiven = resource.typeGiven || found.typeGiven;
}

CDavResource readResponse(QXmlStreamReader &xml)
{
    CDavResource resource;
    while (xml.readNextStartElement()) {
        if (is(xml, davNs, u"href"))
            resource.href = xml.readElementText().trimmed();
        else if (is(xml, davNs, u"status"))
            resource.status = davStatusCode(xml.readElementText());
        else if (is(xml, davNs, u"propstat"))
            readPropstat(xml, resource);
        else
            xml.skipCurrentElement();
    }
    return resource;
}

} // namespace

// "HTTP/1.1 404 Not Found" gives 404; a line with fewer than two words, or whose second word is
// not a number, gives 0.
int davStatusCode(const QString &statusLine)
{
    const QStringList parts = statusLine.simplified().split(u' ');
    return parts.size() >= 2 ? parts.at(1).toInt() : 0;
}

bool CDavMultistatus::parse(const QByteArray &xmlText, QString *error)
{
    // Cleared first so that an object can be reused. After a failure further on, the resources
    // read up to that point remain, so callers must go by the return value.
    resources.clear();
    syncToken.clear();
    QXmlStreamReader xml(xmlText);
    // Entities declared by the document are not expanded.
    xml.setNamespaceProcessing(true);
    if (!xml.readNextStartElement() || !is(xml, davNs, u"multistatus")) {
        if (error)
            *error = xml.hasError() ? xml.errorString() : u"the answer is not a WebDAV multi-status"_s;
        return false;
    }
    while (xml.readNextStartElement()) {
        if (is(xml, davNs, u"response"))
            resources.push_back(readResponse(xml));
        else if (is(xml, davNs, u"sync-token"))
            syncToken = xml.readElementText().trimmed();
        else
            xml.skipCurrentElement();
    }
    // The loop above ends the same way at the closing tag and at broken or cut-off XML; only this
    // check tells them apart.
    if (xml.hasError()) {
        if (error)
            *error = u"%1 at line %2"_s.arg(xml.errorString()).arg(xml.lineNumber());
        return false;
    }
    return true;
}
