#pragma once

#include <QStringList>

class CGenDatabase;

/// Every row of every table of db (sqlite_sequence and the journal of task
/// writes aside), one text per row
/// that names the table and shows each value with its type: two snapshots are
/// equal exactly when every row is.
QStringList wholeTables(CGenDatabase &db);
