/*
 * Looks up a user's ID by nickname and makes a blank row, whose ID is read back as the table's
 * largest.
 */
#include "rowsaving.h"

#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"

using namespace Qt::StringLiterals;

bool findUserId(CGenDatabase &db, const QString &nickname, QString &userId)
{
    std::unique_ptr<CGenRecordSet> rs;
    // Bound, not quoted: a nickname is any text, a NUL or bad UTF-8 included.
    if (!db.OpenFirst(rs, u"SELECT tCollaborateur.[ID] FROM tCollaborateur WHERE tCollaborateur.[Initiales] = ?"_s,
                      QVariantList{nickname}))
        return false;
    // Reached only with a row found: on failure userId keeps what the caller had in it.
    userId = rs->GetField(0);
    return true;
}

int addEmptyRow(CGenDatabase &db, const QString &table)
{
    std::unique_ptr<CGenRecordSet> rs;
    if (!db.AddNewRow(rs, table) || !db.Update(rs.get()))
        return 0;
    const long id = db.MaxValue(table, u"ID"_s);
    return id > 0 ? int(id) : 0;
}
