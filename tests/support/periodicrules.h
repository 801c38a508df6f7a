#pragma once

#include "store/cperiodicrecord.h"

#include <QDate>
#include <QList>
#include <QString>

class TestDataFile;

/// One row of tPeriodique as a test writes it: by default a daily todo rule
/// of user 1 in project 1, last copied on 5 March 2001.
struct PeriodicRule {
    int kind = 0; // 0 todo, 1 event
    int project = 1;
    int priority = 2;
    QString text = QStringLiteral("Rule");
    QString description = QStringLiteral("About it");
    int user = 1;
    int alarm = 0;
    int periodicity = 0;
    int param1 = 0;
    int param2 = 0;
    QString time{};
    int daysBefore = 1;
    QDate last{2001, 3, 5};
};

/// Writes rule into file's tPeriodique; its ID.
int addRule(TestDataFile &file, const PeriodicRule &rule);

/// The rules of kind as the periodic list reads them, by ID; condition, when
/// given, narrows them further (an SQL condition on tPeriodique's columns).
QList<CPeriodicRecord> loadRules(TestDataFile &file, int kind, const QString &condition = QString());
