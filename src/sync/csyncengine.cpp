#include "csyncengine.h"

#include "ccaldavsession.h"
#include "cdavclient.h"

#include "store/cgendatabase.h"
#include "store/ctransaction.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Rounds of one sync: the second sends the copies a conflict made and the
// versions that won over the server's.
constexpr int maximumRounds = 3;

// From this many items on, the first upload into an empty collection goes
// as one request (see sendWhole).
constexpr std::size_t wholeUploadMinimum = 50;

const QString localLostNote =
    u"Conflict: changed here and on the server since the last sync; the server's version was newer and is kept. "
    "This copy holds the version of this data file."_s;
const QString remoteLostNote =
    u"Conflict: changed here and on the server since the last sync; the version of this data file was newer and "
    "is kept. This copy holds the server's version."_s;

// The items of a component, as the user calls them.
QString kindName(const QString &component)
{
    return component == u"VTODO"_s ? u"tasks"_s : u"events"_s;
}

QString nowText()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

// The name of an item on the server: its UID when that is a plain name.
QString itemHref(const QUrl &collection, const QString &uid)
{
    // A UID outside this pattern, such as "a/b" with its slash, is replaced by the 40 hex digits
    // of its SHA-1. The same UID thus gives the same address each time, and a retried upload goes
    // to the same place.
    static const QRegularExpression plain(u"^[A-Za-z0-9@._-]{1,120}$"_s);
    QString name = uid;
    if (!plain.match(uid).hasMatch())
        name = QString::fromLatin1(QCryptographicHash::hash(uid.toUtf8(), QCryptographicHash::Sha1).toHex());
    QString path = collection.path(QUrl::FullyDecoded);
    if (!path.endsWith(u'/'))
        path += u'/';
    return path + name + u".ics"_s;
}

// Everything a round decided to do, gathered before any of it is done.
struct Plan {
    struct Upload {
        CCalDavSession::Upload request;
        CLocalItem local;
        qint64 stateId = 0;
    };
    struct Apply {
        CRemoteItem remote;
        CLocalItem local; // id 0: a new row
        qint64 stateId = 0;
        bool copyLocalFirst = false;
        /// The item's UID and its parent's, from the server's version.
        QString uid;
        QString parentUid;
        /// The file's item keeps its own changes through the store: it is
        /// sent again in the next round.
        bool sendAfter = false;
    };
    struct LocalRemoval {
        CLocalItem local;
        qint64 stateId = 0;
    };
    std::vector<Upload> uploads;
    std::vector<CCalDavSession::Upload> removals;
    std::vector<qint64> removalStates;
    std::vector<Apply> applies;
    std::vector<LocalRemoval> localRemovals;
    std::vector<CSyncItemRow> stateWrites;
    /// The states of the items the server took: noted even when the sync
    /// fails afterwards.
    std::vector<CSyncItemRow> sentWrites;
    /// What the server took of each, in the order of sentWrites.
    std::vector<std::pair<CLocalItem, QByteArray>> sentObjects;
    std::vector<qint64> stateRemovals;
    // Asks run() for another round, because this one leaves something in the file that still has
    // to be sent.
    bool again = false;
};

// Puts every item received after the one it names as its parent, when that
// came too: a task finds its project, a sub-project the project above it.
void orderParentsFirst(std::vector<Plan::Apply> &applies)
{
    QHash<QString, QString> parentOf;
    for (const Plan::Apply &apply : applies)
        if (!apply.uid.isEmpty() && !apply.parentUid.isEmpty())
            parentOf.insert(apply.uid, apply.parentUid);
    if (parentOf.isEmpty())
        return;
    QHash<QString, int> depthOf;
    const auto depth = [&](const QString &uid) {
        int levels = 0;
        // A loop of links counts each item once.
        for (QString at = parentOf.value(uid); !at.isEmpty() && levels <= parentOf.size(); at = parentOf.value(at))
            ++levels;
        return levels;
    };
    for (const Plan::Apply &apply : applies)
        depthOf.insert(apply.uid, depth(apply.uid));
    std::stable_sort(applies.begin(), applies.end(), [&](const Plan::Apply &one, const Plan::Apply &other) {
        return depthOf.value(one.uid) < depthOf.value(other.uid);
    });
}

} // namespace

struct CSyncEngine::Work {
    CSyncCollectionRow *collection = nullptr;
    CSyncLocalItems *local = nullptr;
    Plan plan;
    QString newToken;
    bool reached = true;
    bool clean = true;
    QString storedToken;
    /// The calendar's name and colour when the server now gives others.
    QString newName;
    QString newColor;
    /// Items refused with 412 in this round: sent again in the next.
    int unsent = 0;
};

QString CSyncReport::summary() const
{
    if (!ok) {
        if (requests == 0 || authenticationFailed || !untrustedCertificate.isEmpty())
            return error;
        QString kept = received == 0 ? u" Nothing received from the server was stored."_s
                                     : u" Only the %1 items received before the failure were stored."_s.arg(received);
        if (sent > 0)
            kept += sent == 1 ? u" The 1 item the server took is noted as sent."_s
                              : u" The %1 items the server took are noted as sent."_s.arg(sent);
        return error + kept;
    }
    QStringList parts;
    parts.append(u"%1 sent"_s.arg(sent));
    parts.append(u"%1 received"_s.arg(received));
    if (removedHere)
        parts.append(u"%1 removed here"_s.arg(removedHere));
    if (removedThere)
        parts.append(u"%1 removed on the server"_s.arg(removedThere));
    // A count that is not 0, in the words for one or for several.
    auto add = [&parts](int count, const QString &one, const QString &several) {
        if (count)
            parts.append(count == 1 ? one : several.arg(count));
    };
    add(conflicts, u"1 conflict (both versions kept)"_s, u"%1 conflicts (both versions kept)"_s);
    add(unreadable, u"1 unreadable on the server (skipped)"_s, u"%1 unreadable on the server (skipped)"_s);
    add(missing, u"1 listed but not sent by the server (asked again next time)"_s,
        u"%1 listed but not sent by the server (asked again next time)"_s);
    add(uidClashes, u"1 item on the server with the UID of another (left there)"_s,
        u"%1 items on the server with the UID of another (left there)"_s);
    add(refused, u"1 address outside the calendar ignored"_s, u"%1 addresses outside the calendar ignored"_s);
    return u"Synced: "_s + parts.join(u", "_s) + u'.';
}

CSyncEngine::CSyncEngine(CGenDatabase &db, CDavClient &client, LocalItemsFactory localItems)
    : m_db(db)
    , m_client(client)
    , m_localItems(std::move(localItems))
{
}

CSyncEngine::~CSyncEngine() = default;

void CSyncEngine::progress(const QString &text)
{
    if (m_progress)
        m_progress(text);
}

CSyncReport CSyncEngine::run()
{
    CSyncReport report;
    const int requestsBefore = m_client.requestCount();
    CSyncState state(m_db);
    std::vector<CSyncCollectionRow> collections;
    if (!state.readCollections(&collections)) {
        report.error = u"Cannot read the sync settings of the data file: "_s + m_db.error()->message();
        return report;
    }
    if (collections.empty()) {
        report.error = u"No calendar is chosen for this data file: choose them in Tools > Sync accounts."_s;
        return report;
    }
    std::vector<std::unique_ptr<CSyncLocalItems>> locals;
    for (const CSyncCollectionRow &collection : collections)
        locals.push_back(m_localItems(m_db, collection.component));
    std::vector<CCalendarCollection> described;
    if (!checkCollections(collections, &described, report)) {
        report.requests = m_client.requestCount() - requestsBefore;
        return report;
    }

    bool again = true;
    for (int round = 0; round < maximumRounds && again; ++round) {
        // Each round lists again what an earlier one may have seen: each
        // of these counts the items of one round.
        const CSyncReport before = report;
        report.refused = report.missing = report.uidClashes = 0;
        std::vector<Work> works;
        bool reached = true;
        for (std::size_t i = 0; i < collections.size() && reached; ++i) {
            if (!locals[i])
                continue;
            Work work;
            work.collection = &collections[i];
            work.local = locals[i].get();
            // A calendar renamed on the server takes its new name here.
            if (!described[i].displayName.isEmpty() && described[i].displayName != collections[i].displayName) {
                work.newName = described[i].displayName;
                work.newColor = described[i].color.isEmpty() ? collections[i].color : described[i].color;
            }
            works.push_back(std::move(work));
            reached = exchange(works.back(), report);
        }
        report.refused = qMax(report.refused, before.refused);
        report.missing = qMax(report.missing, before.missing);
        report.uidClashes = qMax(report.uidClashes, before.uidClashes);
        // A round that failed takes in nothing of what it received: only
        // what it did on the server is noted, so that the next sync does
        // not do it twice.
        const bool failed = !reached || !report.error.isEmpty();
        if (!store(works, report, failed) || failed) {
            report.requests = m_client.requestCount() - requestsBefore;
            return report;
        }
        again = false;
        report.unsent = 0;
        for (const Work &work : works) {
            again = again || work.plan.again;
            report.unsent += work.unsent;
        }
    }
    if (report.unsent > 0) {
        report.error = u"%1 of this file's items could not be sent: the server refused them each time as changed "
                       "meanwhile (HTTP 412). They are sent again at the next sync."_s.arg(report.unsent);
    }
    report.ok = report.error.isEmpty();
    report.requests = m_client.requestCount() - requestsBefore;
    return report;
}

bool CSyncEngine::exchange(Work &work, CSyncReport &report)
{
    CSyncCollectionRow &collection = *work.collection;
    CSyncLocalItems &local = *work.local;
    Plan &plan = work.plan;
    CCalDavSession session(m_client);
    const QUrl url(collection.url);
    const QString name = collection.displayName.isEmpty() ? url.path() : collection.displayName;
    auto fail = [&](const QString &message) {
        report.error = message;
        report.authenticationFailed = session.authenticationFailed();
        report.untrustedCertificate = session.lastReply().untrustedCertificate;
        report.untrustedFingerprint = session.lastReply().untrustedFingerprint;
        work.reached = false;
        return false;
    };
    auto dbFail = [&](const QString &what) {
        report.error = u"Cannot %1 in the data file: %2"_s.arg(what, m_db.error()->message());
        work.reached = false;
        return false;
    };

    // What the file knew at the last sync.
    CSyncState state(m_db);
    std::vector<CSyncItemRow> states;
    if (!state.readItems(collection.id, &states))
        return dbFail(u"read the sync state"_s);
    QHash<QString, int> stateByHref;
    QHash<QString, int> stateByKey;
    QHash<QString, int> stateByUid;
    for (int i = 0; i < int(states.size()); ++i) {
        stateByHref.insert(states[i].href, i);
        stateByKey.insert(states[i].localTable + u':' + QString::number(states[i].localId), i);
        if (!states[i].uid.isEmpty())
            stateByUid.insert(states[i].uid, i);
    }

    // What changed on the server.
    progress(u"Sync: asking %1 for changes..."_s.arg(name));
    CCollectionChanges changes;
    if (!listChanges(session, collection, states, &changes))
        return fail(session.error());
    work.clean = changes.complete;
    QStringList toFetch;
    for (const CRemoteItem &item : changes.changed) {
        const int known = stateByHref.value(item.href, -1);
        // An item listed without an ETag may have changed: fetched each time.
        if (known < 0 || item.etag.isEmpty() || states[known].etag != item.etag)
            toFetch.append(item.href);
    }
    std::vector<CRemoteItem> fetched;
    if (!toFetch.isEmpty()) {
        progress(u"Sync: receiving %1 items of %2..."_s.arg(toFetch.size()).arg(name));
        if (!session.fetch(url, toFetch, &fetched))
            return fail(session.error());
    }
    report.missing += int(session.missingHrefs().size());
    if (!session.missingHrefs().isEmpty())
        work.clean = false;

    // What the file holds now.
    std::vector<CLocalItem> locals;
    if (!local.list(&locals))
        return dbFail(u"read the items"_s);
    QHash<QString, int> localByKey;
    QHash<QString, int> localByUid;
    for (int i = 0; i < int(locals.size()); ++i) {
        localByKey.insert(locals[i].key(), i);
        if (!locals[i].uid.isEmpty())
            localByUid.insert(locals[i].uid, i);
    }

    work.newToken = changes.newToken;
    std::vector<bool> stateDone(states.size(), false);
    std::vector<bool> localDone(locals.size(), false);
    const QString now = nowText();
    auto stateRow = [&](const QString &href, const QString &etag, const CLocalItem &item, qint64 id) {
        return CSyncItemRow{id, collection.id, href, etag, item.uid, item.table, item.id, item.fingerprint, QString()};
    };
    // Rendered once every item to send has its UID.
    auto upload = [&](const CLocalItem &item, const QString &href, const QString &etag, qint64 stateId) {
        plan.uploads.push_back({{href, etag, {}}, item, stateId});
    };
    std::vector<CLocalItem> newIdentities;

    // Items are told apart by their addresses: a UID may repeat on the
    // server. A UID leads to the file's item only where the address the
    // file knew for it is gone, or where the file knows none (a sync cut
    // short after sending).
    const QSet<QString> removedThere(changes.removed.cbegin(), changes.removed.cend());
    QSet<QString> uidsTaken;
    // An item of the server kept out of the file, remembered with its
    // version so that it is neither fetched again until it changes nor
    // ever removed from the server.
    auto remember = [&](const CRemoteItem &remote, qint64 stateId) {
        plan.stateWrites.push_back(
            {stateId, collection.id, remote.href, remote.etag, QString(), QString(), 0, QString(), QString()});
    };
    // A server item that cannot be taken in now: one the file holds keeps
    // its row, which this sync leaves alone, and the server's new version
    // is noted; another is remembered.
    auto keepOut = [&](const CRemoteItem &remote, int si) {
        ++report.unreadable;
        const int li =
            si >= 0 ? localByKey.value(states[si].localTable + u':' + QString::number(states[si].localId), -1) : -1;
        if (li < 0) {
            remember(remote, si >= 0 ? states[si].id : 0);
            return;
        }
        localDone[li] = true;
        CSyncItemRow row = states[si];
        row.etag = remote.etag;
        plan.stateWrites.push_back(row);
    };

    if (!session.tooLargeHrefs().isEmpty()) {
        const QSet<QString> tooLarge(session.tooLargeHrefs().cbegin(), session.tooLargeHrefs().cend());
        for (const CRemoteItem &item : changes.changed) {
            if (!tooLarge.contains(item.href))
                continue;
            const int si = stateByHref.value(item.href, -1);
            if (si >= 0)
                stateDone[si] = true;
            keepOut(item, si);
        }
    }

    // Server changes, one by one against the file.
    for (CRemoteItem &remote : fetched) {
        const CParsedRemote parsed = local.parse(remote.data);
        auto apply = [&](CRemoteItem item, const CLocalItem &into, qint64 stateId, bool copyLocalFirst) {
            plan.applies.push_back({std::move(item), into, stateId, copyLocalFirst, parsed.uid, parsed.parentUid});
        };
        int si = stateByHref.value(remote.href, -1);
        if (si >= 0)
            stateDone[si] = true;
        qint64 rememberedId = 0;
        if (si >= 0 && states[si].localTable.isEmpty()) {
            rememberedId = states[si].id;
            si = -1;
        }
        if (!parsed.valid) {
            if (si >= 0)
                keepOut(remote, si);
            else {
                ++report.unreadable;
                remember(remote, rememberedId);
            }
            continue;
        }
        if (si < 0) {
            si = stateByUid.value(parsed.uid, -1);
            if (si >= 0 && (stateDone[si] || !removedThere.contains(states[si].href)))
                si = -1;
        }
        int li =
            si >= 0 ? localByKey.value(states[si].localTable + u':' + QString::number(states[si].localId), -1) : -1;
        if (li < 0 && si < 0) {
            li = localByUid.value(parsed.uid, -1);
            const int owner = li >= 0 ? stateByKey.value(locals[li].key(), -1) : -1;
            const bool ownedElsewhere =
                owner >= 0 && states[owner].href != remote.href && !removedThere.contains(states[owner].href);
            if (ownedElsewhere || (li < 0 && uidsTaken.contains(parsed.uid)) || (li >= 0 && localDone[li])) {
                ++report.uidClashes;
                remember(remote, rememberedId);
                continue;
            }
            // An item made on both sides alike before either was synced
            // (a project of the same name and place): the file's takes
            // the server's UID and version.
            const int alike = li < 0 && !uidsTaken.contains(parsed.uid) ? localByKey.value(parsed.localKey, -1) : -1;
            if (alike >= 0 && !localDone[alike] && locals[alike].uid.isEmpty()
                && !stateByKey.contains(locals[alike].key())) {
                uidsTaken.insert(parsed.uid);
                localDone[alike] = true;
                locals[alike].uid = parsed.uid;
                newIdentities.push_back(locals[alike]);
                apply(std::move(remote), locals[alike], rememberedId, false);
                continue;
            }
        }
        if (li >= 0 && localDone[li]) {
            ++report.uidClashes;
            remember(remote, si >= 0 ? states[si].id : rememberedId);
            continue;
        }
        uidsTaken.insert(parsed.uid);
        if (si >= 0)
            stateDone[si] = true;
        if (li >= 0)
            localDone[li] = true;
        const qint64 stateId = si >= 0 ? states[si].id : rememberedId;

        if (li >= 0) {
            const CLocalItem &item = locals[li];
            const bool localChanged = si < 0 || item.fingerprint != states[si].fingerprint;
            if (!localChanged) {
                apply(std::move(remote), item, stateId, false);
            } else if (parsed.fingerprint == local.contentFingerprint(item)) {
                // Both hold the same (a sync cut short after sending).
                plan.stateWrites.push_back(stateRow(remote.href, remote.etag, item, stateId));
            } else if (local.mergesOwnChanges(item, si >= 0 ? states[si].fingerprint : QString(), remote.data)) {
                // Both changed, in parts the file's side merges: the merge
                // goes to the server in the next round.
                apply(std::move(remote), item, stateId, false);
                plan.applies.back().sendAfter = true;
                plan.again = true;
            } else {
                ++report.conflicts;
                const QString seen = si >= 0 && !states[si].localSeen.isEmpty() ? states[si].localSeen : now;
                const QDateTime localTime = QDateTime::fromString(seen, Qt::ISODate);
                if (parsed.lastModified.isValid() && parsed.lastModified > localTime) {
                    apply(std::move(remote), item, stateId, true);
                } else {
                    // This file's version wins: the server's is first kept
                    // here as a copy; the next round sends both.
                    CSyncItemRow row = stateRow(remote.href, remote.etag, item, stateId);
                    row.fingerprint.clear(); // still to send
                    row.localSeen = seen;
                    plan.stateWrites.push_back(row);
                    apply({QString(), QString(), std::move(remote.data)}, CLocalItem(), -1, false);
                    plan.again = true;
                }
            }
            continue;
        }
        CLocalItem logged;
        if (si >= 0 && local.movedToLog(states[si], &logged)) {
            if (states[si].localTable == logged.table) {
                // The log keeps its history: the server's later version is
                // only noted.
                CSyncItemRow row = states[si];
                row.etag = remote.etag;
                plan.stateWrites.push_back(row);
            } else {
                // Finished here: the log's version goes to the server.
                newIdentities.push_back(logged);
                upload(logged, remote.href, remote.etag, stateId);
            }
            continue;
        }
        // New on the server, or changed there after it was removed here:
        // the change wins.
        apply(std::move(remote), CLocalItem(), stateId, false);
    }
    orderParentsFirst(plan.applies);

    // Items removed on the server.
    for (const QString &href : std::as_const(changes.removed)) {
        const int si = stateByHref.value(href, -1);
        if (si < 0 || stateDone[si])
            continue;
        stateDone[si] = true;
        const CSyncItemRow &row = states[si];
        const int li = localByKey.value(row.localTable + u':' + QString::number(row.localId), -1);
        if (li < 0 || localDone[li]) {
            plan.stateRemovals.push_back(row.id);
            continue;
        }
        localDone[li] = true;
        if (locals[li].fingerprint == row.fingerprint)
            plan.localRemovals.push_back({locals[li], row.id});
        else
            upload(locals[li], href, QString(), row.id); // changed here: the change wins
    }

    // Items changed or added here; new ones are named after their UIDs,
    // given below.
    for (int li = 0; li < int(locals.size()); ++li) {
        if (!localDone[li] && locals[li].uid.isEmpty()) {
            locals[li].uid = QUuid::createUuid().toString(QUuid::WithoutBraces) + u"@plenvo"_s;
            newIdentities.push_back(locals[li]);
        }
    }
    for (int li = 0; li < int(locals.size()); ++li) {
        if (localDone[li])
            continue;
        const CLocalItem &item = locals[li];
        int si = stateByKey.value(item.key(), -1);
        // A recurring item received before the file held it as one item
        // of its own is the state its UID names.
        if (si < 0 && local.mergesOwnChanges(item, QString(), QByteArray())) {
            const int named = stateByUid.value(item.uid, -1);
            if (named >= 0 && states[named].localTable.isEmpty())
                si = named;
        }
        if (si < 0 || stateDone[si]) {
            upload(item, itemHref(url, item.uid), QString(), 0);
            continue;
        }
        stateDone[si] = true;
        if (item.fingerprint != states[si].fingerprint)
            upload(item, states[si].href, states[si].etag, states[si].id);
    }

    // Items gone from the file: removed here, or copied to the log.
    for (int si = 0; si < int(states.size()); ++si) {
        if (stateDone[si])
            continue;
        const CSyncItemRow &row = states[si];
        // An unreadable server item, or one kept as occurrences.
        if (row.localTable.isEmpty())
            continue;
        // Still in the file, under another address of the server: this
        // address holds a second item of the same UID, which is kept.
        if (localByKey.contains(row.localTable + u':' + QString::number(row.localId))) {
            ++report.uidClashes;
            remember({row.href, row.etag, {}}, row.id);
            continue;
        }
        CLocalItem logged;
        if (local.movedToLog(row, &logged)) {
            if (logged.table != row.localTable) {
                newIdentities.push_back(logged);
                upload(logged, row.href, row.etag, row.id);
            }
            continue;
        }
        plan.removals.push_back({row.href, row.etag, {}});
        plan.removalStates.push_back(row.id);
    }

    // Items to send get their UIDs for good first, so that a sync cut
    // short sends the same item again rather than a second one.
    if (!newIdentities.empty()) {
        const bool given = runInTransaction(m_db, [&] {
            local.discardCaches();
            for (const CLocalItem &item : newIdentities) {
                if (!local.assignUid(item))
                    return false;
            }
            return true;
        });
        local.discardCaches();
        if (!given)
            return dbFail(u"give the new items their UIDs"_s);
    }
    for (Plan::Upload &item : plan.uploads)
        item.request.data = local.render(item.local);

    // Send.
    std::vector<CCalDavSession::UploadResult> results;
    if (!plan.uploads.empty()) {
        progress(u"Sync: sending %1 items to %2..."_s.arg(plan.uploads.size()).arg(name));
        std::vector<CCalDavSession::Upload> requests;
        requests.reserve(plan.uploads.size());
        for (const Plan::Upload &item : plan.uploads)
            requests.push_back(item.request);
        bool whole = false;
        if (changes.whole && changes.changed.empty() && requests.size() >= wholeUploadMinimum)
            work.reached = sendWhole(work, session, requests, &results, &whole);
        if (work.reached && !whole)
            work.reached = session.upload(url, requests, &results);
        for (std::size_t i = 0; i < plan.uploads.size(); ++i) {
            const Plan::Upload &item = plan.uploads[i];
            if (!results[i].ok()) {
                work.clean = false;
                if (!work.reached)
                    continue;
                if (results[i].conflict()) {
                    // The server's item changed meanwhile: the next round
                    // receives it, keeps both versions where both changed,
                    // and sends again.
                    ++work.unsent;
                    plan.again = true;
                } else if (results[i].status == 403 && collection.component == u"VTODO"_s) {
                    report.error = u"The server refused to store a task in \"%1\" (HTTP 403): the calendar may not "
                                   "take tasks; choose another calendar for them."_s.arg(name);
                } else {
                    report.error =
                        u"The server refused to store an item in %1 (HTTP %2)."_s.arg(name).arg(results[i].status);
                }
                continue;
            }
            ++report.sent;
            const QString href = results[i].href.isEmpty() ? item.request.href : results[i].href;
            plan.sentWrites.push_back(stateRow(href, results[i].etag, item.local, item.stateId));
            plan.sentObjects.emplace_back(item.local, item.request.data);
        }
    }
    if (work.reached && !plan.removals.empty()) {
        progress(u"Sync: removing %1 items from %2..."_s.arg(plan.removals.size()).arg(name));
        work.reached = session.remove(url, plan.removals, &results);
        for (std::size_t i = 0; i < plan.removals.size(); ++i) {
            if (!results[i].ok()) {
                work.clean = false;
                continue;
            }
            ++report.removedThere;
            plan.stateRemovals.push_back(plan.removalStates[i]);
        }
    }
    if (!work.reached)
        return fail(session.error());
    report.refused += int(session.refusedHrefs().size());
    return true;
}

bool CSyncEngine::checkCollections(const std::vector<CSyncCollectionRow> &collections,
                                   std::vector<CCalendarCollection> *described, CSyncReport &report)
{
    CCalDavSession session(m_client);
    std::vector<QUrl> urls;
    for (const CSyncCollectionRow &collection : collections)
        urls.emplace_back(collection.url);
    std::vector<bool> gone;
    if (!session.properties(urls, described, &gone)) {
        report.error = session.error();
        report.authenticationFailed = session.authenticationFailed();
        report.untrustedCertificate = session.lastReply().untrustedCertificate;
        report.untrustedFingerprint = session.lastReply().untrustedFingerprint;
        return false;
    }
    for (std::size_t i = 0; i < collections.size(); ++i) {
        const CSyncCollectionRow &collection = collections[i];
        const QString name = collection.displayName.isEmpty() ? urls[i].path() : collection.displayName;
        const QString kind = kindName(collection.component);
        if (gone[i]) {
            report.error = u"The calendar \"%1\" for the %2 is no longer on the server %3. The %2 stay in this data "
                           "file; choose or create another calendar for them."_s.arg(name, kind, urls[i].host());
        } else if (!(*described)[i].accepts(collection.component)) {
            report.error = u"The calendar \"%1\" on the server %2 does not take %3. The %3 stay in this data file; "
                           "choose or create another calendar for them."_s.arg(name, urls[i].host(), kind);
        } else {
            continue;
        }
        report.calendarGone = true;
        return false;
    }
    return true;
}

bool CSyncEngine::listChanges(CCalDavSession &session, const CSyncCollectionRow &collection,
                              const std::vector<CSyncItemRow> &states, CCollectionChanges *changes)
{
    const QUrl url(collection.url);
    bool full = collection.syncToken.isEmpty();
    bool supported = true;
    if (!full) {
        if (!session.syncCollection(url, collection.syncToken, changes, &supported))
            return false;
        full = !supported || !changes->tokenValid;
    }
    if (!full)
        return true;
    if (supported && !session.syncCollection(url, QString(), changes, &supported))
        return false;
    if (!supported && !session.listETags(url, collection.component, changes))
        return false;
    changes->whole = true;
    // A whole listing names everything there: what it leaves out is gone.
    // A listing cut short proves nothing of what it left out.
    changes->removed.clear();
    if (!changes->complete)
        return true;
    QSet<QString> listed;
    for (const CRemoteItem &item : changes->changed)
        listed.insert(item.href);
    for (const CSyncItemRow &row : states) {
        if (!listed.contains(row.href))
            changes->removed.append(row.href);
    }
    return true;
}

// Tries to fill an empty collection with one request. Returning true with *taken false means that
// this way does not fit and the caller should send single items; false means that a request
// failed. The uploads must be in the order of work.plan.uploads, since the results are matched by
// index.
bool CSyncEngine::sendWhole(Work &work, CCalDavSession &session, const std::vector<CCalDavSession::Upload> &uploads,
                            std::vector<CCalDavSession::UploadResult> *results, bool *taken)
{
    *taken = false;
    // Each result starts as not stored and changes only when its item is found on the server
    // afterwards.
    results->assign(uploads.size(), CCalDavSession::UploadResult());
    const QUrl url(work.collection->url);
    QHash<QString, std::size_t> uploadByUid;
    for (std::size_t i = 0; i < uploads.size(); ++i) {
        // An upload with an ETag is meant to replace an item the server has, which does not fit an
        // empty collection.
        if (!uploads[i].etag.isEmpty())
            return true;
        uploadByUid.insert(work.plan.uploads[i].local.uid, i);
    }
    // The server would take two components of one UID as one item.
    if (uploadByUid.size() != qsizetype(uploads.size()))
        return true;
    CCalendarCollection properties;
    QString etag;
    bool empty = false;
    if (!session.describe(url, &properties, &etag, &empty))
        return false;
    // The collection is checked again, as another client may have filled it since the listing. Its
    // ETag is needed to name the version being replaced.
    if (!empty || etag.isEmpty())
        return true;
    std::vector<QByteArray> objects;
    objects.reserve(uploads.size());
    for (const CCalDavSession::Upload &upload : uploads)
        objects.push_back(upload.data);
    const QString name = properties.displayName.isEmpty() ? work.collection->displayName : properties.displayName;
    if (!session.replaceContent(url, etag, CCalDavSession::joinCalendars(objects, name), properties, taken))
        return false;
    if (!*taken)
        return true;

    // The server named the items itself: their addresses and ETags are
    // read back and told apart by their UIDs.
    CCollectionChanges listed;
    bool supported = true;
    if (!session.syncCollection(url, QString(), &listed, &supported))
        return false;
    if (!supported && !session.listETags(url, work.collection->component, &listed.changed))
        return false;
    QStringList hrefs;
    for (const CRemoteItem &item : listed.changed)
        hrefs.append(item.href);
    std::vector<CRemoteItem> items;
    if (!session.fetch(url, hrefs, &items))
        return false;
    // If fewer items came back than were listed, something on the server is still unaccounted for.
    bool allOurs = items.size() == listed.changed.size();
    for (const CRemoteItem &item : items) {
        const auto found = uploadByUid.constFind(work.local->parse(item.data).uid);
        // An item with a foreign UID, or a second one for an upload already matched, is not ours
        // and must not overwrite a result.
        if (found == uploadByUid.cend() || (*results)[*found].ok()) {
            allOurs = false;
            continue;
        }
        (*results)[*found] = {201, item.etag, item.href};
    }
    // Items another client stored meanwhile come with the next full listing.
    work.newToken = allOurs && supported ? listed.newToken : QString();
    return true;
}

bool CSyncEngine::store(std::vector<Work> &works, CSyncReport &report, bool onlyWhatWasSent)
{
    if (works.empty())
        return true;
    progress(u"Sync: storing the changes..."_s);
    CSyncState state(m_db);
    int received = 0;
    int removedHere = 0;
    const QString now = nowText();
    const bool stored = runInTransaction(m_db, [&] {
        received = 0;
        removedHere = 0;
        for (Work &work : works) {
            CSyncLocalItems &local = *work.local;
            local.discardCaches();
            Plan &plan = work.plan;
            for (CSyncItemRow row : plan.sentWrites) {
                if (!state.writeItem(&row))
                    return false;
            }
            for (const auto &[item, data] : plan.sentObjects) {
                if (!local.sent(item, data))
                    return false;
            }
            for (const qint64 id : plan.stateRemovals) {
                if (id != 0 && !state.removeItem(id))
                    return false;
            }
            if (onlyWhatWasSent)
                continue;
            bool skipped = false;
            for (const Plan::Apply &apply : plan.applies) {
                CLocalItem item = apply.local;
                if (item.id != 0) {
                    QString current;
                    // Changed while the sync ran: the next sync looks at it again.
                    if (!local.fingerprint(item, &current) || current != item.fingerprint) {
                        skipped = true;
                        continue;
                    }
                    CLocalItem copy;
                    if (apply.copyLocalFirst && !local.copyWithNote(item, localLostNote, &copy))
                        return false;
                    plan.again = plan.again || apply.copyLocalFirst;
                }
                if (apply.stateId < 0) {
                    CLocalItem copy;
                    if (!local.storeCopyWithNote(apply.remote.data, remoteLostNote, &copy))
                        return false;
                    continue;
                }
                if (!local.store(apply.remote.data, &item))
                    return false;
                if (apply.sendAfter)
                    item.fingerprint.clear();
                CSyncItemRow row{apply.stateId, work.collection->id, apply.remote.href, apply.remote.etag,
                                 item.uid,      item.table,          item.id,           item.fingerprint,
                                 QString()};
                if (!state.writeItem(&row))
                    return false;
                ++received;
            }
            std::stable_sort(plan.localRemovals.begin(), plan.localRemovals.end(),
                             [&](const Plan::LocalRemoval &one, const Plan::LocalRemoval &other) {
                                 return local.removalRank(one.local) < local.removalRank(other.local);
                             });
            for (const Plan::LocalRemoval &removal : plan.localRemovals) {
                QString current;
                if (local.fingerprint(removal.local, &current) && current != removal.local.fingerprint) {
                    skipped = true;
                    continue;
                }
                if (local.holdsOthers(removal.local)) {
                    // Forgotten on the server only: the next round sends it again.
                    if (!state.removeItem(removal.stateId))
                        return false;
                    plan.again = true;
                    continue;
                }
                if (!local.remove(removal.local) || !state.removeItem(removal.stateId))
                    return false;
                ++removedHere;
            }
            for (CSyncItemRow row : plan.stateWrites) {
                if (!state.writeItem(&row))
                    return false;
            }
            if (!work.newName.isEmpty()) {
                CSyncCollectionRow renamed = *work.collection;
                renamed.displayName = work.newName;
                renamed.color = work.newColor;
                if (!state.setCollection(renamed))
                    return false;
            }
            // The token moves on only when every change it covers was taken in.
            const bool complete = work.reached && work.clean && !skipped;
            work.storedToken = complete ? work.newToken : work.collection->syncToken;
            if (!state.writeToken(work.collection->id, work.storedToken,
                                  work.reached ? now : work.collection->lastSync))
                return false;
        }
        return true;
    });
    if (!stored) {
        report.error = u"Cannot store the changes in the data file: "_s + m_db.error()->message();
        return false;
    }
    if (onlyWhatWasSent)
        return true;
    for (Work &work : works) {
        work.collection->syncToken = work.storedToken;
        if (work.reached)
            work.collection->lastSync = now;
        if (!work.newName.isEmpty()) {
            work.collection->displayName = work.newName;
            work.collection->color = work.newColor;
        }
    }
    report.received += received;
    report.removedHere += removedHere;
    return true;
}
