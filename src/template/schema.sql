-- Template data file of version 01.06.00. A new data file is a byte copy of
-- the database built from this script; the upgrade of older files copies the
-- definitions of missing tables from it.
--
-- Column order matters: the log copy and the work tables address columns by
-- position. Text columns compare without regard to case.

CREATE TABLE tTache (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    Numero      INTEGER,
    Tache       TEXT COLLATE NOCASE,
    Description TEXT COLLATE NOCASE,
    Projet      INTEGER,
    Importance  INTEGER,
    Qui         INTEGER,
    DateCreate  TEXT COLLATE NOCASE,
    Quand       TEXT COLLATE NOCASE,
    Status      INTEGER,
    UpProjet    INTEGER,
    Alarme      INTEGER
);
CREATE INDEX ixTacheProjet ON tTache (Projet);
CREATE INDEX ixTacheUpProjet ON tTache (UpProjet);
-- Open tasks due on a day, or by a day: the day and week agenda.
CREATE INDEX ixTacheStatusQuand ON tTache (Status, Quand);
CREATE INDEX ixTacheQuand ON tTache (Quand);
CREATE INDEX ixTacheQui ON tTache (Qui);
CREATE INDEX ixTacheAlarme ON tTache (Alarme);

CREATE TABLE tLogTache (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    Numero      INTEGER,
    Tache       TEXT COLLATE NOCASE,
    Description TEXT COLLATE NOCASE,
    Projet      INTEGER,
    Importance  INTEGER,
    Qui         INTEGER,
    DateCreate  TEXT COLLATE NOCASE,
    Quand       TEXT COLLATE NOCASE,
    Status      INTEGER,
    UpProjet    INTEGER
);
CREATE INDEX ixLogTacheProjet ON tLogTache (Projet);
CREATE INDEX ixLogTacheQui ON tLogTache (Qui);
CREATE INDEX ixLogTacheQuand ON tLogTache (Quand);

CREATE TABLE tProjet (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    Nom         TEXT COLLATE NOCASE,
    MaxTaches   INTEGER,
    UpProjet    INTEGER
);
CREATE INDEX ixProjetUpProjet ON tProjet (UpProjet);

CREATE TABLE tCollaborateur (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    Nom         TEXT COLLATE NOCASE,
    Initiales   TEXT COLLATE NOCASE
);
CREATE INDEX ixCollaborateurInitiales ON tCollaborateur (Initiales);

CREATE TABLE tEvent (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    Event       TEXT COLLATE NOCASE,
    Description TEXT COLLATE NOCASE,
    Importance  INTEGER,
    Qui         INTEGER,
    Quand       TEXT COLLATE NOCASE,
    Alarme      INTEGER,
    Temps       TEXT COLLATE NOCASE
);
CREATE INDEX ixEventQuand ON tEvent (Quand);
CREATE INDEX ixEventQui ON tEvent (Qui);
CREATE INDEX ixEventAlarme ON tEvent (Alarme);

CREATE TABLE tPeriodique (
    ID                INTEGER PRIMARY KEY AUTOINCREMENT,
    Type              INTEGER,
    ProjetID          INTEGER,
    Prio              INTEGER,
    Tache             TEXT COLLATE NOCASE,
    Description       TEXT COLLATE NOCASE,
    Qui               INTEGER,
    Alarme            INTEGER,
    Periodicite       INTEGER,
    Param1            INTEGER,
    Param2            INTEGER,
    Heure             TEXT COLLATE NOCASE,
    JourAvantCopie    INTEGER,
    DateDerniereCopie TEXT COLLATE NOCASE
);
CREATE INDEX ixPeriodiqueType ON tPeriodique (Type);
CREATE INDEX ixPeriodiqueProjetID ON tPeriodique (ProjetID);

CREATE TABLE tAlarme (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    DateAlarme  TEXT COLLATE NOCASE,
    Periode     INTEGER,
    Parametre   INTEGER
);

CREATE TABLE tVersion (
    strVersion  TEXT COLLATE NOCASE
);
INSERT INTO tVersion (strVersion) VALUES ('01.06.00');

CREATE TABLE tPrintCst (
    ID          INTEGER PRIMARY KEY,
    strText     TEXT COLLATE NOCASE
);
INSERT INTO tPrintCst (ID, strText) VALUES (1, '++');
INSERT INTO tPrintCst (ID, strText) VALUES (2, '');
INSERT INTO tPrintCst (ID, strText) VALUES (3, '-');

-- Work tables of the reports: filled before a report, emptied by the next one.
CREATE TABLE tPrintTodo (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    tIndex      INTEGER,
    Projet      TEXT COLLATE NOCASE,
    upProjet    TEXT COLLATE NOCASE
);

CREATE TABLE tPrint (
    LogID       INTEGER,
    Projet      TEXT COLLATE NOCASE
);

CREATE TABLE tPrintAgenda (
    ID          INTEGER PRIMARY KEY,
    Jour        TEXT COLLATE NOCASE,
    Vide        TEXT COLLATE NOCASE,
    Temps       TEXT COLLATE NOCASE,
    Initiales   TEXT COLLATE NOCASE,
    Event       TEXT COLLATE NOCASE,
    Description TEXT COLLATE NOCASE
);

CREATE TABLE tPrintAlarm (
    ID          INTEGER PRIMARY KEY,
    Heure       TEXT COLLATE NOCASE,
    Jour1       TEXT COLLATE NOCASE,
    Jour2       TEXT COLLATE NOCASE,
    Jour3       TEXT COLLATE NOCASE,
    Jour4       TEXT COLLATE NOCASE,
    Jour5       TEXT COLLATE NOCASE,
    Jour6       TEXT COLLATE NOCASE,
    Jour7       TEXT COLLATE NOCASE,
    Groupe      TEXT COLLATE NOCASE
);

-- The log report reads the log rows listed in tPrint with their texts.
CREATE VIEW qryPrintLog AS
SELECT tLogTache.Quand AS Quand,
       tPrintCst.strText AS strText,
       tCollaborateur.Initiales AS Initiales,
       tLogTache.Numero AS Numero,
       tLogTache.Tache AS Tache,
       tLogTache.Description AS Description,
       tProjet.Nom AS Nom,
       tPrint.Projet AS Projet
FROM ((tPrint INNER JOIN tLogTache ON tPrint.LogID = tLogTache.ID)
      INNER JOIN tPrintCst ON tLogTache.Importance = tPrintCst.ID)
      INNER JOIN tCollaborateur ON tLogTache.Qui = tCollaborateur.ID
      INNER JOIN tProjet ON tLogTache.Projet = tProjet.ID;

-- Added in 01.04.00. Upgrading an older file creates whatever tables and
-- indexes below it lacks; new ones of this version go at the end.

-- The todo list of a project (and user), and the alarm check, read open
-- tasks only.
CREATE INDEX ixTacheStatusProjetQui ON tTache (Status, Projet, Qui);
CREATE INDEX ixTacheStatusAlarme ON tTache (Status, Alarme);

-- Which running program started the alarm program for an alarm, so that
-- every program that has the file open (on this machine or another) starts
-- each due alarm once. A claim names the alarm's moment: a moved alarm is
-- claimed anew.
CREATE TABLE tAlarmClaim (
    Alarme      INTEGER PRIMARY KEY,
    DateAlarme  TEXT COLLATE NOCASE,
    ClaimedAt   INTEGER,
    Claimant    TEXT COLLATE NOCASE
);

-- Calendar server sync (CalDAV). Addresses, ETags, tokens and UIDs compare
-- exactly, so these columns keep the binary collation.
-- The account of this data file; the password is kept in the desktop's
-- secret store, never here. Certificate: SHA-256 (hex) of a self-signed
-- server certificate the user accepted, empty when none.
CREATE TABLE tSyncAccount (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    Server      TEXT,
    UserName    TEXT,
    Certificate TEXT
);

-- The collections kept in step: Component VTODO for the tasks, VEVENT for
-- the events; SyncToken as the server last gave it.
CREATE TABLE tSyncCollection (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    Component   TEXT,
    Url         TEXT,
    DisplayName TEXT,
    Color       TEXT,
    SyncToken   TEXT,
    LastSync    TEXT
);

-- Every item as it stood at the last sync: its address and version on the
-- server, its UID, the local row (LocalTable tTache, tLogTache or tEvent)
-- and a fingerprint of that row's content, which tells a local change.
-- LocalSeen: when the sync first saw the local row changed, else empty.
CREATE TABLE tSyncItem (
    ID           INTEGER PRIMARY KEY AUTOINCREMENT,
    CollectionID INTEGER,
    Href         TEXT,
    ETag         TEXT,
    Uid          TEXT,
    LocalTable   TEXT,
    LocalID      INTEGER,
    Fingerprint  TEXT,
    LocalSeen    TEXT
);
CREATE UNIQUE INDEX ixSyncItemHref ON tSyncItem (CollectionID, Href);
CREATE INDEX ixSyncItemLocal ON tSyncItem (LocalTable, LocalID);
CREATE INDEX ixSyncItemUid ON tSyncItem (Uid);

-- iCalendar identities: the UID under which a task (Kind 0), event (1),
-- periodic rule (2) or log row (3) is exported, kept from one export to the
-- next so that other programs and calendar servers recognise the item.
-- Recurrence is empty, or the RECURRENCE-ID of the occurrence an item was
-- made from when a recurring component was imported as its occurrences.
CREATE TABLE tIcalUid (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    Kind        INTEGER,
    ItemID      INTEGER,
    UID         TEXT,
    Recurrence  TEXT
);
CREATE UNIQUE INDEX ixIcalUidItem ON tIcalUid (Kind, ItemID);
CREATE UNIQUE INDEX ixIcalUidUid ON tIcalUid (UID, Recurrence);

-- The tasks written, in the order of the writes, whoever wrote them: a list
-- on screen reads again only the tasks written since its last read. TaskID
-- 0 stands for a write that may change every task shown (a project's or a
-- user's row). Opening a file removes all but the latest entries.
CREATE TABLE tTacheChange (
    Seq    INTEGER PRIMARY KEY,
    TaskID INTEGER
);
CREATE TRIGGER trTacheInserted AFTER INSERT ON tTache
BEGIN INSERT INTO tTacheChange (TaskID) VALUES (NEW.ID); END;
CREATE TRIGGER trTacheUpdated AFTER UPDATE ON tTache
BEGIN INSERT INTO tTacheChange (TaskID) VALUES (NEW.ID); END;
CREATE TRIGGER trTacheDeleted AFTER DELETE ON tTache
BEGIN INSERT INTO tTacheChange (TaskID) VALUES (OLD.ID); END;
CREATE TRIGGER trProjetInserted AFTER INSERT ON tProjet
BEGIN INSERT INTO tTacheChange (TaskID) VALUES (0); END;
CREATE TRIGGER trProjetUpdated AFTER UPDATE ON tProjet
BEGIN INSERT INTO tTacheChange (TaskID) VALUES (0); END;
CREATE TRIGGER trProjetDeleted AFTER DELETE ON tProjet
BEGIN INSERT INTO tTacheChange (TaskID) VALUES (0); END;
CREATE TRIGGER trCollaborateurInserted AFTER INSERT ON tCollaborateur
BEGIN INSERT INTO tTacheChange (TaskID) VALUES (0); END;
CREATE TRIGGER trCollaborateurUpdated AFTER UPDATE ON tCollaborateur
BEGIN INSERT INTO tTacheChange (TaskID) VALUES (0); END;
CREATE TRIGGER trCollaborateurDeleted AFTER DELETE ON tCollaborateur
BEGIN INSERT INTO tTacheChange (TaskID) VALUES (0); END;

-- Added in 01.05.00: tables, indexes and triggers only. Upgrading an older
-- file creates whatever of them it lacks; new ones of this version go at the
-- end.

-- The end of an event (tEvent.ID): its last day ("%Y-%m-%d") and, for a
-- timed event, the time it ends on that day ("%H:%M", empty for an all-day
-- event). An event without a row lasts its day, or no time.
CREATE TABLE tEventEnd (
    Event       INTEGER PRIMARY KEY,
    Jour        TEXT COLLATE NOCASE,
    Temps       TEXT COLLATE NOCASE
);
CREATE INDEX ixEventEndJour ON tEventEnd (Jour);
CREATE TRIGGER trEventEndDeleted AFTER DELETE ON tEvent
BEGIN DELETE FROM tEventEnd WHERE Event = OLD.ID; END;

-- The time of day a task (tTache.ID) is due on its date ("%H:%M"); a task
-- without a row is due on its day.
CREATE TABLE tTacheDue (
    Tache       INTEGER PRIMARY KEY,
    Temps       TEXT COLLATE NOCASE
);
CREATE TRIGGER trTacheDueDeleted AFTER DELETE ON tTache
BEGIN DELETE FROM tTacheDue WHERE Tache = OLD.ID; END;

-- The iCalendar text an item came with, from a calendar server or an
-- imported file, under its UID and recurrence as in tIcalUid: written back,
-- it keeps everything this program does not own. The row of an item that
-- is gone is read by none.
CREATE TABLE tIcalSource (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    UID         TEXT,
    Recurrence  TEXT,
    Source      TEXT
);
CREATE UNIQUE INDEX ixIcalSourceUid ON tIcalSource (UID, Recurrence);

-- Added in 01.06.00: tables, indexes and triggers only, as in 01.05.00; new
-- ones of this version go at the end.

-- The mail address of a user (tCollaborateur.ID), the address other
-- calendar programs know the user by. A user without a row has none.
CREATE TABLE tCollaborateurMail (
    Collaborateur INTEGER PRIMARY KEY,
    Adresse       TEXT COLLATE NOCASE
);
CREATE INDEX ixCollaborateurMailAdresse ON tCollaborateurMail (Adresse);
CREATE TRIGGER trCollaborateurMailDeleted AFTER DELETE ON tCollaborateur
BEGIN DELETE FROM tCollaborateurMail WHERE Collaborateur = OLD.ID; END;

-- The last acknowledgement of the alarm of a task (Kind 1, tTache.ID) or an
-- event (Kind 2, tEvent.ID), here or on another device through a calendar
-- server. Alarm is the moment that rang, Acknowledged when it was dealt
-- with, Snoozed the moment it was put off to (empty when it was not), all
-- as local "yyyy-MM-dd HH:mm:ss" like tAlarme.DateAlarme. An item without a
-- row has no acknowledgement to tell.
CREATE TABLE tAlarmAck (
    Kind          INTEGER NOT NULL,
    Item          INTEGER NOT NULL,
    Alarm         TEXT COLLATE NOCASE,
    Acknowledged  TEXT COLLATE NOCASE,
    Snoozed       TEXT COLLATE NOCASE,
    PRIMARY KEY (Kind, Item)
);
CREATE TRIGGER trAlarmAckTaskDeleted AFTER DELETE ON tTache
BEGIN DELETE FROM tAlarmAck WHERE Kind = 1 AND Item = OLD.ID; END;
CREATE TRIGGER trAlarmAckEventDeleted AFTER DELETE ON tEvent
BEGIN DELETE FROM tAlarmAck WHERE Kind = 2 AND Item = OLD.ID; END;

-- How a periodic todo (tPeriodique.ID) repeats: Mode 1, from completion
-- (its next occurrence is copied only when the last copy is done, and the
-- occurrences that came meanwhile are not made). A rule without a row, or
-- with Mode 0, repeats from its due dates.
CREATE TABLE tPeriodiqueRepeat (
    Periodique  INTEGER PRIMARY KEY,
    Mode        INTEGER
);
CREATE TRIGGER trPeriodiqueRepeatDeleted AFTER DELETE ON tPeriodique
BEGIN DELETE FROM tPeriodiqueRepeat WHERE Periodique = OLD.ID; END;
