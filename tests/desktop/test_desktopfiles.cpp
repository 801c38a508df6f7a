// cmake --install of the build: the desktop entry, the icons, the AppStream
// metainfo and the MIME type land where the desktop looks for them, and the
// desktop's own tools accept them.
#include "testdatafile.h"

#include <QFile>
#include <QtEndian>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// An exit code of -1 stands for a run without a usable result: the tool did not start, did not end
// in time or crashed. Comparing with 0 therefore covers these cases too.
struct ToolRun {
    int exitCode = -1;
    QString output;
};

// Runs a tool to its end and returns its exit code with standard output and standard error merged,
// so that a failed check can show the whole message. An empty environment means that the tool
// inherits that of the test.
ToolRun runTool(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment = {})
{
    QProcess process;
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // waitForFinished() also returns false when the program could not be started, so a missing
    // tool ends here at once and not after the two minutes. The second wait lets a killed process
    // end before the QProcess is destroyed.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

// A file that cannot be opened gives an empty list, so a caller looking for a line fails its check
// without a separate test for the file.
QStringList linesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n');
}

// Installs the build once into a temporary prefix and lets the tests of the suite inspect that
// tree. The prefix and the result of the installation are static because googletest makes a new
// fixture object for each test.
class DesktopFiles : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        prefix = new QTemporaryDir;
        // The result is only stored here and is judged in SetUp(), where a failure is reported for
        // the test that depends on it.
        installed = runTool(QStringLiteral(PLENVO_CMAKE_COMMAND),
                            {u"--install"_s, QStringLiteral(PLENVO_BUILD_DIR), u"--prefix"_s, prefix->path()});
    }
    static void TearDownTestSuite()
    {
        // Destroying the QTemporaryDir also removes the installed tree from the disk.
        delete prefix;
        prefix = nullptr;
    }

    // A fatal failure in SetUp() keeps the test body from running, so the tests do not go on to
    // search a tree that was not fully installed.
    void SetUp() override { ASSERT_EQ(installed.exitCode, 0) << installed.output.toStdString(); }

    static QString share(const QString &path) { return prefix->filePath(u"share/"_s + path); }

    static QTemporaryDir *prefix;
    static ToolRun installed;
};

// A pointer, so that the folder is made when the suite starts and not while the static objects of
// the program are being built.
QTemporaryDir *DesktopFiles::prefix = nullptr;
ToolRun DesktopFiles::installed;

TEST_F(DesktopFiles, DesktopEntryOpensDataFilesFromTheOfficeMenu)
{
    const QString entry = share(u"applications/plenvo.desktop"_s);
    const ToolRun validated = runTool(u"desktop-file-validate"_s, {entry});
    EXPECT_EQ(validated.exitCode, 0) << validated.output.toStdString();
    // The validator may print warnings or hints and still exit with 0; requiring empty output
    // makes those fail as well.
    EXPECT_EQ(validated.output, QString());
    // Whole lines are compared, so a longer value or an additional category does not pass for the
    // expected one.
    const QStringList lines = linesOf(entry);
    for (const QString &line : {u"Exec=plenvo %f"_s, u"Icon=plenvo"_s, u"MimeType=application/x-plenvo;"_s,
                                u"Categories=Office;Calendar;ProjectManagement;"_s})
        EXPECT_TRUE(lines.contains(line)) << line.toStdString();
    EXPECT_TRUE(QFile::exists(prefix->filePath(u"bin/plenvo"_s)));
}

TEST_F(DesktopFiles, MetainfoIsValid)
{
    // The tool's verdict is read in its own words, which follow the locale.
    QProcessEnvironment untranslated = QProcessEnvironment::systemEnvironment();
    // LC_ALL takes precedence over LANG and the other LC_ variables, so the text searched for
    // below does not depend on the user's language.
    untranslated.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    const ToolRun validated =
        runTool(u"appstreamcli"_s, {u"validate"_s, u"--no-net"_s, share(u"metainfo/org.example.plenvo.metainfo.xml"_s)},
                untranslated);
    EXPECT_EQ(validated.exitCode, 0) << validated.output.toStdString();
    EXPECT_TRUE(validated.output.contains(u"Validation was successful"_s)) << validated.output.toStdString();
}

TEST_F(DesktopFiles, IconsComeInEveryThemeSize)
{
    // arg() replaces both occurrences of %1, so 16 gives icons/hicolor/16x16/apps/plenvo.png.
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const QImage icon(share(u"icons/hicolor/%1x%1/apps/plenvo.png"_s.arg(size)));
        // Has to stop the test here, because the pixel reads below need a loaded image.
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.size(), QSize(size, size));
        // Drawn, not blank: the corners are clear, the middle is not.
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
        // The point lies on the vertical middle line, three quarters of the way down: (8, 12) in
        // the icon of 16 pixels. An alpha above 200 of 255 means nearly opaque.
        EXPECT_GT(qAlpha(icon.pixel(size / 2, size * 3 / 4)), 200);
    }
    QFile svg(share(u"icons/hicolor/scalable/apps/plenvo.svg"_s));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    EXPECT_TRUE(svg.readAll().contains("<svg"));
}

TEST_F(DesktopFiles, DataFilesAreKnownByNameAndHeader)
{
    const QString mime = share(u"mime"_s);
    // The globs and subclasses files read below are generated by this tool from the installed
    // package description, so it has to run first.
    const ToolRun updated = runTool(u"update-mime-database"_s, {mime});
    ASSERT_EQ(updated.exitCode, 0) << updated.output.toStdString();
    EXPECT_TRUE(linesOf(mime + u"/globs"_s).contains(u"application/x-plenvo:*.plv"_s));
    EXPECT_TRUE(linesOf(mime + u"/subclasses"_s).contains(u"application/x-plenvo application/vnd.sqlite3"_s));

    // The skip comes after the checks of the generated files, so those still count on a machine
    // without gio.
    if (QStandardPaths::findExecutable(u"gio"_s).isEmpty())
        GTEST_SKIP() << "gio is not installed: the types of files are not asked";
    QTemporaryDir files;
    const QString dataFile = files.filePath(u"home.plv"_s);
    // The same bytes under a name without the extension: here the content alone can decide, and
    // the generic database type is expected.
    const QString otherDatabase = files.filePath(u"other"_s);
    ASSERT_TRUE(QFile::copy(templatePath(), dataFile));
    ASSERT_TRUE(QFile::copy(templatePath(), otherDatabase));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Makes gio look up types in the installed tree, where the new type has just been registered.
    environment.insert(u"XDG_DATA_HOME"_s, share(QString()));
    struct Case {
        QString path;
        QString type;
    };
    for (const Case &c :
         {Case{dataFile, u"application/x-plenvo"_s}, Case{otherDatabase, u"application/vnd.sqlite3"_s}}) {
        SCOPED_TRACE(c.path.toStdString());
        const ToolRun info = runTool(u"gio"_s, {u"info"_s, u"-a"_s, u"standard::content-type"_s, c.path}, environment);
        // The newline closes the match, so a type that merely begins with the expected text is not
        // accepted.
        EXPECT_TRUE(info.output.contains(u"standard::content-type: "_s + c.type + u'\n')) << info.output.toStdString();
    }
}

TEST_F(DesktopFiles, TheAlarmChimeIsASoundOfItsOwn)
{
    QFile wav(share(u"plenvo/plenvo-alarm.wav"_s));
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    const QByteArray bytes = wav.readAll();
    // The fixed offsets below reach into a header of 44 bytes, so a shorter file has to end the
    // test here.
    ASSERT_GT(bytes.size(), 44);
    const auto word = [&](int at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
    const auto dword = [&](int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    EXPECT_EQ(bytes.left(4), "RIFF");
    EXPECT_EQ(bytes.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(word(20), 1) << "PCM";
    EXPECT_EQ(word(22), 1) << "mono";
    EXPECT_EQ(dword(24), 44100u);
    EXPECT_EQ(word(34), 16);
    EXPECT_EQ(bytes.mid(36, 4), "data");
    const quint32 dataBytes = dword(40);
    // The samples must fill the file exactly from byte 44 to its end, which leaves no room for a
    // further chunk after them.
    EXPECT_EQ(qsizetype(dataBytes) + 44, bytes.size());
    // About a second and a half, loud at the strike, silent at the end.
    const double seconds = dataBytes / 2 / 44100.0;
    EXPECT_GT(seconds, 0.5);
    EXPECT_LT(seconds, 3.0);
    int loudest = 0;
    // Looks at the first 4410 samples, a tenth of a second. Each is widened to int before abs(),
    // so that -32768 has a positive counterpart.
    for (qsizetype at = 44; at + 1 < bytes.size() && at < 44 + 2 * 4410; at += 2)
        loudest = std::max(loudest, std::abs(int(qFromLittleEndian<qint16>(bytes.constData() + at))));
    EXPECT_GT(loudest, 8000);
    EXPECT_LT(std::abs(int(qFromLittleEndian<qint16>(bytes.constData() + bytes.size() - 2))), 100);
}

} // namespace
