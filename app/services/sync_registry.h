#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace zolt {

using TestSecteur = bool (*)(const QString& secteur);

// One synchronised table: upload order, server action, label, sectors, extra row filter and
// the column that flags a row still to send.
struct SyncSpec {
    const char* table;
    const char* action;
    QString label;
    TestSecteur secteurOk;     // nullptr: every sector
    const char* extraWhere;    // nullptr: none
    const char* etatCol;

    bool applicable(const QString& secteur) const { return !secteurOk || secteurOk(secteur); }
};

// One downloadable stream (journal) or reference table.
struct PullSpec {
    QString cle;
    QString table;
    QString label;
    TestSecteur secteurOk;
    bool reference;
    QString etatCol;

    bool applicable(const QString& secteur) const { return !secteurOk || secteurOk(secteur); }
};

class SyncRegistry {
public:
    static const QList<SyncSpec>& specs();
    static bool contient(const QString& table);
    static std::optional<QString> etatColDe(const QString& table);
    // The upload flag of every table whose rows go up by it: the tables above, and those their
    // own screens send through a script of their own by the same flag (the savings members'
    // operations, the subscribers' services and zones). Every write of such a row marks it to
    // go up; none for a table that is not sent by a flag.
    static std::optional<QString> drapeauDe(const QString& table);
    // Every table that drapeauDe names a flag for, once each, in upload order then the others.
    static const QStringList& tablesADrapeau();
    static QList<SyncSpec> pourSecteur(const QString& secteur);
};

class PullRegistry {
public:
    static const QList<PullSpec>& journal();
    static const QList<PullSpec>& references();
    static QList<PullSpec> journalPour(const QString& secteur);
    static QList<PullSpec> referencesPour(const QString& secteur);
};
}
