/*
 * Wraps one SQLite connection in a recordset interface. Statements are taken from the cache in
 * m_statements; runStatement() reads all their rows into a CGenRecordSet, which can then be walked
 * with MoveFirst(), Next() and MoveLast() without the engine. For a select on one table,
 * describe() adds the rowid, and that is what lets Edit() and Update() write a row back. Failures
 * go through fail(), which records them and returns 0. OpenDatabase() checks a file for damage
 * before it is used, and the CopyDefs methods bring over definitions from another file.
 */
#include "cgendatabase.h"

#include "ccheckedfiles.h"
#include "cgenrecordset.h"
#include "crecordshape.h"
#include "cstatementcache.h"
#include "jetlike.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Pages are read from the file's mapping rather than copied into the
// connection's cache; a larger file maps its first part.
constexpr qint64 mmapBytes = qint64(256) << 20;

bool isBusy(int engineCode)
{
    // Extended result codes keep the primary code in their low byte: 517, a busy snapshot, gives
    // 5, which is SQLITE_BUSY.
    const int primary = engineCode & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

/// sql without its quoted literals, bracketed names and parenthesised parts:
/// what is left are the keywords of the statement itself.
QString topLevelWords(const QString &sql)
{
    QString words;
    words.reserve(sql.size());
    int depth = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        // Skips to the closing quote. A doubled quote needs no care: 'it''s' is passed over as two
        // literals standing side by side. If the closing quote is missing, the rest of the text is
        // dropped.
        if (c == u'\'' || c == u'"' || c == u'[' || c == u'`') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            const qsizetype end = sql.indexOf(close, i + 1);
            if (end < 0)
                break;
            i = end;
            // The blank keeps the words on both sides apart, which the word boundaries of the
            // later search rely on.
            words += u' ';
        } else if (c == u'(') {
            ++depth;
            words += u' ';
        } else if (c == u')') {
            depth = qMax(0, depth - 1);
            words += u' ';
        } else if (depth == 0) {
            // Words inside parentheses are left out, so the DISTINCT of count(DISTINCT x) or a
            // UNION in a subquery does not count against the outer statement.
            words += c;
        }
    }
    return words;
}

/// Whether the rows of sql may stand for rows of one table: DISTINCT,
/// grouping and compound statements make rows that no table holds.
bool mayBeSingleTableSelect(const QString &sql)
{
    static const QRegularExpression notUpdatable(u"\\b(DISTINCT|GROUP\\s+BY|UNION|INTERSECT|EXCEPT)\\b"_s,
                                                 QRegularExpression::CaseInsensitiveOption);
    return !topLevelWords(sql).contains(notUpdatable);
}

/// sql with the rowid of table put in front of its select list.
QString withRowId(const QString &sql, const QByteArray &table)
{
    static const QRegularExpression select(u"^\\s*SELECT\\s"_s, QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = select.match(sql);
    if (!match.hasMatch())
        return QString();
    return sql.left(match.capturedEnd()) + u'[' + QString::fromUtf8(table) + u"].rowid, "_s
        + sql.mid(match.capturedEnd());
}

bool isNumericType(const char *declaredType)
{
    // The engine gives no declared type for an expression. Update() uses the answer to store NULL
    // in place of an empty text.
    if (!declaredType)
        return false;
    const QByteArray type = QByteArray(declaredType).toUpper();
    return type.contains("INT") || type.contains("REAL") || type.contains("NUM") || type.contains("FLOA")
        || type.contains("DOUB");
}

/// Opens a connection the way every connection of the program is set up:
/// the busy timeout first, so that a file another program is writing is
/// waited for, then extended result codes, the memory mapping and Jet's
/// LIKE. On failure db is
/// null and the engine's message is returned in message.
int openConnection(const QString &path, int flags, sqlite3 **db, QString *message)
{
    const QByteArray name = path.toUtf8();
    sqlite3 *opened = nullptr;
    // A connection is only ever used by the thread that opened it.
    const int rc = sqlite3_open_v2(name.constData(), &opened, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    // A failed open usually still returns a handle. It carries the message and the code, so both
    // are read before it is closed; without a handle, the plain result code has to do.
    if (rc != SQLITE_OK) {
        *message = opened ? QString::fromUtf8(sqlite3_errmsg(opened)) : QString::fromUtf8(sqlite3_errstr(rc));
        const int code = opened ? sqlite3_extended_errcode(opened) : rc;
        sqlite3_close_v2(opened);
        *db = nullptr;
        return code;
    }
    sqlite3_busy_timeout(opened, CGenDatabase::busyTimeoutMs);
    sqlite3_extended_result_codes(opened, 1);
    const QByteArray mmap = "PRAGMA mmap_size = " + QByteArray::number(mmapBytes);
    // The result is not looked at: if the mapping is refused, pages are read in the ordinary way.
    sqlite3_exec(opened, mmap.constData(), nullptr, nullptr, nullptr);
    registerJetLike(opened);
    *db = opened;
    return SQLITE_OK;
}

/// Binds values to the parameters of stmt, from the first; false when the
/// engine refuses one (the statement has fewer parameters, say).
bool bindValues(sqlite3_stmt *stmt, const QVariantList &values)
{
    // A reset statement keeps its old bindings. Clearing them makes parameters that values does
    // not reach NULL instead of values from an earlier call.
    sqlite3_clear_bindings(stmt);
    for (int i = 0; i < int(values.size()); ++i) {
        const QVariant &value = values.at(i);
        int rc = SQLITE_OK;
        if (value.isNull()) {
            rc = sqlite3_bind_null(stmt, i + 1);
        } else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong
                   || value.typeId() == QMetaType::Long || value.typeId() == QMetaType::Bool) {
            rc = sqlite3_bind_int64(stmt, i + 1, value.toLongLong());
        } else {
            const QByteArray text = value.toString().toUtf8();
            // SQLITE_TRANSIENT makes the engine copy the text, which is gone at the end of this
            // block.
            rc = sqlite3_bind_text(stmt, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

} // namespace

CGenDatabase::CGenDatabase(CDbError *error)
    : m_error(error)
    , m_statements(std::make_unique<CStatementCache>())
{
}

void CGenDatabase::ConnectionCloser::operator()(sqlite3 *db) const
{
    sqlite3_close_v2(db);
}

CGenDatabase::~CGenDatabase()
{
    // Statements go before the connection they were prepared on.
    m_statements->clear();
    // The connection is still open here; m_db closes it when the members are destroyed.
    if (m_db)
        rememberIfSound();
}

void CGenDatabase::rememberIfSound() const
{
    // Written through the engine since it was found sound, the file still is.
    if (!m_sawDamage)
        CCheckedFiles::rememberSound(m_path);
}

int CGenDatabase::fail(DbErrorCode code, const QString &message, int engineCode)
{
    // Describes the latest failure only, whereas m_sawDamage stays set until the next
    // OpenDatabase(), so that a file once seen damaged is not remembered as sound on closing.
    m_lastBusy = isBusy(engineCode);
    m_lastDamage.clear();
    if ((engineCode & 0xff) == SQLITE_CORRUPT)
        m_sawDamage = true;
    if (m_error)
        m_error->set(code, message);
    return 0;
}

QString CGenDatabase::engineMessage() const
{
    // The engine keeps just the message of the latest call on the connection, so this has to be
    // read before another call is made.
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db.get())) : QString();
}

QString CGenDatabase::quote(const QString &text)
{
    QString quoted = text;
    quoted.replace(u'\'', u"''"_s);
    return u'\'' + quoted + u'\'';
}

int CGenDatabase::OpenDatabase(const QString &path, Access access)
{
    if (m_db.get())
        CloseDatabase();

    // An empty file would silently become a database at the first write.
    const QFileInfo info(path);
    // A missing file is left to the engine, which refuses it because SQLITE_OPEN_CREATE is not
    // asked for.
    if (info.exists() && info.isFile() && info.size() == 0)
        return fail(DbErrorCode::Open, QString::fromUtf8(sqlite3_errstr(SQLITE_NOTADB)), SQLITE_NOTADB);

    sqlite3 *db = nullptr;
    QString message;
    const bool readOnly = access == Access::ReadOnly;
    int rc = openConnection(path, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, &db, &message);
    if (rc != SQLITE_OK)
        return fail(DbErrorCode::Open, message, rc);
    sqlite3_busy_timeout(db, m_busyTimeout);
    // The code is taken before the close, after which the handle must not be used. fail() also
    // clears m_lastDamage, so the callers below set it after this call, not before.
    auto refuse = [&](const QString &text) {
        const int engineCode = sqlite3_extended_errcode(db);
        sqlite3_close_v2(db);
        return fail(DbErrorCode::Open, text, engineCode);
    };
    // The engine may open a write-protected file read-only although writing was asked for.
    // Refusing it here spares the caller a failure at the first write.
    if (!readOnly && sqlite3_db_readonly(db, "main") == 1)
        return refuse(QString::fromUtf8(sqlite3_errstr(SQLITE_READONLY)));

    // sqlite3_open_v2 accepts any file: damage shows only at the first read.
    // A file left as it was when last found sound needs no new check.
    m_sawDamage = false;
    if (CCheckedFiles::isKnownSound(path)) {
        m_db.reset(db);
        m_path = path;
        m_lastDamage.clear();
        return 1;
    }
    // This statement still exists when refuse() closes the connection. sqlite3_close_v2() allows
    // that and frees the connection once its last statement is finalized.
    CStatement check;
    rc = check.prepare(db, u"PRAGMA quick_check"_s);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(check.get());
    // No row at all means that the check could not run, because the file is locked, is no database
    // or is too damaged. Only the damaged case fills m_lastDamage.
    if (rc != SQLITE_ROW) {
        const QString engineText = QString::fromUtf8(sqlite3_errmsg(db));
        const bool damaged = (sqlite3_extended_errcode(db) & 0xff) == SQLITE_CORRUPT;
        refuse(engineText);
        if (damaged)
            m_lastDamage = engineText;
        return 0;
    }
    const QString verdict = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(check.get(), 0)));
    if (verdict != u"ok"_s) {
        refuse(QString::fromUtf8(sqlite3_errstr(SQLITE_CORRUPT)) + u": "_s + verdict);
        // The first finding may follow a line that names the schema ("*** in database main ***").
        const QStringList lines = verdict.split(u'\n', Qt::SkipEmptyParts);
        m_lastDamage = lines.size() > 1 && lines.first().startsWith(u"***"_s) ? lines.at(1) : lines.value(0);
        return 0;
    }

    m_db.reset(db);
    m_path = path;
    m_lastDamage.clear();
    CCheckedFiles::rememberSound(path);
    return 1;
}

void CGenDatabase::setBusyTimeout(int milliseconds)
{
    // Kept as well as applied, so that a file opened later gets the same timeout.
    m_busyTimeout = milliseconds;
    if (m_db)
        sqlite3_busy_timeout(m_db.get(), milliseconds);
}

int CGenDatabase::CloseDatabase()
{
    if (!m_db)
        return 1;
    // Kept statements would hold the connection, and with it the file, open after
    // sqlite3_close_v2().
    m_statements->clear();
    const int rc = sqlite3_close_v2(m_db.get());
    if (rc != SQLITE_OK)
        return fail(DbErrorCode::Close, QString::fromUtf8(sqlite3_errstr(rc)), rc);
    // Closed above: the pointer only has to be dropped.
    (void)m_db.release();
    // Must come before m_path is cleared, since the file is remembered by that path.
    rememberIfSound();
    m_path.clear();
    return 1;
}

void CGenDatabase::describe(CStatement &stmt, const QString &sql)
{
    auto shape = std::make_shared<CRecordShape>();
    const int count = sqlite3_column_count(stmt.get());
    QByteArray table;
    // A statement that returns rows but also writes, such as INSERT with RETURNING, must not be
    // treated as a plain select.
    bool singleTable = count > 0 && sqlite3_stmt_readonly(stmt.get());
    shape->columns.resize(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        CRecordShape::Column &column = shape->columns[std::size_t(i)];
        column.name = QString::fromUtf8(sqlite3_column_name(stmt.get(), i));
        column.originName = sqlite3_column_origin_name(stmt.get(), i);
        column.numeric = isNumericType(sqlite3_column_decltype(stmt.get(), i));
        const char *columnTable = sqlite3_column_table_name(stmt.get(), i);
        // A computed column has no table, and a second table name means a join whose row cannot be
        // written back through one rowid. Either leaves the result readable but not editable.
        if (!columnTable || (i > 0 && table != columnTable))
            singleTable = false;
        else
            table = columnTable;
    }

    // A statement of one table also reads each row's rowid, so that the row
    // can be edited later; that statement is kept under the caller's text.
    if (singleTable && mayBeSingleTableSelect(sql)) {
        CStatement editable;
        // Adding the rowid can fail, for example when the select gives the table an alias or the
        // table has no rowid. The original statement is then kept, and shape->table stays empty,
        // which AddNewRow() and Edit() refuse.
        if (editable.prepare(m_db.get(), withRowId(sql, table)) == SQLITE_OK
            && sqlite3_column_count(editable.get()) == count + 1) {
            stmt.takeStatementOf(editable);
            shape->table = table;
            // Column 0 of the statement is now the rowid, so runStatement() takes the caller's
            // columns from 1 on.
            shape->firstColumn = 1;
        }
    }
    stmt.setShape(std::move(shape));
}

int CGenDatabase::runStatement(CGenRecordSet &rs, const QString &sql, DbErrorCode errorCode, const QVariantList &values,
                               bool again)
{
    auto failWithSql = [&]() {
        return fail(errorCode, engineMessage() + u": "_s + sql, sqlite3_extended_errcode(m_db.get()));
    };
    CStatement stmt(m_statements.get());
    if (stmt.prepare(m_db.get(), sql) != SQLITE_OK)
        return failWithSql();
    // Text without a statement (empty, blanks, a comment) prepares to none.
    if (!stmt.get())
        return fail(errorCode, u"No statement: "_s + sql);
    // The shape is stored with the statement, so a statement found in the cache is not examined
    // again.
    if (!stmt.shape())
        describe(stmt, sql);
    if (!values.isEmpty() && !bindValues(stmt.get(), values))
        return failWithSql();
    rs.m_shape = stmt.shape();
    const int first = rs.m_shape->firstColumn;
    const int count = rs.columnCount();
    rs.m_rows.setColumnCount(count);

    // A kept statement is prepared again by the engine when the tables
    // changed meanwhile; its columns may then differ from those read above.
    const int reprepared = sqlite3_stmt_status(stmt.get(), SQLITE_STMTSTATUS_REPREPARE, 0);
    int rc = sqlite3_step(stmt.get());
    // Nothing has been added to rs yet, so the same recordset can be filled by the second run.
    // again limits this to one repetition.
    if (!again && sqlite3_stmt_status(stmt.get(), SQLITE_STMTSTATUS_REPREPARE, 0) != reprepared) {
        stmt.discard();
        m_statements->clear();
        return runStatement(rs, sql, errorCode, values, true);
    }
    // All rows are read now, so the recordset depends on neither the statement nor later changes
    // to the file.
    for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt.get())) {
        // Row ids are kept in step with the rows: Update() finds the id of the current row under
        // the same index.
        if (first)
            rs.m_rowIds.push_back(sqlite3_column_int64(stmt.get(), 0));
        rs.m_rows.beginRow();
        for (int i = first; i < count + first; ++i) {
            // The value itself, read without the engine's mutex: the
            // connection has none, it belongs to this thread alone.
            sqlite3_value *value = sqlite3_column_value(stmt.get(), i);
            switch (sqlite3_value_type(value)) {
            case SQLITE_NULL:
                rs.m_rows.append(nullptr, 0);
                break;
            case SQLITE_INTEGER:
                // The same text as the engine's, without its conversion work.
                rs.m_rows.appendInteger(sqlite3_value_int64(value));
                break;
            default: {
                // The text is asked for before its length, because the conversion to text can
                // change the number of bytes.
                const char *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
                rs.m_rows.append(text, text ? sqlite3_value_bytes(value) : 0);
            }
            }
        }
        rs.m_rows.endRow();
    }
    // Any end other than SQLITE_DONE, such as a lock or a damaged page met halfway, fails the
    // whole call rather than returning part of the rows.
    if (rc != SQLITE_DONE)
        return failWithSql();
    return 1;
}

int CGenDatabase::OpenRecordset(std::unique_ptr<CGenRecordSet> &rs, const QString &sql, bool moveFirst)
{
    return OpenRecordset(rs, sql, QVariantList(), moveFirst);
}

int CGenDatabase::OpenRecordset(std::unique_ptr<CGenRecordSet> &rs, const QString &sql, const QVariantList &values,
                                bool moveFirst)
{
    if (!m_db)
        return fail(DbErrorCode::NotOpen, QString());
    // Dropped before the new statement runs, so a failed statement leaves rs null and not on the
    // previous result.
    rs.reset();
    std::unique_ptr<CGenRecordSet> fresh(new CGenRecordSet);
    if (!runStatement(*fresh, sql, DbErrorCode::Statement, values))
        return 0;
    rs = std::move(fresh);
    if (moveFirst)
        MoveFirst(rs.get());
    return 1;
}

int CGenDatabase::OpenFirst(std::unique_ptr<CGenRecordSet> &rs, const QString &sql, const QVariantList &values)
{
    if (!OpenRecordset(rs, sql, values, false))
        return 0;
    // 0 may mean a failure or simply no row. After an empty result rs is set and no error is
    // recorded.
    return MoveFirst(rs.get());
}

int CGenDatabase::OpenFirst(std::unique_ptr<CGenRecordSet> &rs, const QString &sql)
{
    if (!OpenRecordset(rs, sql, false))
        return 0;
    return MoveFirst(rs.get());
}

int CGenDatabase::Exists(const QString &sql)
{
    return Exists(sql, {});
}

int CGenDatabase::Exists(const QString &sql, const QVariantList &values)
{
    if (!m_db)
        return fail(DbErrorCode::NotOpen, QString());
    CStatement stmt(m_statements.get());
    int rc = stmt.prepare(m_db.get(), sql);
    // SQLITE_MISUSE serves as a code that is not SQLITE_OK: it skips the step and leads to the
    // failure at the end.
    if (rc == SQLITE_OK && !bindValues(stmt.get(), values))
        rc = SQLITE_MISUSE;
    if (rc == SQLITE_OK)
        rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW)
        return 1;
    // No row also returns 0, like a failure, but records no error.
    if (rc == SQLITE_DONE)
        return 0;
    return fail(DbErrorCode::Statement, engineMessage() + u": "_s + sql, sqlite3_extended_errcode(m_db.get()));
}

int CGenDatabase::CountRows(const QString &sql)
{
    if (!m_db) {
        fail(DbErrorCode::NotOpen, QString());
        // -1 rather than the 0 of fail(), because 0 is a valid count.
        return -1;
    }
    CStatement stmt(m_statements.get());
    // The text becomes a subquery, so it must be a single select without a closing semicolon.
    const QString counting = u"SELECT count(*) FROM ("_s + sql + u")"_s;
    int rc = stmt.prepare(m_db.get(), counting);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW) {
        fail(DbErrorCode::Statement, engineMessage() + u": "_s + sql, sqlite3_extended_errcode(m_db.get()));
        return -1;
    }
    return sqlite3_column_int(stmt.get(), 0);
}

int CGenDatabase::AddNewRow(std::unique_ptr<CGenRecordSet> &rs, const QString &table)
{
    // The new row needs the table's columns, not its rows.
    if (!OpenRecordset(rs, u"SELECT * FROM "_s + table + u" LIMIT 0"_s, false))
        return 0;
    // The table name is empty when describe() found the rows not editable; there would be no table
    // to insert into.
    if (rs->m_shape->table.isEmpty())
        return fail(DbErrorCode::AddRow, u"cannot add a row to "_s + table);
    // Nothing is written yet. The values set from here on are stored by Update().
    rs->m_mode = CGenRecordSet::Mode::AddNew;
    rs->m_current = -1;
    rs->loadCurrentValues();
    return 1;
}

int CGenDatabase::Edit(CGenRecordSet *rs)
{
    if (!rs)
        return 0;
    if (rs->m_shape->table.isEmpty())
        return fail(DbErrorCode::Edit, u"the rows of this statement cannot be edited"_s);
    // After Next() has run past the last row, m_current equals the row count, which is no row to
    // edit.
    if (rs->m_current < 0 || rs->m_current >= rs->rowCount())
        return fail(DbErrorCode::Edit, u"no current row"_s);
    rs->m_mode = CGenRecordSet::Mode::Edit;
    rs->loadCurrentValues();
    return 1;
}

int CGenDatabase::EditWhere(std::unique_ptr<CGenRecordSet> &rs, const QString &table, const QString &column,
                            const QVariant &value)
{
    const QString sql = u"SELECT * FROM "_s + table + u" WHERE "_s + table + u".["_s + column + u"] = ?"_s;
    if (!OpenRecordset(rs, sql, {value}, false))
        return 0;
    // Finding no row is an error here, unlike in OpenFirst(). If several rows match, the first one
    // is edited.
    if (!MoveFirst(rs.get()))
        return fail(DbErrorCode::EditFoundNoRow, sql);
    return Edit(rs.get());
}

int CGenDatabase::Update(CGenRecordSet *rs)
{
    if (!rs)
        return 0;
    if (!m_db)
        return fail(DbErrorCode::NotOpen, QString());
    if (rs->m_mode == CGenRecordSet::Mode::Browse)
        return fail(DbErrorCode::StoreRow, u"no row is being added or edited"_s);

    const bool adding = rs->m_mode == CGenRecordSet::Mode::AddNew;
    QStringList columns;
    QList<int> positions;
    for (int i = 0; i < rs->columnCount(); ++i) {
        // Only columns that were given a value are written, so the others keep what the file
        // holds. A computed column has no origin name and cannot be stored.
        if (rs->m_valueSet[i] && !rs->m_shape->columns[i].originName.isEmpty()) {
            columns.append(u'[' + QString::fromUtf8(rs->m_shape->columns[i].originName) + u']');
            positions.append(i);
        }
    }
    const QString table = u'[' + QString::fromUtf8(rs->m_shape->table) + u']';
    QString sql;
    // SQL does not accept an empty column list, so a row without any values needs this form of its
    // own.
    if (adding && columns.isEmpty()) {
        sql = u"INSERT INTO "_s + table + u" DEFAULT VALUES"_s;
    } else if (adding) {
        QStringList marks(columns.size(), u"?"_s);
        sql =
            u"INSERT INTO "_s + table + u" ("_s + columns.join(u", "_s) + u") VALUES ("_s + marks.join(u", "_s) + u')';
    } else if (columns.isEmpty()) {
        // An edit that set nothing is finished without touching the file.
        rs->m_mode = CGenRecordSet::Mode::Browse;
        return 1;
    } else {
        // The join puts " = ?, " between the names and the tail closes the last one: [Event] and
        // [Quand] give "SET [Event] = ?, [Quand] = ? WHERE rowid = ?".
        sql = u"UPDATE "_s + table + u" SET "_s + columns.join(u" = ?, "_s) + u" = ? WHERE rowid = ?"_s;
    }

    CStatement stmt(m_statements.get());
    int rc = stmt.prepare(m_db.get(), sql);
    if (rc == SQLITE_OK) {
        QList<QByteArray> texts;
        texts.reserve(positions.size());
        for (int slot = 0; slot < positions.size(); ++slot) {
            // slot counts the parameters, i the columns of the recordset; they differ as soon as a
            // column was left out.
            const int i = positions[slot];
            const QString &value = rs->m_values[i];
            // A number column holds no value rather than an empty text.
            if (value.isEmpty() && rs->m_shape->columns[i].numeric) {
                sqlite3_bind_null(stmt.get(), slot + 1);
                continue;
            }
            texts.append(value.toUtf8());
            // Values are bound as text, numbers too; a column with numeric affinity turns "5" into
            // the number 5 when it is stored.
            sqlite3_bind_text(stmt.get(), slot + 1, texts.last().constData(), int(texts.last().size()),
                              SQLITE_TRANSIENT);
        }
        if (!adding)
            sqlite3_bind_int64(stmt.get(), int(positions.size()) + 1, rs->m_rowIds[rs->m_current]);
        rc = sqlite3_step(stmt.get());
    }
    // The mode is left as it is on a failure, so the values are still there and Update() can be
    // called again, for instance once a lock is gone.
    if (rc != SQLITE_DONE)
        return fail(DbErrorCode::StoreRow, engineMessage(), sqlite3_extended_errcode(m_db.get()));
    // The edited row may have been deleted since it was read, by this or
    // another program: the edit did not reach the file.
    if (!adding && sqlite3_changes(m_db.get()) == 0)
        return fail(DbErrorCode::StoreRow, u"the row no longer exists: it was deleted after it was read"_s);

    // Brings the row in memory in line with the file. A row that was added does not become part of
    // the recordset.
    if (!adding)
        rs->m_rows.replaceRow(rs->m_current, rs->m_values);
    rs->m_mode = CGenRecordSet::Mode::Browse;
    return 1;
}

int CGenDatabase::DeleteWhere(const QString &table, const QString &column, const QVariant &value)
{
    // Succeeds as well when no row matches, since the statement then simply has nothing to delete.
    return runWithoutRows(u"DELETE FROM "_s + table + u" WHERE "_s + table + u".["_s + column + u"] = ?"_s, {value},
                          DbErrorCode::Delete);
}

int CGenDatabase::DeleteAll(const QString &table)
{
    return runWithoutRows(u"DELETE FROM "_s + table, {}, DbErrorCode::Delete);
}

long CGenDatabase::MaxValue(const QString &table, const QString &column)
{
    const QString field = table + u".["_s + column + u']';
    std::unique_ptr<CGenRecordSet> rs;
    // -1 stands for an empty table as well as for a failed query. NULLs sort last in descending
    // order, so they do not hide a value.
    if (!OpenFirst(rs, u"SELECT "_s + field + u" FROM "_s + table + u" ORDER BY "_s + field + u" DESC LIMIT 1"_s))
        return -1;
    return CGenRecordSet::toInt(rs->GetField(0));
}

int CGenDatabase::CopyTableDef(const QString &otherFile, const QString &table, bool replace)
{
    if (!m_db)
        return fail(DbErrorCode::NotOpen, QString());
    const QString findTable = u"SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"_s;
    auto engineFailure = [this](sqlite3 *db) {
        return fail(DbErrorCode::CopyDefinition, QString::fromUtf8(sqlite3_errmsg(db)), sqlite3_extended_errcode(db));
    };

    bool exists = false;
    {
        CStatement own(m_statements.get());
        int rc = own.prepare(m_db.get(), findTable);
        if (rc == SQLITE_OK && !bindValues(own.get(), {table}))
            rc = SQLITE_MISUSE;
        if (rc == SQLITE_OK)
            rc = sqlite3_step(own.get());
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return engineFailure(m_db.get());
        exists = rc == SQLITE_ROW;
    }
    // An existing table counts as success unless replacing it was asked for, so the call can be
    // repeated without harm.
    if (exists && !replace)
        return 1;

    // The definition is read before anything is dropped, so that a missing
    // or unreadable source leaves this file as it was.
    QByteArray definition;
    {
        sqlite3 *other = nullptr;
        QString message;
        const int rc = openConnection(otherFile, SQLITE_OPEN_READONLY, &other, &message);
        if (rc != SQLITE_OK)
            return fail(DbErrorCode::CopyDefinition, message, rc);
        // Declared before the statement that uses it, so the statement is destroyed first and the
        // connection closed last.
        const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> otherGuard(other, sqlite3_close_v2);
        CStatement source;
        int step = source.prepare(other, findTable);
        if (step == SQLITE_OK && !bindValues(source.get(), {table}))
            step = SQLITE_MISUSE;
        if (step == SQLITE_OK)
            step = sqlite3_step(source.get());
        if (step == SQLITE_DONE)
            return fail(DbErrorCode::CopyDefinition, u"no such table: "_s + table);
        if (step != SQLITE_ROW)
            return engineFailure(other);
        // Copied into the byte array, because the engine's text lasts no longer than the
        // statement's current row.
        definition = reinterpret_cast<const char *>(sqlite3_column_text(source.get(), 0));
    }

    // The definition is copied, no indexes. The rows of a replaced table
    // are kept in the columns that both definitions have; the old table goes
    // only together with the new one's creation.
    const QByteArray name = '[' + table.toUtf8() + ']';
    QByteArray keptColumns;
    if (exists && CountRows(u"SELECT 1 FROM ["_s + table + u"] LIMIT 1"_s) > 0) {
        const QStringList newColumns = TableColumnsIn(otherFile, table);
        QStringList common;
        // If the old table has ID, Event and Qui and the new one ID, Event and Temps, then [ID],
        // [Event] are kept and Temps gets its default. Names are compared without regard to case,
        // as the engine does.
        for (const QString &column : TableColumns(table)) {
            if (newColumns.contains(column, Qt::CaseInsensitive))
                common.append(u'[' + column + u']');
        }
        keptColumns = common.join(u", "_s).toUtf8();
    }
    // A savepoint makes the script take effect whole or not at all, and unlike BEGIN it also works
    // inside a transaction that is already open.
    QByteArray script = "SAVEPOINT copyTableDef;";
    if (!keptColumns.isEmpty())
        script += "CREATE TEMP TABLE keptRows AS SELECT " + keptColumns + " FROM " + name + ';';
    if (exists)
        script += "DROP TABLE " + name + ';';
    script += definition + ';';
    // The new table has the old one's name, so the rows had to wait in a temporary table. That
    // table is dropped before the release, which leaves its name free for the next call.
    if (!keptColumns.isEmpty()) {
        script += "INSERT INTO " + name + " (" + keptColumns + ") SELECT " + keptColumns
            + " FROM temp.keptRows; DROP TABLE temp.keptRows;";
    }
    script += "RELEASE copyTableDef;";
    return runDefinitionScript(script, "copyTableDef");
}

int CGenDatabase::runDefinitionScript(const QByteArray &script, const char *savepoint)
{
    char *message = nullptr;
    // Stops at the first statement that fails. The script must open the savepoint called savepoint
    // and release it at its end.
    const int rc = sqlite3_exec(m_db.get(), script.constData(), nullptr, nullptr, &message);
    // The kept statements and their shapes were made for the definitions before the script.
    m_statements->clear();
    if (rc == SQLITE_OK)
        return 1;
    const QString text = QString::fromUtf8(message);
    sqlite3_free(message);
    // Read before the undo, whose own statements would replace the code.
    const int engineCode = sqlite3_extended_errcode(m_db.get());
    // ROLLBACK TO undoes the changes but leaves the savepoint open; without the RELEASE the
    // transaction it started would stay open too.
    const QByteArray undo = QByteArray("ROLLBACK TO ") + savepoint + "; RELEASE " + savepoint + ';';
    sqlite3_exec(m_db.get(), undo.constData(), nullptr, nullptr, nullptr);
    return fail(DbErrorCode::CopyDefinition, text, engineCode);
}

int CGenDatabase::CopyMissingDefs(const QString &otherFile)
{
    if (!m_db)
        return fail(DbErrorCode::NotOpen, QString());
    // Tables first, then what is defined on them.
    const char *listDefs = "SELECT name, sql FROM sqlite_master WHERE type IN ('table', 'index', 'trigger') "
                           "AND sql IS NOT NULL AND name NOT LIKE 'sqlite_%' "
                           "ORDER BY CASE type WHEN 'table' THEN 0 WHEN 'index' THEN 1 ELSE 2 END, rowid";

    QList<std::pair<QByteArray, QByteArray>> definitions;
    {
        sqlite3 *other = nullptr;
        QString message;
        const int rc = openConnection(otherFile, SQLITE_OPEN_READONLY, &other, &message);
        if (rc != SQLITE_OK)
            return fail(DbErrorCode::CopyDefinition, message, rc);
        const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> otherGuard(other, sqlite3_close_v2);
        CStatement source;
        int step = source.prepare(other, QString::fromLatin1(listDefs));
        // SQLITE_OK from the prepare starts the loop and each row continues it. A failed prepare
        // skips it, and then the test for SQLITE_DONE below reports the error.
        while (step == SQLITE_OK || step == SQLITE_ROW) {
            step = sqlite3_step(source.get());
            if (step == SQLITE_ROW)
                definitions.append(
                    std::make_pair(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(source.get(), 0))),
                                   QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(source.get(), 1)))));
        }
        if (step != SQLITE_DONE)
            return fail(DbErrorCode::CopyDefinition, QString::fromUtf8(sqlite3_errmsg(other)),
                        sqlite3_extended_errcode(other));
    }

    QByteArray script = "SAVEPOINT copyMissingDefs;";
    for (const auto &[name, definition] : definitions) {
        CStatement own(m_statements.get());
        // The name alone decides: an object of that name is left as it is, even if its definition
        // differs from the other file's.
        int rc = own.prepare(m_db.get(), u"SELECT 1 FROM sqlite_master WHERE name = ? COLLATE NOCASE"_s);
        if (rc == SQLITE_OK && !bindValues(own.get(), {QString::fromUtf8(name)}))
            rc = SQLITE_MISUSE;
        if (rc == SQLITE_OK)
            rc = sqlite3_step(own.get());
        // SQLITE_DONE means that no object has the name, so its definition joins the script. If
        // nothing is missing, the script just opens and releases its savepoint.
        if (rc == SQLITE_DONE)
            script += definition + ';';
        else if (rc != SQLITE_ROW)
            return fail(DbErrorCode::CopyDefinition, QString::fromUtf8(sqlite3_errmsg(m_db.get())),
                        sqlite3_extended_errcode(m_db.get()));
    }
    script += "RELEASE copyMissingDefs;";
    return runDefinitionScript(script, "copyMissingDefs");
}

namespace {

/// The first column of every row of query, with values bound, as text.
QStringList namesOf(sqlite3 *db, const QString &query, const QVariantList &values = {})
{
    QStringList names;
    CStatement stmt;
    // Failures give an empty list and are not recorded through fail(), so callers cannot tell them
    // from a query without rows.
    if (stmt.prepare(db, query) != SQLITE_OK || !bindValues(stmt.get(), values))
        return names;
    while (sqlite3_step(stmt.get()) == SQLITE_ROW)
        names.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt.get(), 0))));
    return names;
}

QStringList columnsOf(sqlite3 *db, const QString &table)
{
    return namesOf(db, u"SELECT name FROM pragma_table_info(?) ORDER BY cid"_s, {table});
}

/// Runs read on a read-only connection to otherFile; empty when it cannot be opened.
template<typename Read>
QStringList readOtherFile(const QString &otherFile, Read read)
{
    sqlite3 *other = nullptr;
    QString message;
    if (openConnection(otherFile, SQLITE_OPEN_READONLY, &other, &message) != SQLITE_OK)
        return QStringList();
    // Closes the connection after read has returned its list, which is made of copies.
    const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> otherGuard(other, sqlite3_close_v2);
    return read(other);
}

} // namespace

QStringList CGenDatabase::TableColumns(const QString &table)
{
    return m_db ? columnsOf(m_db.get(), table) : QStringList();
}

QStringList CGenDatabase::TableColumnsIn(const QString &otherFile, const QString &table)
{
    return readOtherFile(otherFile, [&](sqlite3 *other) { return columnsOf(other, table); });
}

QStringList CGenDatabase::TableNamesIn(const QString &otherFile)
{
    return readOtherFile(otherFile, [](sqlite3 *other) {
        // GLOB takes the underscore as a plain character, so a table named sqliteBackup would
        // still be listed.
        return namesOf(
            other, u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT GLOB 'sqlite_*' ORDER BY name"_s);
    });
}

int CGenDatabase::MoveFirst(CGenRecordSet *rs)
{
    if (!rs || rs->rowCount() == 0)
        return 0;
    // Moving drops an edit that Update() has not stored yet.
    rs->m_mode = CGenRecordSet::Mode::Browse;
    rs->m_current = 0;
    rs->m_firstPending = false;
    return 1;
}

int CGenDatabase::Next(CGenRecordSet *rs)
{
    if (!rs)
        return 0;
    // A recordset whose first row is still pending starts there, so a loop on Next() does not miss
    // row 0.
    if (rs->m_firstPending)
        return MoveFirst(rs);
    // The position stops one past the end. With two rows, the calls reach rows 0 and 1, then
    // return 0 with m_current at 2, and stay there.
    if (rs->m_current >= rs->rowCount())
        return 0;
    rs->m_mode = CGenRecordSet::Mode::Browse;
    ++rs->m_current;
    return rs->m_current < rs->rowCount() ? 1 : 0;
}

int CGenDatabase::MoveLast(CGenRecordSet *rs)
{
    if (!rs || rs->rowCount() == 0)
        return 0;
    rs->m_mode = CGenRecordSet::Mode::Browse;
    rs->m_current = rs->rowCount() - 1;
    rs->m_firstPending = false;
    return 1;
}

int CGenDatabase::Execute(const QString &sql)
{
    if (!m_db)
        return fail(DbErrorCode::NotOpen, QString());
    char *message = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    // Runs all statements in the text, one after another, and ignores their rows. If one fails,
    // those before it remain in effect unless a transaction surrounds them.
    if (sqlite3_exec(m_db.get(), utf8.constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message);
        sqlite3_free(message);
        return fail(DbErrorCode::Statement, text + u": "_s + sql, sqlite3_extended_errcode(m_db.get()));
    }
    return 1;
}

int CGenDatabase::Execute(const QString &sql, const QVariantList &values)
{
    return runWithoutRows(sql, values, DbErrorCode::Statement);
}

int CGenDatabase::runWithoutRows(const QString &sql, const QVariantList &values, DbErrorCode errorCode)
{
    if (!m_db)
        return fail(DbErrorCode::NotOpen, QString());
    CStatement stmt(m_statements.get());
    int rc = stmt.prepare(m_db.get(), sql);
    // A text with only blanks or a comment prepares without error but gives no statement to run.
    if (rc == SQLITE_OK && !stmt.get())
        return fail(errorCode, u"No statement: "_s + sql);
    if (rc == SQLITE_OK && !bindValues(stmt.get(), values))
        rc = SQLITE_MISUSE;
    if (rc == SQLITE_OK)
        rc = sqlite3_step(stmt.get());
    // A statement that returns a row stops at SQLITE_ROW and so counts as a failure; selects
    // belong in OpenRecordset().
    if (rc != SQLITE_DONE)
        return fail(errorCode, engineMessage() + u": "_s + sql, sqlite3_extended_errcode(m_db.get()));
    return 1;
}

QString CGenDatabase::placeholders(qsizetype count)
{
    QString marks;
    marks.reserve(count * 2);
    // 3 gives "?,?,?", ready for the parentheses of an IN list; idValues() supplies the matching
    // values in the same order.
    for (qsizetype i = 0; i < count; ++i)
        marks += i == 0 ? u"?"_s : u",?"_s;
    return marks;
}

QVariantList CGenDatabase::idValues(const QList<int> &ids)
{
    QVariantList values;
    values.reserve(ids.size());
    for (const int id : ids)
        values.append(id);
    return values;
}

qint64 CGenDatabase::writeStamp()
{
    if (!m_db)
        return 0;
    CStatement stmt(m_statements.get());
    qint64 dataVersion = 0;
    if (stmt.prepare(m_db.get(), u"PRAGMA data_version"_s) == SQLITE_OK && sqlite3_step(stmt.get()) == SQLITE_ROW)
        dataVersion = sqlite3_column_int64(stmt.get(), 0);
    // data_version changes when another connection commits, total_changes when this one changes
    // rows, so the sum notices both. Version 3 with 7 changes gives 3 * 2^32 + 7. Stamps are to be
    // compared for equality, and only within one opening of the file, because both counters belong
    // to the connection.
    return (dataVersion << 32) + sqlite3_total_changes64(m_db.get());
}
