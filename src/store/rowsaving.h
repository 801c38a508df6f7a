#pragma once

#include "store/cgendatabase.h"
#include "store/ctransaction.h"

#include <QString>

// Steps shared by the row objects that save themselves.

/// The tCollaborateur.ID of the user with nickname (the nickname is passed
/// as a quoted literal, so no nickname can change the statement). False when
/// no user has it or the lookup fails.
bool findUserId(CGenDatabase &db, const QString &nickname, QString &userId);

/// Stores an empty row in table and returns the ID the engine gave it, 0 on
/// failure. Run it inside a transaction, so that the largest ID read back is
/// this row's.
int addEmptyRow(CGenDatabase &db, const QString &table);

/// value takes edited when an editor changed it, that is when edited
/// differs from before, what the editor started from.
template<typename T>
void takeEdit(T &value, const T &edited, const T &before)
{
    if (edited != before)
        value = edited;
}

/// Saves what an editor changed in row since it was before: in one
/// transaction the row is read as it is stored now, takes from row each
/// value that differs from before, and is written back. A value that another
/// writer (the description pane, the alarm program, a second Plenvo) stored
/// meanwhile stays unless the editor changed it too. Afterwards row holds
/// the stored values. False when its row is gone or could not be written
/// (the file locked by another program, a full disk): row then holds before
/// again, so that what is shown and edited next is what the file holds.
/// changed is as SaveRow sets it.
///
/// Row provides reload(db), which re-reads its stored values, and
/// takeEdits(edited, before).
template<typename Row>
bool saveEdits(CGenDatabase &db, Row &row, const Row &before, bool &changed)
{
    Row merged;
    const bool saved = runInTransaction(db, [&] {
        changed = false;
        merged.CopyFrom(row);
        if (!merged.reload(db))
            return false;
        merged.takeEdits(row, before);
        return merged.SaveRow(db, changed, false) && merged.reload(db);
    });
    if (saved) {
        row.CopyFrom(merged);
    } else {
        row.CopyFrom(before);
        changed = false;
    }
    return saved;
}
