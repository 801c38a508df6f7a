#pragma once

#include "ccaldavsession.h"
#include "csynclocalitems.h"
#include "csyncstate.h"

#include <QString>

#include <functional>
#include <memory>

class CDavClient;
class CGenDatabase;

/// What one sync did, and why it stopped when it failed.
struct CSyncReport {
    bool ok = false;
    QString error;
    /// The server refused the login.
    bool authenticationFailed = false;
    /// A certificate no authority vouches for, for the user to accept.
    QByteArray untrustedCertificate;
    QString untrustedFingerprint;

    int sent = 0;
    int received = 0;
    int removedHere = 0;
    int removedThere = 0;
    int conflicts = 0;
    /// Items of the server that could not be read, or were too large to
    /// receive (skipped).
    int unreadable = 0;
    /// Items the server listed but did not send when asked (asked again
    /// at the next sync).
    int missing = 0;
    /// Addresses the server listed outside the calendar (left alone).
    int refused = 0;
    /// Items of the server whose UID another of its items already has:
    /// left on the server, not taken into the file.
    int uidClashes = 0;
    /// Items the server would not take (sent again at the next sync).
    int unsent = 0;
    /// The calendar is no longer on the server, or takes no such items:
    /// another must be chosen.
    bool calendarGone = false;
    int requests = 0;
    /// After the first sync of a data file: the user of the file whose
    /// name or nickname is the account's user name, 0 when none is. The
    /// lists then show that user's items ("my tasks").
    int accountUser = 0;

    /// One line for the status bar and the command line.
    QString summary() const;
};

/// Keeps the data file's tasks and events in step with the account's
/// collections, both ways.
///
/// A sync first asks the server what changed since the stored sync token
/// (or lists its ETags), fetches only what changed, decides each item from
/// the fingerprints of the last sync, sends the local changes guarded by
/// ETags, then stores everything it learnt in one transaction. A sync cut
/// short takes in nothing it received: the data file keeps its items as
/// they were, and only notes where the items the server took went (and
/// the UIDs given to new items), so that the next sync finishes the work
/// without sending anything twice.
///
/// A change on both sides keeps the version with the later modification
/// time; the other becomes a copy with "Conflict: ..." at the head of its
/// description. A change wins over a removal on the other side.
class CSyncEngine
{
public:
    using LocalItemsFactory = std::function<std::unique_ptr<CSyncLocalItems>(CGenDatabase &, const QString &component)>;

    CSyncEngine(CGenDatabase &db, CDavClient &client, LocalItemsFactory localItems);
    ~CSyncEngine();

    void setProgress(std::function<void(const QString &)> progress) { m_progress = std::move(progress); }
    /// The collections and account come from the data file.
    CSyncReport run();

private:
    struct Work;
    /// Asks the server, decides and sends for one collection; false when
    /// the round cannot go on.
    bool exchange(Work &work, CSyncReport &report);
    /// Each collection still a calendar on the server, for its kind of
    /// items (its name and colour there in described); false with the
    /// reason in report otherwise.
    bool checkCollections(const std::vector<CSyncCollectionRow> &collections,
                          std::vector<CCalendarCollection> *described, CSyncReport &report);
    /// What changed on the server since the collection's token, or all of
    /// it in a whole listing (no token, or one the server no longer knows),
    /// where each item the file knew and the listing leaves out is removed.
    bool listChanges(CCalDavSession &session, const CSyncCollectionRow &collection,
                     const std::vector<CSyncItemRow> &states, CCollectionChanges *changes);
    /// The first upload of many items into an empty collection, as one
    /// request: a server such as Radicale looks through the whole collection
    /// for each new item, so that item by item a large first upload grows
    /// with the square of its size. The collection's ETag guards the request,
    /// so that nothing stored there meanwhile is replaced. False when the
    /// server could not be reached; *taken false when it did not take this
    /// form, which changed nothing.
    bool sendWhole(Work &work, CCalDavSession &session, const std::vector<CCalDavSession::Upload> &uploads,
                   std::vector<CCalDavSession::UploadResult> *results, bool *taken);
    /// Stores what every collection's exchange learnt, in one transaction;
    /// after a failure only the states of what the server took.
    bool store(std::vector<Work> &works, CSyncReport &report, bool onlyWhatWasSent);
    void progress(const QString &text);

    CGenDatabase &m_db;
    CDavClient &m_client;
    LocalItemsFactory m_localItems;
    std::function<void(const QString &)> m_progress;
};
