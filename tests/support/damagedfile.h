#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

/// A leaf page of the b-tree (table or index) called name in the data file
/// at path: its fourth, or its last when it has fewer; 0 when the SQLite
/// library has no dbstat table or the file has no such b-tree.
int leafPageOf(const QString &path, const QString &name);

/// Lets damage change the bytes of page of the closed data file at path.
bool damagePage(const QString &path, int page, const std::function<void(QByteArray &)> &damage);

/// Changes the first five keys "2026-05-01" of a leaf page of the index
/// called name to "2026-05-09": the index no longer matches its rows, which
/// "PRAGMA integrity_check" finds and the quick check of an opening does not.
bool damageIndexKeys(const QString &path, const QString &name);

/// What "PRAGMA integrity_check(1)" says of the file at path.
QString integrityOf(const QString &path);
