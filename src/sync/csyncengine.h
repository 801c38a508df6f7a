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
    /// Items of the server that could not be read (skipped).
    int unreadable = 0;
    int requests = 0;

    /// One line for the status bar and the command line.
    QString summary() const;
};

/// Keeps the data file's tasks and events in step with the account's
/// collections, both ways.
///
/// A sync first asks the server what changed since the stored sync token
/// (or lists its ETags), fetches only what changed, decides each item from
/// the fingerprints of the last sync, sends the local changes guarded by
/// ETags, then stores everything it learnt in one transaction: a sync cut
/// short leaves the data file as it was, and every step can be taken again,
/// so the next sync finishes the work.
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
    /// The first upload of many items into an empty collection, as one
    /// request: a server such as Radicale looks through the whole collection
    /// for each new item, so that item by item a large first upload grows
    /// with the square of its size. The collection's ETag guards the request,
    /// so that nothing stored there meanwhile is replaced. False when the
    /// server could not be reached; *taken false when it did not take this
    /// form, which changed nothing.
    bool sendWhole(Work &work, CCalDavSession &session, const std::vector<CCalDavSession::Upload> &uploads,
                   std::vector<CCalDavSession::UploadResult> *results, bool *taken);
    /// Stores what every collection's exchange learnt, in one transaction.
    bool store(std::vector<Work> &works, CSyncReport &report);
    void progress(const QString &text);

    CGenDatabase &m_db;
    CDavClient &m_client;
    LocalItemsFactory m_localItems;
    std::function<void(const QString &)> m_progress;
};
