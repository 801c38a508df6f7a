#pragma once

#include <QString>

// The session functions are declared only with these set; they are looked up
// at run time, so that a library built without them still runs the program.
#ifndef SQLITE_ENABLE_SESSION
#define SQLITE_ENABLE_SESSION 1
#endif
#ifndef SQLITE_ENABLE_PREUPDATE_HOOK
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#endif
#include <sqlite3.h>

/// The functions of SQLite's session extension, found in the loaded SQLite
/// library when the program runs. The library of a system may be built
/// without the extension; then available() is false and reason() says why.
struct CSessionApi {
    decltype(&sqlite3session_create) create = nullptr;
    decltype(&sqlite3session_delete) destroy = nullptr;
    decltype(&sqlite3session_attach) attach = nullptr;
    decltype(&sqlite3session_table_filter) tableFilter = nullptr;
    decltype(&sqlite3session_changeset) changeset = nullptr;
    decltype(&sqlite3session_isempty) isEmpty = nullptr;
    decltype(&sqlite3changeset_invert) invert = nullptr;
    decltype(&sqlite3changeset_concat) concat = nullptr;
    decltype(&sqlite3changeset_apply_v2) apply = nullptr;
    decltype(&sqlite3changeset_op) op = nullptr;
    decltype(&sqlite3changeset_pk) pk = nullptr;
    decltype(&sqlite3changeset_old) oldValue = nullptr;
    decltype(&sqlite3changeset_new) newValue = nullptr;

    bool available() const { return m_reason.isEmpty(); }
    /// Why the extension cannot be used, empty when it can.
    QString reason() const { return m_reason; }

    /// The functions of the running program's SQLite library, looked up once.
    static const CSessionApi &get();

private:
    QString m_reason;
    friend CSessionApi lookUpSessionApi();
};
