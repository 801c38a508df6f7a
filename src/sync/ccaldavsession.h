#pragma once

#include "cdavclient.h"
#include "cdavmultistatus.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <vector>

/// A calendar collection found on the server.
struct CCalendarCollection {
    QUrl url;
    QString displayName;
    QString color;
    /// VTODO, VEVENT or both; empty when the server accepts every kind.
    QStringList components;

    bool accepts(const QString &component) const { return components.isEmpty() || components.contains(component); }
};

/// An item's address and version on the server.
struct CRemoteItem {
    QString href;
    QString etag;
    QByteArray data;
};

/// What changed in a collection since a sync token.
struct CCollectionChanges {
    /// False when the server lost or refused the token: the caller lists
    /// the whole collection again.
    bool tokenValid = true;
    QString newToken;
    std::vector<CRemoteItem> changed;
    QStringList removed;
    /// False when the server cut a full listing short without a way to
    /// ask for the rest: what it left out is not known to be gone.
    bool complete = true;
    /// Every item was listed, not only the changes since a token.
    bool whole = false;
};

/// The calendar requests of a sync, one method each, on CDavClient. Each
/// returns false and leaves a message for the user in error() on failure.
class CCalDavSession
{
public:
    explicit CCalDavSession(CDavClient &client);

    const QString &error() const { return m_error; }
    /// The last failure was the server refusing the user name or password.
    bool authenticationFailed() const { return m_authFailed; }
    /// The certificate the last failure did not trust, if any.
    const CDavReply &lastReply() const { return m_last; }
    /// Addresses the server listed that are not items of the collection
    /// asked about (another collection, another server): left alone.
    const QStringList &refusedHrefs() const { return m_refused; }
    /// Items asked for by fetch that the server neither sent nor said were gone.
    const QStringList &missingHrefs() const { return m_missing; }
    /// Items too large to receive, skipped by fetch.
    const QStringList &tooLargeHrefs() const { return m_tooLarge; }

    /// current-user-principal, then calendar-home-set, then the calendars
    /// in the home, from the account's address.
    bool discover(std::vector<CCalendarCollection> *collections, QUrl *home);
    /// Creates a calendar for one component kind (VTODO or VEVENT) in home,
    /// with a colour (#rrggbb) when one is given.
    bool makeCalendar(const QUrl &home, const QString &displayName, const QString &component, CCalendarCollection *made,
                      const QString &color = QString());
    /// The changes since token (all items when token is empty), by
    /// sync-collection, asking again as long as the server cuts its answer
    /// short. When the server does not support it, supported is set false
    /// and nothing else happens.
    bool syncCollection(const QUrl &collection, const QString &token, CCollectionChanges *changes, bool *supported);
    /// Every item of one component in the collection with its ETag
    /// (calendar-query), for servers without sync-collection.
    bool listETags(const QUrl &collection, const QString &component, std::vector<CRemoteItem> *items);
    /// The same, with whether the listing is complete.
    bool listETags(const QUrl &collection, const QString &component, CCollectionChanges *changes);
    /// The data and ETags of the items at hrefs (calendar-multiget), in
    /// batches; an item gone meanwhile is left out, one the server does not
    /// answer for is asked once more, then named in missingHrefs(), and one
    /// too large to receive is named in tooLargeHrefs().
    bool fetch(const QUrl &collection, const QStringList &hrefs, std::vector<CRemoteItem> *items);

    /// PUT of one item: with If-Match on etag, or If-None-Match: * when
    /// etag is empty (a new item).
    struct Upload {
        QString href;
        QString etag;
        QByteArray data;
    };
    struct UploadResult {
        int status = 0;
        /// The item's new ETag; empty when the server gave none.
        QString etag;
        /// The address the server gave the item, when it is not the one
        /// asked for.
        QString href;
        /// The precondition failed: the server's item is not the one expected.
        bool conflict() const { return status == 412; }
        bool ok() const { return status >= 200 && status < 300; }
    };
    /// Sends every upload, a few at a time. False only when the server
    /// could not be reached or refused the login; each result says how its
    /// upload went.
    bool upload(const QUrl &collection, const std::vector<Upload> &uploads, std::vector<UploadResult> *results);
    /// DELETE with If-Match; gone already counts as done.
    bool remove(const QUrl &collection, const std::vector<Upload> &removals, std::vector<UploadResult> *results);

    /// The name, colour and components of the calendar at each of
    /// collections, asked for at once; gone when nothing is there, or
    /// something that is not a calendar.
    bool properties(const std::vector<QUrl> &collections, std::vector<CCalendarCollection> *properties,
                    std::vector<bool> *gone);
    /// The collection's own properties and ETag (etag empty when the server
    /// gives none), and whether it holds no item at all.
    bool describe(const QUrl &collection, CCalendarCollection *properties, QString *etag, bool *empty);
    /// Replaces the whole content of the collection with calendar, one
    /// VCALENDAR holding many components, in one PUT to the collection's own
    /// address guarded by If-Match on its etag, then sets its name, colour and
    /// components again, which such a PUT resets. Radicale takes this form;
    /// *taken is false when the server refused it, which changed nothing.
    bool replaceContent(const QUrl &collection, const QString &etag, const QByteArray &calendar,
                        const CCalendarCollection &properties, bool *taken);
    /// One VCALENDAR named name holding the components of every object (each
    /// a VCALENDAR), with each time zone once.
    static QByteArray joinCalendars(const std::vector<QByteArray> &objects, const QString &name);

    /// "N calendars found on host", for the user.
    static QString foundText(int count, const QString &host);

    /// The absolute address of href on the server of base.
    static QUrl resolve(const QUrl &base, const QString &href);
    /// href reduced to its decoded path, so that two spellings compare equal.
    static QString normalHref(const QUrl &base, const QString &href);
    /// The decoded path of href when it names an item right inside
    /// collection, on the collection's own server; empty otherwise.
    static QString memberHref(const QUrl &collection, const QString &href);

private:
    bool multistatus(const CDavRequest &request, CDavMultistatus *answer, int expected = 207);
    bool failed(const CDavReply &reply, const QString &what);
    /// The multi-status of reply; false after failed(reply, what) when it
    /// is none, or with content named in the message when it cannot be read.
    bool readAnswer(const CDavReply &reply, const QString &what, const QString &content, CDavMultistatus *answer);
    /// The items of a listing, each once, inside the collection; the
    /// others are noted in m_refused.
    void takeListed(const QUrl &collection, const CDavMultistatus &answer, CCollectionChanges *changes);
    bool fetchBatches(const QUrl &collection, const QStringList &hrefs, std::vector<CRemoteItem> *items,
                      QSet<QString> *answered);

    CDavClient &m_client;
    QString m_error;
    bool m_authFailed = false;
    CDavReply m_last;
    QStringList m_refused;
    QStringList m_missing;
    QStringList m_tooLarge;
};
