/*
 * Fills a test data file with a small project tree and two users, and reads one table of the
 * guide's HTML page into a map, so that tests can hold the parser against what the guide promises.
 */
#include "quickentryfile.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

QuickEntryFile::QuickEntryFile()
{
    // UpProjet holds the ID of the parent, 0 for a top project: Kitchen (4) has 3 and so lies
    // under Work.
    exec(u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (1, 'Home', 0, 0), (2, 'Garden', 0, 1), "
         "(3, 'Work', 4, 0), (4, 'Kitchen', 0, 3), (5, 'Home office', 0, 0), (6, 'In tray', 0, 5)"_s);
    exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (1, 'Jo Brown', 'jo'), (2, 'Sam Green', 'sam')"_s);
}

std::map<QString, QString> guideTable(const QString &cls)
{
    QFile page(binDir() + u"/guide/quickentry.html"_s);
    EXPECT_TRUE(page.open(QIODevice::ReadOnly)) << page.fileName().toStdString();
    const QString html = QString::fromUtf8(page.readAll());
    const qsizetype start = html.indexOf(u"<table class=\"%1\">"_s.arg(cls));
    EXPECT_GE(start, 0) << cls.toStdString();
    const QString table = html.mid(start, html.indexOf(u"</table>"_s, start) - start);
    static const QRegularExpression row(u"<tr><td><code>(.*?)</code></td><td>(.*?)</td></tr>"_s);
    // "&amp;" must be replaced last: done first, "&amp;lt;" would turn into "&lt;" and then
    // wrongly into "<".
    const auto plain = [](QString text) {
        return text.replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s).replace(u"&amp;"_s, u"&"_s);
    };
    std::map<QString, QString> rows;
    for (auto it = row.globalMatch(table); it.hasNext();) {
        const auto m = it.next();
        rows[plain(m.captured(1))] = plain(m.captured(2));
    }
    return rows;
}
