/*
 * Opens a data file for a command without a window and words each refusal as a text for the user,
 * an empty text meaning success. openForCommand checks in turn that the file exists, opens, holds
 * the expected tables and carries the current version. Unlike the upgrade, it goes by the version
 * row alone and does not derive a version from the tables.
 */
#include "headlessopen.h"

#include "cdatafile.h"
#include "cdberror.h"
#include "cgendatabase.h"
#include "cgenrecordset.h"
#include "cversioncheck.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The most characters of a value a message repeats.
constexpr qsizetype longestQuoted = 60;

/// The first characters of a value too long to repeat whole; a character of
/// two UTF-16 units is not cut in half.
QString cutValue(const QString &value)
{
    // Needs a value of at least 60 UTF-16 units, which both callers ensure by their size test. If
    // the 60th unit is the first half of a pair, the cut falls after 59.
    return value.left(value.at(longestQuoted - 1).isHighSurrogate() ? longestQuoted - 1 : longestQuoted);
}

QString lengthOf(const QString &value)
{
    return u"%1 characters"_s.arg(value.size());
}

/// Why the version of the data file open in db keeps a command off it; empty
/// when it is the current version.
QString versionProblem(CGenDatabase &db, const QString &path)
{
    static const QRegularExpression versionForm(u"^\\d\\d\\.\\d\\d\\.\\d\\d$"_s);
    const auto cannotRead = [&] {
        return u"Cannot read the version of the data file %1: %2"_s.arg(path, db.error()->message());
    };
    const int hasTable = db.Exists(u"SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'tVersion'"_s);
    if (hasTable < 0)
        return cannotRead();
    const QString openFirst = u" Open it in Plenvo first, which sets its version, then run the command again."_s;
    if (hasTable == 0)
        return u"The data file %1 has no version table."_s.arg(path) + openFirst;
    std::unique_ptr<CGenRecordSet> rs;
    // OpenFirst returns false for an empty table and for a failed read alike. The error code tells
    // them apart, so one left from an earlier call must not remain.
    db.error()->clear();
    if (!db.OpenFirst(rs, u"SELECT tVersion.[strVersion] FROM tVersion"_s)) {
        if (db.error()->code() != 0)
            return cannotRead();
        return u"The data file %1 holds no version."_s.arg(path) + openFirst;
    }
    const QString version = rs->GetField(0);
    if (!versionForm.match(version).hasMatch()) {
        return u"The version %1 of the data file %2 is not one that Plenvo writes."_s.arg(quotedForMessage(version),
                                                                                          path)
            + openFirst;
    }
    const QString current = CVersionCheck::currentVersion();
    // Comparing strings is sound here because the form was checked above.
    if (version < current) {
        return u"The data file %1 is of the older version %2. Open it in Plenvo first, which brings it up to "
               "date, then run the command again."_s.arg(path, version);
    }
    if (version > current) {
        return u"The data file %1 is of the version %2, newer than this Plenvo's %3: it is left as it is. Use the "
               "Plenvo that wrote it."_s.arg(path, version, current);
    }
    return QString();
}

} // namespace

QString commandDataFile(const QString &given)
{
    if (!given.isEmpty())
        return given;
    const QString remembered = CDataFile::rememberedFile();
    // The marker for no file becomes an empty text, so callers have one case to test.
    return remembered == CDataFile::noFile() ? QString() : remembered;
}

QString openForCommand(CGenDatabase &db, CPrompt &prompt, const QString &templatePath, const QString &path,
                       CommandAccess access)
{
    if (!QFileInfo(path).isFile())
        return u"The data file %1 does not exist."_s.arg(path);
    const bool reads = access == CommandAccess::Reads;
    if (!db.OpenDatabase(path, reads ? CGenDatabase::Access::ReadOnly : CGenDatabase::Access::ReadWrite))
        return u"Cannot open the data file %1: %2"_s.arg(path, db.error()->message());
    // Asked before the version, so that a foreign database is named as such and not as a data file
    // without a version table.
    const int dataFile = CVersionCheck::isDataFile(db);
    if (dataFile == 0)
        return u"The file %1 is not a Plenvo data file."_s.arg(path);
    if (dataFile < 0)
        return u"Cannot read the data file %1: %2"_s.arg(path, db.error()->message());
    if (const QString problem = versionProblem(db, path); !problem.isEmpty())
        return problem;
    if (reads)
        return QString();
    // The version is known to be current here, so no upgrade step applies and the question is not
    // reached. What remains is adding missing priority texts, a write that a file opened for
    // reading could not take.
    CVersionCheck check(db, prompt, templatePath);
    if (!check.CheckVersion())
        return u"Cannot read the data file %1: %2"_s.arg(path, db.error()->message());
    return QString();
}

// A value of 60 characters is repeated whole; one of 61 shows the first 60, then "... (61
// characters)".
QString cutForMessage(const QString &value)
{
    return value.size() <= longestQuoted ? value : cutValue(value) + u"... ("_s + lengthOf(value) + u')';
}

QString quotedForMessage(const QString &value)
{
    if (value.size() <= longestQuoted)
        return u'"' + value + u'"';
    return u'"' + cutValue(value) + u"...\" ("_s + lengthOf(value) + u')';
}
