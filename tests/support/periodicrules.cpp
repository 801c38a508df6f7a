/*
 * Writes periodic rules into a test's data file and reads them back through CPeriodicRecord's own
 * query, so tests work on records loaded from real rows.
 */
#include "periodicrules.h"

#include "store/cgenrecordset.h"
#include "testdatafile.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

int addRule(TestDataFile &file, const PeriodicRule &r)
{
    // One arg() for every value, so that a text holding "%1" stays as it is.
    const auto number = [](int value) { return QString::number(value); };
    // Texts and dates pass through quote(), so a quote mark in a rule's text does not end the SQL
    // string.
    file.exec(u"INSERT INTO tPeriodique (Type, ProjetID, Prio, Tache, Description, Qui, Alarme, Periodicite, Param1, "
              "Param2, Heure, JourAvantCopie, DateDerniereCopie) VALUES (%1, %2, %3, %4, %5, %6, %7, %8, %9, %10, "
              "%11, %12, %13)"_s.arg(number(r.kind), number(r.project), number(r.priority), CGenDatabase::quote(r.text),
                                     CGenDatabase::quote(r.description), number(r.user), number(r.alarm),
                                     number(r.periodicity), number(r.param1), number(r.param2),
                                     CGenDatabase::quote(r.time), number(r.daysBefore),
                                     CGenDatabase::quote(r.last.toString(u"yyyy-MM-dd"_s))));
    // Takes the highest ID as that of the new row, which relies on IDs being given in ascending
    // order.
    return int(file.db.MaxValue(u"tPeriodique"_s, u"ID"_s));
}

QList<CPeriodicRecord> loadRules(TestDataFile &file, int kind, const QString &condition)
{
    QString sql = CPeriodicRecord::selectText(kind) + u" WHERE tPeriodique.Type = %1"_s.arg(kind);
    // The parentheses keep an OR inside condition from letting in rules of the other kind.
    if (!condition.isEmpty())
        sql += u" AND ("_s + condition + u')';
    QList<CPeriodicRecord> rules;
    std::unique_ptr<CGenRecordSet> rs;
    EXPECT_EQ(file.db.OpenRecordset(rs, sql + u" ORDER BY tPeriodique.ID"_s), 1) << file.error.message().toStdString();
    // When the query fails, rs may be null; the test is marked failed and the list stays empty.
    while (rs && file.db.Next(rs.get())) {
        rules.append(CPeriodicRecord());
        EXPECT_TRUE(rules.last().LoadRow(*rs));
    }
    return rules;
}
