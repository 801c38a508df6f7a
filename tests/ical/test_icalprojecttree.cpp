// The project tree in iCalendar: each project a VTODO of its own, and every
// task and sub-project linked to its project by RELATED-TO;RELTYPE=PARENT.

#include "icaltestsupport.h"

#include "ical/cicalexport.h"
#include "qstringprinter.h"
#include "core/cclock.h"
#include "testdatafile.h"

#include <gtest/gtest.h>

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// Fills project trees in test data files, sends them out as iCalendar text and back in, and
// compares what arrives. Expectations come in two forms: nodesOf reads an exported text into nodes
// keyed by UID, and tree prints a database as sorted text without IDs, so files that number their
// rows differently can still be equal. The first test goes from a tree made here to a second file
// and then repeats that after moves; the second starts from another program's hierarchy. Each step
// builds on the state the earlier ones left in the same files, so their order matters. The fixture
// fixes the clock before each test.
class IcalProjectTreeTest : public ::testing::Test
{
protected:
    void SetUp() override { CClock::setNow(QDateTime(QDate(2026, 12, 18), QTime(10, 0))); }
    void TearDown() override { CClock::setNow(QDateTime()); }
};

/// The projects by path, then the tasks as "path: summary", sorted.
QString tree(TestDataFile &file)
{
    // The walk starts at the projects whose UpProjet is 0 and adds each child's name after one
    // backslash, so Roses becomes Home\Garden\Roses. A project whose chain of parents never
    // reaches 0 gets no path, and it and its tasks are missing from the output.
    const QString paths = u"WITH RECURSIVE p(id, path) AS (SELECT ID, Nom FROM tProjet WHERE UpProjet = 0 "
                          "UNION ALL SELECT tProjet.ID, p.path || '\\' || tProjet.Nom FROM tProjet "
                          "JOIN p ON tProjet.UpProjet = p.id) "_s;
    // The projects are listed apart from the tasks, so an empty project such as Work still shows.
    // A duplicate would be a second line and break the comparison.
    return file.value(paths + u"SELECT group_concat(line, '\n') FROM (SELECT path AS line FROM p ORDER BY path)"_s)
        + u"\n--\n"_s
        + file.value(paths
                     + u"SELECT group_concat(line, '\n') FROM (SELECT p.path || ': ' || tTache.Tache AS line "
                       "FROM tTache JOIN p ON p.id = tTache.Projet ORDER BY line)"_s);
}

/// What a VTODO of an export says of the tree.
struct Node {
    QString summary;
    QString parent; // the UID of its RELATED-TO;RELTYPE=PARENT
    bool project = false;
    bool hasCategory = false;
};

/// The VTODOs of text by UID.
QHash<QString, Node> nodesOf(const QByteArray &text)
{
    QHash<QString, Node> nodes;
    CIcalComponentPtr calendar(icalparser_parse_string(text.constData()));
    // A fatal assertion needs a function returning void, so the failure is recorded here and the
    // empty hash returned before a null calendar could be walked.
    EXPECT_TRUE(calendar);
    if (!calendar)
        return nodes;
    for (icalcomponent *todo = icalcomponent_get_first_component(calendar.get(), ICAL_VTODO_COMPONENT); todo;
         todo = icalcomponent_get_next_component(calendar.get(), ICAL_VTODO_COMPONENT)) {
        Node node;
        node.summary = icalPropertyText(todo, ICAL_SUMMARY_PROPERTY);
        node.project = icalXText(todo, "X-PLENVO-KIND") == u"PROJECT"_s;
        node.hasCategory = icalcomponent_get_first_property(todo, ICAL_CATEGORIES_PROPERTY) != nullptr;
        // Stricter than iCalendar, where a RELATED-TO without RELTYPE already means the parent:
        // here the parameter must be written out, and a second link of whatever type fails. That
        // suits texts exported from a tree made here, not otherProgram with its sibling link.
        for (icalproperty *link = icalcomponent_get_first_property(todo, ICAL_RELATEDTO_PROPERTY); link;
             link = icalcomponent_get_next_property(todo, ICAL_RELATEDTO_PROPERTY)) {
            icalparameter *type = icalproperty_get_first_parameter(link, ICAL_RELTYPE_PARAMETER);
            EXPECT_TRUE(type && icalparameter_get_reltype(type) == ICAL_RELTYPE_PARENT) << text.constData();
            EXPECT_TRUE(node.parent.isEmpty()) << "one parent link each";
            node.parent = QString::fromUtf8(icalproperty_get_relatedto(link));
        }
        // An insert under a UID already present replaces the node, so the size of the hash counts
        // distinct UIDs, not VTODOs.
        nodes.insert(icalPropertyText(todo, ICAL_UID_PROPERTY), node);
    }
    return nodes;
}

/// The UID of the VTODO of nodes whose summary is summary.
QString uidOf(const QHash<QString, Node> &nodes, const QString &summary)
{
    // The hash has no fixed order, so the summary must be unique among the nodes for a definite
    // answer. Without a match the UID is empty, the same value as the parent of a top project.
    for (auto it = nodes.cbegin(); it != nodes.cend(); ++it)
        if (it->summary == summary)
            return it.key();
    return QString();
}

/// Home > Garden > Roses and Work, with a task at each level of Home.
void fillTree(TestDataFile &file)
{
    file.exec(u"INSERT INTO tCollaborateur (Nom, Initiales) VALUES ('Pat', 'pat')"_s);
    file.exec(u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (1, 'Home', 3, 0), (2, 'Garden', 0, 1), "
              "(3, 'Roses', 0, 2), (4, 'Work', 0, 0)"_s);
    // Projet is the project that holds the task, UpProjet the top project above it. All three
    // tasks have UpProjet 1 for Home, although they lie in projects 1, 2 and 3, and they share one
    // run of Numero from 1 to 3.
    file.exec(u"INSERT INTO tTache (Numero, Tache, Description, Projet, Importance, Qui, DateCreate, Quand, Status, "
              "UpProjet, Alarme) VALUES (1, 'Sweep', '', 1, 2, 1, '2026-12-01 08:00:00', '', 1, 1, 0), "
              "(2, 'Dig', '', 2, 2, 1, '2026-12-01 08:00:00', '', 1, 1, 0), "
              "(3, 'Prune', '', 3, 2, 1, '2026-12-01 08:00:00', '', 1, 1, 0)"_s);
}

// The link of level-c has no RELTYPE and so counts as a parent link by default. The link of leaf-e
// to leaf-d is a sibling link and must not shape the tree.
const QByteArray otherProgram =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//Other//EN\r\n"
    // The children come before their parents.
    "BEGIN:VTODO\r\nUID:leaf-d\r\nDTSTAMP:20261201T080000Z\r\nSUMMARY:Buy seeds\r\n"
    "RELATED-TO;RELTYPE=PARENT:level-c\r\nX-OTHER-APP:keep me\r\nEND:VTODO\r\n"
    "BEGIN:VTODO\r\nUID:level-c\r\nDTSTAMP:20261201T080000Z\r\nSUMMARY:Seeds\r\nRELATED-TO:level-b\r\nEND:VTODO\r\n"
    "BEGIN:VTODO\r\nUID:level-b\r\nDTSTAMP:20261201T080000Z\r\nSUMMARY:Garden\r\n"
    "RELATED-TO;RELTYPE=PARENT:level-a\r\nSTATUS:COMPLETED\r\nEND:VTODO\r\n"
    "BEGIN:VTODO\r\nUID:level-a\r\nDTSTAMP:20261201T080000Z\r\nSUMMARY:Spring\r\nDUE;VALUE=DATE:20270301\r\nEND:"
    "VTODO\r\n"
    "BEGIN:VTODO\r\nUID:leaf-e\r\nDTSTAMP:20261201T080000Z\r\nSUMMARY:Call the gardener\r\n"
    "RELATED-TO;RELTYPE=PARENT:level-a\r\nRELATED-TO;RELTYPE=SIBLING:leaf-d\r\nEND:VTODO\r\n"
    "END:VCALENDAR\r\n";

// An item with children becomes a project. Spring and Seeds are still to do, so each is also a
// task within its own project; Garden is completed and has no task line.
const QString otherTree = u"Spring\nSpring\\Garden\nSpring\\Garden\\Seeds\n--\n"
                          "Spring: Call the gardener\nSpring: Spring\nSpring\\Garden\\Seeds: Buy seeds\n"
                          "Spring\\Garden\\Seeds: Seeds"_s;

} // namespace

TEST_F(IcalProjectTreeTest, ATreeMadeHereGoesOutWithEveryParentLinkAndComesBackTheSame)
{
    TestDataFile source(u"source.plv"_s);
    fillTree(source);
    const QByteArray text = exportIcalText(source);
    const QHash<QString, Node> nodes = nodesOf(text);
    ASSERT_EQ(nodes.size(), 4 + 3) << text.constData();

    // The UIDs are made during export, so the test finds them by summary and uses them as the
    // expected parents below.
    const QString home = uidOf(nodes, u"Home"_s);
    const QString garden = uidOf(nodes, u"Garden"_s);
    const QString roses = uidOf(nodes, u"Roses"_s);
    const QString work = uidOf(nodes, u"Work"_s);
    const struct {
        QString summary;
        QString parent;
        bool project;
    } expected[] = {
        {u"Home"_s, QString(), true}, {u"Garden"_s, home, true}, {u"Roses"_s, garden, true},
        {u"Work"_s, QString(), true}, {u"Sweep"_s, home, false}, {u"Dig"_s, garden, false},
        {u"Prune"_s, roses, false},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(e.summary.toStdString());
        // A summary that is not found gives a default Node, with project and hasCategory both
        // false. That fails for either kind: a project expects project to be true, a task expects
        // a category.
        const Node node = nodes.value(uidOf(nodes, e.summary));
        EXPECT_EQ(node.parent, e.parent);
        EXPECT_EQ(node.project, e.project);
        // The older form stays beside the link on the tasks.
        EXPECT_EQ(node.hasCategory, !e.project);
    }
    // The projects' UIDs are kept: the next export names them the same.
    EXPECT_EQ(source.value(u"SELECT UID FROM tIcalUid WHERE Kind = 4 AND ItemID = 3"_s), roses);
    EXPECT_EQ(uidOf(nodesOf(exportIcalText(source)), u"Roses"_s), roses);
    // Four backslashes in the source are two in the exported text, since iCalendar escapes a
    // backslash by doubling it, and stand for one in the path.
    EXPECT_TRUE(text.contains("X-PLENVO-PROJECT:Home\\\\Garden\\\\Roses\r\n"));

    // A list's items go without the projects, and link to none.
    CIcalExport listExport(source.db);
    CIcalExport::Selection listed;
    listed.everything = false;
    listed.tasks = {source.intValue(u"SELECT ID FROM tTache WHERE Tache = 'Prune'"_s)};
    QByteArray listText;
    ASSERT_EQ(listExport.text(listed, &listText), CIcalExport::Result::Written);
    // Only Prune goes out. Its path line still names the project, while a parent link would point
    // to a UID this text does not contain.
    EXPECT_EQ(nodesOf(listText).size(), 1) << listText.constData();
    EXPECT_EQ(nodesOf(listText).cbegin()->parent, QString());
    EXPECT_TRUE(listText.contains("X-PLENVO-PROJECT:Home\\\\Garden\\\\Roses\r\n"));

    TestDataFile target(u"target.plv"_s);
    const CIcalApplyReport report = importIcalText(target, text);
    EXPECT_EQ(report.projects, 4);
    EXPECT_EQ(report.tasks, 3) << "a project of this program is no task";
    // Equal trees mean equal names, paths and places of tasks; the IDs in the two files may
    // differ.
    EXPECT_EQ(tree(target), tree(source));
    importIcalText(target, text);
    EXPECT_EQ(tree(target), tree(source)) << "imported again, no copies";

    // A move here moves the link; imported, the move follows.
    source.exec(u"UPDATE tProjet SET UpProjet = 1 WHERE ID = 3"_s);
    // Dig changes its top project from Home to Work, so UpProjet changes along with Projet. Roses
    // moved only within Home, so the UpProjet of Prune stays 1.
    source.exec(u"UPDATE tTache SET Projet = 4, UpProjet = 4 WHERE Tache = 'Dig'"_s);
    source.exec(u"UPDATE tProjet SET Nom = 'Yard' WHERE ID = 2"_s);
    const QByteArray moved = exportIcalText(source);
    const QHash<QString, Node> after = nodesOf(moved);
    // These UIDs are from the first export. Finding the moved and renamed projects under them
    // shows that identity rests on the UID and not on name or path.
    EXPECT_EQ(after.value(roses).parent, home);
    EXPECT_EQ(after.value(uidOf(after, u"Dig"_s)).parent, work);
    EXPECT_EQ(after.value(uidOf(after, u"Prune"_s)).parent, roses);
    EXPECT_EQ(after.value(garden).summary, u"Yard"_s);
    importIcalText(target, moved);
    EXPECT_EQ(tree(target), tree(source));
    EXPECT_EQ(tree(target), u"Home\nHome\\Roses\nHome\\Yard\nWork\n--\nHome: Sweep\nHome\\Roses: Prune\nWork: Dig"_s);

    // A project moved to another top project stays in its own there: the
    // numbers of its tasks go by their top project.
    const QByteArray roses1 = "SUMMARY:Roses\r\nX-PLENVO-KIND:PROJECT\r\nX-PLENVO-PROJECT:Home\\\\Roses\r\n"
                              "RELATED-TO;RELTYPE=PARENT:";
    QByteArray toWork = moved;
    toWork.replace(QByteArray(roses1 + home.toUtf8()), QByteArray(roses1 + work.toUtf8()));
    ASSERT_NE(toWork, moved);
    importIcalText(target, toWork);
    // The source still has Roses under Home, so equality means that the link to Work was not
    // followed.
    EXPECT_EQ(tree(target), tree(source));
}

TEST_F(IcalProjectTreeTest, AHierarchyOfAnotherProgramComesInAsTheSameTree)
{
    TestDataFile file;
    file.exec(u"INSERT INTO tCollaborateur (Nom, Initiales) VALUES ('Pat', 'pat')"_s);
    const CIcalApplyReport report = importIcalText(file, otherProgram);
    EXPECT_EQ(tree(file), otherTree);
    // Spring, Garden and Seeds have children; Buy seeds and Call the gardener have none and are
    // only tasks.
    EXPECT_EQ(report.projects, 3);
    EXPECT_EQ(file.value(u"SELECT Quand FROM tTache WHERE Tache = 'Spring'"_s), u"2027-03-01"_s)
        << "the parent still to do is a task in its project too";

    importIcalText(file, otherProgram);
    EXPECT_EQ(tree(file), otherTree) << "imported again, no copies";

    // Moved here, the item's own text names its new parent and keeps the rest.
    file.exec(u"UPDATE tTache SET Projet = (SELECT ID FROM tProjet WHERE Nom = 'Garden') WHERE Tache = 'Buy seeds'"_s);
    const QByteArray text = exportIcalText(file);
    const QList<QByteArray> seeds = componentLines(text, "VTODO", "leaf-d");
    // Garden came in as level-b, so the link must name that UID. The old link to level-c is
    // replaced, not joined by a second one.
    EXPECT_TRUE(seeds.contains("RELATED-TO;RELTYPE=PARENT:level-b")) << text.constData();
    EXPECT_FALSE(seeds.contains("RELATED-TO;RELTYPE=PARENT:level-c"));
    EXPECT_TRUE(seeds.contains("X-OTHER-APP:keep me"));
    EXPECT_TRUE(componentLines(text, "VTODO", "leaf-e").contains("RELATED-TO;RELTYPE=SIBLING:leaf-d"));

    // A parent imported as a task before its children came stays one task.
    TestDataFile earlier(u"earlier.plv"_s);
    earlier.exec(u"INSERT INTO tCollaborateur (Nom, Initiales) VALUES ('Pat', 'pat')"_s);
    // Searching for BEGIN and UID together finds Spring's own VTODO and not the earlier link to
    // level-a. The 11 added below is the length of END:VTODO with its line break, so the cut
    // includes the closing line.
    const qsizetype spring = otherProgram.indexOf("BEGIN:VTODO\r\nUID:level-a");
    importIcalText(earlier,
                   "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//Other//EN\r\n"
                       + otherProgram.mid(spring, otherProgram.indexOf("END:VTODO\r\n", spring) + 11 - spring)
                       + "END:VCALENDAR\r\n");
    ASSERT_EQ(earlier.intValue(u"SELECT COUNT(*) FROM tTache WHERE Tache = 'Spring'"_s), 1);
    importIcalText(earlier, otherProgram);
    // Only a project line Imported is taken out before comparing. A task still lying there would
    // print as Imported: Spring, which does not match the replaced text and would fail.
    EXPECT_EQ(tree(earlier).replace(u"Imported\n"_s, QString()), otherTree);

    // Moved there, the task follows its new parent.
    QByteArray movedThere = otherProgram;
    movedThere.replace("SUMMARY:Call the gardener\r\nRELATED-TO;RELTYPE=PARENT:level-a",
                       "SUMMARY:Call the gardener\r\nRELATED-TO;RELTYPE=PARENT:level-c");
    importIcalText(file, movedThere);
    EXPECT_EQ(file.value(u"SELECT tProjet.Nom FROM tTache JOIN tProjet ON tProjet.ID = tTache.Projet "
                         "WHERE Tache = 'Call the gardener'"_s),
              u"Seeds"_s);
}
