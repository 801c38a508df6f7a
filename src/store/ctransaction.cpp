/*
 * Opens, commits and rolls back a write transaction on a connection, and retries a unit of work
 * while the file is busy. The constructor joins a transaction already open there or begins its
 * own, and commit and rollback act only on one it began. runInTransaction builds a fresh
 * transaction for each attempt and lets the connection's busy flag decide on another.
 */
#include "ctransaction.h"

#include "cgendatabase.h"

#include <QElapsedTimer>

#include <sqlite3.h>

CTransaction::CTransaction(CGenDatabase &db)
    : m_db(db)
{
    if (!db.IsOpen())
        return;
    // Autocommit is off exactly while a transaction is open on the connection.
    if (!sqlite3_get_autocommit(db.handle())) {
        m_nested = true;
        return;
    }
    // Cleared so that a busy flag left by an earlier failure cannot cause a retry of this one.
    m_db.m_lastBusy = false;
    char *message = nullptr;
    if (sqlite3_exec(db.handle(), "BEGIN IMMEDIATE", nullptr, nullptr, &message) == SQLITE_OK) {
        m_active = true;
        return;
    }
    const QString text = QString::fromUtf8(message);
    sqlite3_free(message);
    m_db.fail(DbErrorCode::StoreRow, text, sqlite3_extended_errcode(db.handle()));
}

CTransaction::~CTransaction()
{
    rollback();
}

bool CTransaction::commit()
{
    if (m_nested)
        return true;
    if (!m_active)
        return false;
    char *message = nullptr;
    if (sqlite3_exec(m_db.handle(), "COMMIT", nullptr, nullptr, &message) == SQLITE_OK) {
        m_active = false;
        return true;
    }
    const QString text = QString::fromUtf8(message);
    sqlite3_free(message);
    m_db.fail(DbErrorCode::StoreRow, text, sqlite3_extended_errcode(m_db.handle()));
    // A COMMIT that fails as busy leaves the transaction open, so it is ended here.
    rollback();
    return false;
}

void CTransaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

bool runInTransaction(CGenDatabase &db, const std::function<bool()> &work)
{
    constexpr int attempts = 5;
    // A busy file is retried only while the engine's own wait has not run
    // out: another program that held it that long holds it for longer, and
    // waiting again would freeze the window for the whole of it.
    QElapsedTimer waited;
    waited.start();
    for (int attempt = 0; attempt < attempts; ++attempt) {
        CTransaction transaction(db);
        if (!transaction.isActive()) {
            if (db.lastFailureWasBusy() && waited.elapsed() < db.busyTimeout())
                continue;
            return false;
        }
        if (work() && transaction.commit())
            return true;
        // A nested run is not repeated, since the enclosing transaction would keep the first
        // attempt's writes.
        if (transaction.isNested() || !db.lastFailureWasBusy() || waited.elapsed() >= db.busyTimeout())
            return false;
        transaction.rollback();
    }
    return false;
}
