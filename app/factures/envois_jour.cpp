#include "factures/envois_jour.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/envoi_par_lots.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/stock_service.h"
#include "services/texte_valeur.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <memory>

namespace zolt {

namespace {
constexpr auto delaiEnvoi = std::chrono::seconds(30);
constexpr auto delaiJournaliers = std::chrono::seconds(10);

QString aujourdhui() { return Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd")); }

QString jsonLignes(const QList<QVariantMap>& lignes)
{
    QJsonArray a;
    for (const auto& l : lignes) a.append(QJsonObject::fromVariantMap(l));
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

// The server's refusal of a push's rows, empty when it took them. A request that got no answer
// goes to the console; so does the server's own message, unless `message` takes it.
QString refusDe(const ReponseApi& r, QString* message = nullptr)
{
    if (!r.ok) {
        journal(r.erreur);
        return r.erreur.isEmpty() ? QStringLiteral("Erreur réseau") : r.erreur;
    }
    if (r.statutHttp != 200) return QStringLiteral("Erreur serveur : ") + QString::number(r.statutHttp);
    if (!r.succes()) {
        if (message) *message = r.message();
        else journal(r.message());
        return r.message().isEmpty() ? QStringLiteral("Échec de la synchronisation") : r.message();
    }
    return QString();
}

// The server's figure of each product it kept, or that the sales and movements it took name, at
// its position, as its answer names it: the product's one account, its rows still waiting here
// counted on top. (A product the server holds under another key takes that key from the
// background upload, which sends it too.)
void poserLesFiguresDeLaReponse(DatabaseService& db, const QString& idm, const QByteArray& corps, const QSet<qint64>& envoyes)
{
    if (corps.isEmpty() || envoyes.isEmpty()) return;
    db.transaction([&](Transaction& t) { StockService::poserFiguresDeLaReponse(t.db(), idm, corps, envoyes); });
}

struct Prefs {
    QString idm, idsuc;
    static Prefs lire()
    {
        auto& p = prefs();
        return {p.texte(QStringLiteral("idm")), p.texte(QStringLiteral("idsuc"))};
    }
};
}

QCoro::Task<> EnvoisJour::tout()
{
    auto& p = prefs();
    if (p.texte(QStringLiteral("reseau_local")) == QLatin1String("oui")) journal(QStringLiteral("reseau local client"));
    else co_await envoiProduitsFacture();
    co_await envoiVentesJour();
    co_await envoiEntreesJour();
    co_await envoiJournaliers();
    const QString secteur = prefs().texte(QStringLiteral("secteur"));
    if (secteur == QLatin1String("RESTAURANT") || secteur == QLatin1String("SALON DE COIFFURE MIXTE")) {
        co_await envoiTables();
        co_await envoiServeurs();
    }
}

QCoro::Task<> EnvoisJour::envoiProduitsFacture()
{
    occupe(true);
    try {
        co_await _db.init();
        auto& p = prefs();
        const Prefs c = Prefs::lire();
        const QString facture = p.texte(QStringLiteral("facture"), QStringLiteral("non"));
        const QString sansStock = p.texte(QStringLiteral("vendre_sans_stock"));
        const Lignes codes = _db.rawQuery(QStringLiteral("SELECT DISTINCT barcode FROM ventes WHERE facture = ? AND idm = ? AND id_suc = ?"),
                                          {facture, c.idm, c.idsuc});
        if (codes.isEmpty()) {
            journal(QStringLiteral("Aucun produit trouve dans cette facture !"));
        } else {
            QStringList places;
            QVariantList args{c.idm, c.idsuc};
            for (const auto& l : codes) {
                places << QStringLiteral("?");
                args << texteOuVide(l.value(QStringLiteral("barcode")));
            }
            const Lignes produits = _db.rawQuery(QStringLiteral("SELECT * FROM produits WHERE idm = ? AND id_suc = ? AND status = 0 AND barcode IN (") +
                                                     places.join(QLatin1Char(',')) + QStringLiteral(") ORDER BY id DESC"),
                                                 args);
            if (produits.isEmpty()) {
                journal(QStringLiteral("Aucune donnee a synchroniser !"));
            } else {
                QList<QVariantMap> envoi;
                for (const auto& pr : produits) {
                    QVariantMap copie = pr;
                    try {
                        const QString code = StockService::bcStr(pr.value(QStringLiteral("barcode")));
                        const QString suc = valeurVide(pr.value(QStringLiteral("id_suc"))) ? c.idsuc : texteOuVide(pr.value(QStringLiteral("id_suc")));
                        if (!code.isEmpty() && !suc.isEmpty())
                            // The opening stock as the background upload sends it: a product whose
                            // balance is not laid yet holds its stock in its cache alone.
                            copie[QStringLiteral("_base")] = StockService::reportDuProduit(_db.db(), code, suc, c.idm);
                    } catch (const std::exception&) {
                        // This row goes without its opening stock.
                    }
                    envoi << copie;
                }
                const QString script = QStringLiteral("/zolt/mob/sync_produits1ok.php");
                ChampsFormulaire champs;
                champs << qMakePair(QStringLiteral("produits"), jsonLignes(envoi)) << qMakePair(QStringLiteral("idm"), c.idm)
                       << qMakePair(QStringLiteral("idsuc"), c.idsuc) << qMakePair(QStringLiteral("vendre_sans_stock"), sansStock);
                const ReponseApi r = co_await ApiHttp::instance().post(script, champs, delaiEnvoi);
                if (!r.ok) journal(QStringLiteral("Erreur de synchronisation: ") + r.erreur);
                else if (r.statutHttp != 200) journal(QStringLiteral("Erreur serveur sync produits"));
                else if (!r.succes()) journal(r.message());
                else {
                    QSet<qint64> envoyes;
                    for (const auto& pr : produits) envoyes.insert(pr.value(QStringLiteral("id")).toLongLong());
                    poserLesFiguresDeLaReponse(_db, c.idm, r.corps, envoyes);
                }
            }
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur de synchronisation: ") + QString::fromUtf8(e.what()));
    }
    occupe(false);
}

namespace {
// Sales and stock movements of the day waiting to go up: posted, then the rows still as sent
// marked, within the table's turn of the uploads by hand. The server takes them all or none; once
// they are marked, the figure it answers of each product they name is laid as the background
// upload lays it, so that a count the server works again because of them shows here at once.
QCoro::Task<> envoiDuJour(DatabaseService& db, QString table, QString champ, QString script, QString extraWhere)
{
    try {
        co_await db.init();
        const Prefs c = Prefs::lire();
        EnvoiEnAttente envoi;
        envoi.table = table;
        envoi.condition = QStringLiteral("idm = ? AND id_suc = ? AND date_operation = ?");
        envoi.arguments = {c.idm, c.idsuc, aujourdhui()};
        envoi.conditionMarque = extraWhere;
        struct ReponsePrise {
            QByteArray corps;
            QSet<qint64> acquittes;   // the rows posted, which the server took
        };
        const auto reponse = std::make_shared<ReponsePrise>();
        const ResultatEnAttente fait = co_await envoyerEnAttente(envoi, [c, champ, script, reponse](const Lignes& lignes) -> QCoro::Task<QString> {
            ChampsFormulaire champs;
            champs << qMakePair(champ, jsonLignes(lignes)) << qMakePair(QStringLiteral("idm"), c.idm);
            const ReponseApi r = co_await ApiHttp::instance().post(script, champs, delaiEnvoi);
            const QString refus = refusDe(r);
            if (refus.isEmpty()) {
                reponse->corps = r.corps;
                for (const auto& l : lignes) reponse->acquittes.insert(l.value(QStringLiteral("id")).toLongLong());
            }
            co_return refus;
        });
        if (fait.refus.isEmpty() && !reponse->corps.isEmpty()) poserLesFiguresDeLaReponse(db, c.idm, reponse->corps, reponse->acquittes);
    } catch (const std::exception& e) {
        journal(QString::fromUtf8(e.what()));
    }
}
}

QCoro::Task<> EnvoisJour::envoiVentesJour()
{
    occupe(true);
    // Open cart lines and credit sales not yet paid stay pending.
    const QString table = QStringLiteral("ventes"), script = QStringLiteral("/zolt/mob/sync_ventes.php");
    const QString condition = QStringLiteral("CAST(status AS TEXT) NOT IN ('3', '5')");
    co_await envoiDuJour(_db, table, table, script, condition);
    occupe(false);
}

QCoro::Task<> EnvoisJour::envoiEntreesJour()
{
    occupe(true);
    const QString table = QStringLiteral("entre_sorties"), champ = QStringLiteral("entrees");
    const QString script = QStringLiteral("/zolt/mob/sync_entrees.php");
    co_await envoiDuJour(_db, table, champ, script, QString());
    occupe(false);
}

QCoro::Task<> EnvoisJour::envoiJournaliers()
{
    try {
        co_await _db.init();
        const Prefs c = Prefs::lire();
        const QDateTime maintenant = Horloge::maintenant();
        const QString debut = maintenant.addSecs(-259200).date().toString(QStringLiteral("yyyy-MM-dd"));
        // The last three days' rows waiting to go up, marked sent once the server took them: sent
        // again by the background pass, each would be a row that holds no change.
        EnvoiEnAttente envoi;
        envoi.table = QStringLiteral("journaliers");
        envoi.condition = QStringLiteral("idm = ? AND id_suc = ? AND date_operation BETWEEN ? AND ?");
        envoi.arguments = {c.idm, c.idsuc, debut, aujourdhui()};
        co_await envoyerEnAttente(envoi, [c](const Lignes& lignes) -> QCoro::Task<QString> {
            ChampsFormulaire champs;
            champs << qMakePair(QStringLiteral("journaliers"), jsonLignes(lignes)) << qMakePair(QStringLiteral("idm"), c.idm)
                   << qMakePair(QStringLiteral("idsuc"), c.idsuc);
            const ReponseApi r = co_await ApiHttp::instance().post(QStringLiteral("/zolt/mob/sync_journaliers.php"), champs, delaiJournaliers);
            QString refus;
            if (!r.ok) refus = r.erreur;
            else if (r.statutHttp != 200) refus = QStringLiteral("Erreur serveur : ") + QString::number(r.statutHttp);
            else if (!r.succes()) refus = r.message().isEmpty() ? QStringLiteral("Échec de la synchronisation") : r.message();
            if (!refus.isEmpty()) journal(refus);
            co_return refus;
        });
    } catch (const std::exception& e) {
        journal(QString::fromUtf8(e.what()));
    }
}

namespace {
// The branch's rows of a restaurant table waiting to go up, posted with the branch in the field
// `champBranche`, then marked sent unless changed meanwhile: within the table's turn of the
// uploads, so that neither a second push nor the background pass sends them again. A row the
// server holds already is not sent: this device's older copy would undo another device's change.
// The server's own refusal of the rows (its message) goes to `refusServeur`.
QCoro::Task<ResultatEnAttente> envoiBranche(DatabaseService& db, QString table, QString champ, QString script, QString champBranche,
                                            std::shared_ptr<QString> refusServeur)
{
    co_await db.init();
    const Prefs c = Prefs::lire();
    EnvoiEnAttente envoi;
    envoi.table = table;
    envoi.condition = QStringLiteral("idm = ? AND id_suc = ?");
    envoi.arguments = {c.idm, c.idsuc};
    co_return co_await envoyerEnAttente(envoi, [c, champ, script, champBranche, refusServeur](const Lignes& lignes) -> QCoro::Task<QString> {
        ChampsFormulaire champs;
        champs << qMakePair(champ, jsonLignes(lignes)) << qMakePair(QStringLiteral("idm"), c.idm) << qMakePair(champBranche, c.idsuc);
        const ReponseApi r = co_await ApiHttp::instance().post(script, champs, delaiEnvoi);
        co_return refusDe(r, refusServeur.get());
    });
}
}

QCoro::Task<> EnvoisJour::envoiTables()
{
    occupe(true);
    try {
        const auto refus = std::make_shared<QString>();
        const ResultatEnAttente r = co_await envoiBranche(_db, QStringLiteral("tbl"), QStringLiteral("tables"), QStringLiteral("/zolt/mob/sync_tables.php"),
                                                          QStringLiteral("idsuc"), refus);
        if (r.lignes > 0 && r.refus.isEmpty()) journal(QStringLiteral("Tables synchronisees en ligne avec succes !"));
        else if (!refus->isNull() && _rappels.message) _rappels.message(*refus);
    } catch (const std::exception& e) {
        journal(QString::fromUtf8(e.what()));
    }
    occupe(false);
}

QCoro::Task<> EnvoisJour::envoiServeurs()
{
    occupe(true);
    try {
        const auto refus = std::make_shared<QString>();
        co_await envoiBranche(_db, QStringLiteral("serveurs"), QStringLiteral("serveurs"), QStringLiteral("/zolt/mob/sync_serveurs.php"), QStringLiteral("id_suc"),
                              refus);
        if (!refus->isNull()) journal(*refus);
    } catch (const std::exception& e) {
        journal(QString::fromUtf8(e.what()));
    }
    occupe(false);
}
}
