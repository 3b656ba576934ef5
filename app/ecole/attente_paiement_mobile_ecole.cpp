/*
 * Holds mobile money payments of school fees in a local table until their sale row is written.
 * memoriser() stores the prepared row as JSON under its `iu`, with the gateway's reference;
 * verifierEnAttente() later asks the gateway about each stored one and hands the confirmed ones to
 * enregistrerVenteFrais(), which writes the sale and ends the wait. A sale that fails to be
 * written throws before its wait is removed, so the next check tries it again.
 */
#include "ecole/attente_paiement_mobile_ecole.h"
#include "ecole/ecole_data_service.h"
#include "ecole/inscription_ecole_service.h"
#include "services/database_service.h"
#include "services/passerelle_mobile_money.h"
#include "services/texte_valeur.h"
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

namespace zolt::attente_mobile_ecole {

namespace {
// Used by the insert only; the other statements spell the name out, so a rename must touch them
// too.
const QString table = QStringLiteral("paiements_mobile_ecole_attente");

// Called before the table is used, since no order is imposed on the functions below; it does
// nothing when the table exists.
void creerTable()
{
    bdd().execute(QStringLiteral("CREATE TABLE IF NOT EXISTS paiements_mobile_ecole_attente ("
                                 "iu TEXT PRIMARY KEY, transaction_id TEXT NOT NULL, ligne TEXT NOT NULL)"));
}
}

void memoriser(const QString& transactionId, const QVariantMap& ligne)
{
    creerTable();
    const QString json = QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(ligne)).toJson(QJsonDocument::Compact));
    // Replacing on `iu` means a payment kept twice stays one row, with the latest reference.
    bdd().insert(table, {{QStringLiteral("iu"), ligne.value(QStringLiteral("iu"))}, {QStringLiteral("transaction_id"), transactionId}, {QStringLiteral("ligne"), json}},
                 Conflit::Remplacer);
}

void oublier(const QString& iu)
{
    creerTable();
    bdd().execute(QStringLiteral("DELETE FROM paiements_mobile_ecole_attente WHERE iu=?"), {iu});
}

// The row is taken by value: it is changed here and must outlive the awaits.
QCoro::Task<> enregistrerVenteFrais(QVariantMap ligne)
{
    // In a sale row, `operation` holds the school year and `barcode` the matricule.
    const QString annee = texteOuVide(ligne.value(QStringLiteral("operation")));
    const QString matricule = texteOuVide(ligne.value(QStringLiteral("barcode")));
    auto inscriptions = std::make_shared<InscriptionEcoleService>();
    // A past year's payment carries the class and section of that year's enrolment.
    try {
        inscriptions->refresh();
        if (annee != inscriptions->anneeCourante()) {
            const auto ins = co_await inscriptions->getInscription(annee, matricule);
            if (ins) {
                const QString classe = texteOuVide(ins->value(QStringLiteral("classe")));
                const QString section = texteOuVide(ins->value(QStringLiteral("section")));
                // An empty value does not erase what the row was prepared with. A failed lookup is
                // ignored too: the payment matters more than its class.
                if (!classe.isEmpty()) ligne.insert(QStringLiteral("print_resto"), classe);
                if (!section.isEmpty()) ligne.insert(QStringLiteral("tableid"), section);
            }
        }
    } catch (const std::exception&) {
    }
    auto donnees = std::make_shared<EcoleDataService>();
    donnees->refresh();
    const QString iu = texteOuVide(ligne.value(QStringLiteral("iu")));
    if (!donnees->online()) {
        // A payment may be confirmed twice: by the register's check and by the page's own check
        // when the page was closed but not yet freed. The row, the enrolment's paid total and
        // the end of its wait are one transaction, and nothing is awaited inside it.
        creerTable();
        inscriptions->enregistrerPaiementLocal(ligne, [&iu](Transaction& t) {
            t.execute(QStringLiteral("DELETE FROM paiements_mobile_ecole_attente WHERE iu=?"), {iu});
        });
        co_return;
    }
    // The wait ends only after the server took the sale; an exception here leaves the row in the
    // table.
    co_await donnees->addPaiementScolaireOnline(EcoleDataService::champsDeLigne(ligne));
    oublier(iu);
    try {
        // The paid total is summed again from the recorded payments, not increased: 50 and 20 give
        // 70 however often this runs. A failure is swallowed because the sale itself is already
        // stored.
        const auto payes = co_await donnees->getPayesParCategorie(matricule, annee);
        double total = 0;
        for (double v : payes) total += v;
        co_await inscriptions->majMontantPaye(annee, matricule, total);
    } catch (const std::exception&) {
    }
}

QCoro::Task<QStringList> verifierEnAttente()
{
    creerTable();
    QStringList enregistres;
    // Read in full before the first await, so the deletions made in the loop do not disturb it.
    const Lignes enAttente = bdd().rawQuery(QStringLiteral("SELECT iu, transaction_id, ligne FROM paiements_mobile_ecole_attente ORDER BY iu"));
    for (const QVariantMap& l : enAttente) {
        const QString code = co_await PasserelleMobileMoney::etatReference(l.value(QStringLiteral("transaction_id")).toString());
        if (code == QLatin1String("1")) {
            oublier(l.value(QStringLiteral("iu")).toString());
            continue;
        }
        // "1" dropped the payment above and "0" records it; any other answer leaves it for a later
        // check.
        if (code != QLatin1String("0")) continue;
        const QVariantMap ligne = QJsonDocument::fromJson(l.value(QStringLiteral("ligne")).toString().toUtf8()).object().toVariantMap();
        // Caught payment by payment, so one that cannot be written does not hold back the next
        // ones.
        try {
            co_await enregistrerVenteFrais(ligne);
            enregistres << texteOuVide(ligne.value(QStringLiteral("facture")));
        } catch (const std::exception& e) {
            qWarning().noquote() << QStringLiteral("⚠️ [mobile money] Paiement confirmé toujours non enregistré : ") + texteErreurEcole(e);
        }
    }
    co_return enregistres;
}
}
