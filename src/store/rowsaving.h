#pragma once

#include <QString>

class CGenDatabase;

// Steps shared by the row objects that save themselves.

/// The tCollaborateur.ID of the user with nickname (the nickname is passed
/// as a quoted literal, so no nickname can change the statement). False when
/// no user has it or the lookup fails.
bool findUserId(CGenDatabase &db, const QString &nickname, QString &userId);

/// Stores an empty row in table and returns the ID the engine gave it, 0 on
/// failure. Run it inside a transaction, so that the largest ID read back is
/// this row's.
int addEmptyRow(CGenDatabase &db, const QString &table);
