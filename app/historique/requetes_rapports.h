#pragma once
#include "services/sqlite_db.h"
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt {

class DatabaseService;

// The fixed report queries, known by name. The device runs them on its own tables and the
// server runs the same statements on the rows it received, so that both give the same figures.
// A name outside this table is refused: nothing of a request ever becomes SQL.
namespace requetes_rapports {

// The statement of a named report for that many parameters (the sales report takes a fifth,
// the cashier, when one is chosen); nothing for an unknown name or a wrong count.
std::optional<QString> sql(const QString& nom, int parametres);
// The names the table holds.
QStringList noms();
}

// A statement and its arguments.
struct RequeteSql {
    QString sql;
    QVariantList args;
};

// Sales per category and currency of a period (both days included whatever the time); an empty
// branch means every branch. Categories are found by their server number.
RequeteSql requeteCategories(const QString& idm, const QString& idSuc, const QString& debut, const QString& fin);

// The analytics panel's questions. Empty filters mean all.
namespace requetes_analyse {
RequeteSql annees(const QString& idm);
RequeteSql devises(const QString& idm);
// Sales less discounts and quantities per month and currency of a year.
RequeteSql tendanceVentes(const QString& idm, const QString& annee, const QString& idSuc, const QString& devise, const QString& barcode);
// The payments recorded in the journal per month and currency of a year.
RequeteSql tendanceEncaissements(const QString& idm, const QString& annee, const QString& idSuc, const QString& devise);
// Sales less discounts of a month per category and currency, largest first.
RequeteSql parCategorie(const QString& idm, const QString& annee, int mois, const QString& devise, const QString& idSuc);
// A page of 25 products, by name.
RequeteSql produits(const QString& idm, const QString& recherche, int offset);
}

// Where the named reports run: the device's database or the product's server.
class SourceRapports {
public:
    virtual ~SourceRapports() = default;
    // The rows of one named report; throws std::runtime_error with a French message.
    virtual QCoro::Task<Lignes> requete(QString nom, QStringList parametres) = 0;
};

class SourceRapportsLocale : public SourceRapports {
public:
    explicit SourceRapportsLocale(DatabaseService& db) : _db(db) {}
    QCoro::Task<Lignes> requete(QString nom, QStringList parametres) override;

private:
    DatabaseService& _db;
};

// Posts action "query" with nom_rapport and params (a JSON array of texts) to the sales report
// script. The amounts that come as text are read as numbers (0 when they spell none).
class SourceRapportsServeur : public SourceRapports {
public:
    // repli: the message of a refusal that gives none.
    explicit SourceRapportsServeur(QString repli) : _repli(std::move(repli)) {}
    QCoro::Task<Lignes> requete(QString nom, QStringList parametres) override;
    static constexpr const char* script = "/zolt/mob/api_rapport_ventes.php";

private:
    QString _repli;
};
}
