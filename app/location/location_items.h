#pragma once
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt {
class FusionLignes;

// The rental items of the branch: read, written and exchanged either on the local table or, when
// the device works online only, on the server's copy through the transport script.
namespace location_items {

const QStringList& categories();
const QStringList& typesTarif();
const QStringList& devises();

// The item fields the form edits.
struct SaisieItem {
    QString designation;
    QString prix;   // as typed: a comma counts as the decimal point
    QString categorie = QStringLiteral("VEHICULE");
    QString typeTarif = QStringLiteral("HEURE");
    QString devise = QStringLiteral("USD");
};

// The message refusing the entry, or nothing when it can be saved (the price is then in `prix`).
std::optional<QString> verifier(const SaisieItem& s, double& prix);

// Rows shown for a search: every row when empty, else those whose name, category, pricing,
// currency or price holds the lower-cased text, in their order.
QVariantList filtrer(const QVariantList& lignes, const QString& recherche);

// "$ 1 500,00": the currency's symbol and the amount in the French way.
QString prix(const QVariant& montant, const QString& devise);
// A stored number as it is held: a whole real keeps its ".0" ("10.0"); empty when absent.
QString nombreStocke(const QVariant& v);
// The creation time as "dd/MM/yyyy HH:mm", the stored text when it does not read as a date.
QString date(const QVariant& sys);

bool enLigne();
QCoro::Task<QVariantList> charger();
// A new item (returns its key) and an edited one; the deletion keeps the row with status "1".
QCoro::Task<QString> ajouter(SaisieItem s);
QCoro::Task<> modifier(qint64 id, SaisieItem s);
QCoro::Task<> supprimer(qint64 id);

// The manual exchanges, always on the local table. Both return the message to show and whether
// it tells a success.
struct Resultat {
    bool succes = false;
    QString message;
};
QCoro::Task<Resultat> exporter();
QCoro::Task<Resultat> importer();

// The steps both registers' exchanges share. The branch's rows waiting to go up (`idm`, `id_suc`
// and the SQL `condition` with its arguments, when given), sent through the one upload of a
// table's waiting rows, within the table's turn: as one JSON list in the field named after the
// table (with `idm` and `idsuc`, 10 s), then marked sent; `vide` when none waits, `succes` when
// the server took them, else the failure. Rows read back with the fields given (20 s) and merged
// by the function given.
QCoro::Task<Resultat> envoyerEnAttente(QString script, QString table, QString condition, QVariantList args, QString vide, QString succes);
QCoro::Task<Resultat> recevoirLignes(QString script, QList<QPair<QString, QString>> champs, void (*fusion)(const QVariantList&), QString succes);
// Merges the server's rows into the local table by their key, merchant and branch, each as sent
// unless the row of its key waits to go up here.
void fusionner(const QVariantList& lignes);
// One server row merged into `f`'s table so: a new row without the server's number; over the row
// of its key, the columns `repris` (with `absentesVides`, those the server's copy leaves out are
// written empty). A row without a key is left out.
void fusionnerLigne(FusionLignes& f, QVariantMap serveur, const QStringList& repris, bool absentesVides);
}
}
