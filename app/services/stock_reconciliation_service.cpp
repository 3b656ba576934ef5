#include "services/stock_reconciliation_service.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/ecriture_en_fond.h"
#include "services/journal_pull_service.h"
#include "services/preferences_service.h"
#include "services/stock_service.h"
#include "services/texte_valeur.h"
#include "services/travail_pour.h"
#include <cmath>
#include <stdexcept>

namespace zolt {

namespace {
const double seuilEcart = 0.0001;

struct Portee {
    QString idm;
    QString idsuc;
};

Portee portee()
{
    auto& p = PreferencesService::instance().init();
    return {p.texte(QStringLiteral("idm")), p.texte(QStringLiteral("idsuc"))};
}

bool enLigne() { return PreferencesService::instance().init().texte(QStringLiteral("internet_only")) == QLatin1String("oui"); }

QString aujourdhuiLocal() { return Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd")); }

// A quantity as the correction's motif writes it: always with a decimal (12.0, 12.5).
QString reelAvecDecimale(double x)
{
    if (x == std::round(x) && std::abs(x) < 1e15) return QString::number(x, 'f', 1);
    return QString::number(x, 'f', QLocale::FloatingPointShortest);
}

QString resumeInitial() { return QStringLiteral("réconciliation : aucune comparaison depuis le démarrage"); }

// The gaps of the merchant and branch: each live stocked product that has a server sheet and
// whose quantities differ, read in a worker on a connection of its own (the branch's 80,000
// products and their look-ups held the window's thread), then written in one short transaction
// in place of the ones before. Returns how many.
struct Ecart {
    QString barcode, produit;
    double local, serveur;
};

QCoro::Task<int> enregistrerEcarts(Portee p, QHash<QString, QVariantMap> fiches)
{
    const QList<Ecart> ecarts = co_await calculerEnFond(
        [p, fiches = std::move(fiches), chemin = DatabaseService::instance().chemin()]() mutable {
            QList<Ecart> r;
            SqliteDb db;
            ouvrirConnexionDeTravail(db, chemin);
            const Lignes produits = db.query(
                QStringLiteral("SELECT barcode, produit, qte FROM produits WHERE idm = ? AND id_suc = ? AND CAST(status AS TEXT) = '0'"
                               " AND nature <> 'Service' AND barcode IS NOT NULL AND barcode <> ''"),
                {p.idm, p.idsuc});
            for (const auto& prod : produits) {
                const QString bc = StockService::bcStr(prod.value(QStringLiteral("barcode")));
                const auto fiche = fiches.constFind(bc);
                if (fiche == fiches.constEnd()) continue;
                const double local = StockService::_toDouble(prod.value(QStringLiteral("qte")));
                const double serveur = StockService::_toDouble(fiche->value(QStringLiteral("qte")));
                if (std::abs(local - serveur) < seuilEcart) continue;
                QString nom = texteOuVide(prod.value(QStringLiteral("produit")));
                if (nom.isEmpty()) nom = texteOuVide(fiche->value(QStringLiteral("produit")));
                r.append({bc, nom, local, serveur});
            }
            fiches = {};
            return r;
        },
        poolTravauxLongs());
    const QString jour = aujourdhuiLocal();
    DatabaseService::instance().transaction([&](Transaction& t) {
        StockReconciliationService::_assurerTable(t.db());
        t.execute(QStringLiteral("DELETE FROM stock_ecarts WHERE idm = ? AND id_suc = ?"), {p.idm, p.idsuc});
        for (const Ecart& e : ecarts)
            t.execute(QStringLiteral("INSERT INTO stock_ecarts (idm, id_suc, barcode, produit, local, serveur, date_calcul)"
                                     " VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      {p.idm, p.idsuc, e.barcode, e.produit, e.local, e.serveur, jour});
    });
    co_return int(ecarts.size());
}

// The stock of every product of the branch recomputed from its journal, in a worker, by slices
// committed in short batches (on the window's thread, a branch of 80,000 products held it most of
// a second). The rows the back-fill added were weighed against each opening balance as they came:
// a balance never gives up a row written after it, so nothing else is removed here.
QCoro::Task<> reparerJournal(Portee p)
{
    co_await ecrireEnFond(DatabaseService::instance().chemin(), [p](Transaction& t, const RapportEcriture&) {
        StockService::recalculerToutDepuisJournal(t.db(), p.idsuc, p.idm, [&t] { t.pointDeLot(); });
        return true;
    });
}

// The products a batch of the laying below takes: each a look-up and a cache write by its key,
// then one rebuild of their balances, well within a batch's share of the write lock.
constexpr qsizetype figuresParLot = 100;

// The server's figure of each product whose stock here rests on an opening stock that is not the
// server's, laid as a reception lays it: the product's one account, at the position the server gave
// it, this device's rows still waiting to go up counted on top. Such a product was made here under a
// code the server already held (by its form or the products sheet), with a stock of its own: the
// server's sheet names the opening stock its figure starts from (its first sender's), and this
// device's opening balance differs from it. Left as it is, the device would keep its own stock for
// good; laid, what still differs afterwards is a real gap. The comparison lays nothing for a product
// whose balance here was already laid from a server figure (the reception keeps it current), for a
// figure given without a position (it counts no row of the server's order), nor for a sheet that
// names no opening stock (nothing tells where the difference comes from: it stays a gap to settle).
// In a worker, by batches of products committed in short transactions, each deciding from what the
// file holds when it writes; nothing is marked to go up (the balances and the cache are this
// device's reading of the server's figure). Returns how many products took the server's figure.
QCoro::Task<int> poserFiguresDuServeur(Portee p, QHash<QString, QVariantMap> fiches)
{
    co_return co_await ecrireEnFond(
        DatabaseService::instance().chemin(), [p, fiches = std::move(fiches)](Transaction& t, const RapportEcriture&) {
            SqliteDb& db = t.db();
            QStringList codes;
            for (auto it = fiches.cbegin(); it != fiches.cend(); ++it)
                if (StockService::numeroRecu(it.value()) && StockService::baseRecue(it.value())) codes << it.key();
            codes.sort();
            int poses = 0;
            for (qsizetype i = 0; i < codes.size(); i += figuresParLot) {
                QList<StockService::FigureRecue> lot;
                for (const QString& bc : codes.mid(i, figuresParLot)) {
                    const QVariantMap& fiche = *fiches.constFind(bc);
                    if (db.scalaire(QStringLiteral("SELECT EXISTS (SELECT 1 FROM reports_serveur WHERE idm = ?1 AND id_suc = ?2 AND barcode = ?3)"),
                                    {p.idm, p.idsuc, bc})
                            .toLongLong() != 0)
                        continue;
                    if (std::abs(StockService::reportDuProduit(db, bc, p.idsuc, p.idm) - *StockService::baseRecue(fiche)) < seuilEcart) continue;
                    StockService::retenirFigure(db, p.idsuc, p.idm, bc, fiche.value(QStringLiteral("qte")), StockService::numeroRecu(fiche), lot);
                }
                StockService::poserReportsRecus(db, p.idsuc, p.idm, lot);
                poses += int(lot.size());
                t.pointDeLot();
            }
            return poses;
        });
}

// Clears the running mark on every way out of a comparison.
struct MarqueComparaison {
    bool& enCours;
    explicit MarqueComparaison(bool& b) : enCours(b) { enCours = true; }
    ~MarqueComparaison() { enCours = false; }
};
}

StockReconciliationService& StockReconciliationService::instance()
{
    static auto* s = new StockReconciliationService;
    return *s;
}

StockReconciliationService::StockReconciliationService() : _resume(resumeInitial()) {}

QString StockReconciliationService::messageInjoignable()
{
    return QStringLiteral("Serveur injoignable : réessayez avec une connexion.");
}

void StockReconciliationService::definirEcarts(int n)
{
    if (n == _ecarts) return;
    _ecarts = n;
    emit ecartsChange(n);
}

void StockReconciliationService::reinitialiser()
{
    _ecarts = 0;
    _enCours = false;
    _resume = resumeInitial();
}

void StockReconciliationService::_assurerTable(SqliteDb& ex)
{
    ex.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS stock_ecarts (id INTEGER PRIMARY KEY AUTOINCREMENT, idm TEXT NOT NULL,"
                           " id_suc TEXT NOT NULL, barcode TEXT NOT NULL, produit TEXT DEFAULT '', local REAL DEFAULT 0,"
                           " serveur REAL DEFAULT 0, date_calcul TEXT DEFAULT '')"));
    ex.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_stock_ecarts ON stock_ecarts (idm, id_suc, barcode)"));
}

Lignes StockReconciliationService::charger()
{
    const Portee p = portee();
    SqliteDb& db = DatabaseService::instance().db();
    _assurerTable(db);
    Lignes l = db.query(QStringLiteral("SELECT * FROM stock_ecarts WHERE idm = ? AND id_suc = ? ORDER BY produit ASC"), {p.idm, p.idsuc});
    instance().definirEcarts(int(l.size()));
    return l;
}

int StockReconciliationService::rafraichirCompteur()
{
    try {
        return int(charger().size());
    } catch (const std::exception& e) {
        journal(QStringLiteral("[Reconciliation] compteur : ") + QString::fromUtf8(e.what()));
        return instance()._ecarts;
    }
}

QCoro::Task<bool> StockReconciliationService::reconcilier()
{
    auto& self = instance();
    if (self._enCours) {
        self._raisonReport = QStringLiteral("comparaison déjà en cours");
        co_return false;
    }
    MarqueComparaison marque(self._enCours);
    self._raisonReport.clear();
    try {
        if (enLigne()) co_return true;
        const Portee p = portee();
        if (p.idm.isEmpty() || p.idsuc.isEmpty()) {
            self._raisonReport = QStringLiteral("aucun compte connecté");
            co_return false;
        }
        // Each step goes on only while the user stays on this merchant and branch.
        const TravailPour pour = TravailPour::courant();
        if (JournalPullService::instance().receptionEnCours()) {
            self._raisonReport = QStringLiteral("réception du journal en cours");
            co_return false;
        }

        const std::optional<int> ajoutees = co_await JournalPullService::instance().completerJournalLocal();
        if (!ajoutees) {
            self._raisonReport = JournalPullService::instance().receptionEnCours() ? QStringLiteral("réception du journal en cours")
                                                                                   : QStringLiteral("journal du serveur incomplet");
            co_return false;
        }
        pour.verifier();

        co_await reparerJournal(p);
        pour.verifier();

        auto fiches = co_await JournalPullService::instance().fichesServeur();
        pour.verifier();
        if (!fiches) {
            self._raisonReport = QStringLiteral("réponse du serveur invalide");
            co_return false;
        }
        if (fiches->isEmpty()) {
            self._raisonReport = QStringLiteral("aucune fiche produit sur le serveur");
            co_return false;
        }

        // The server's figure laid where this device's stock rests on an opening stock of its own:
        // what still differs then is a real gap.
        const int poses = co_await poserFiguresDuServeur(p, *fiches);
        pour.verifier();
        if (poses > 0) journal(QStringLiteral("[Reconciliation] chiffre du serveur posé pour %1 produit(s)").arg(poses));

        const int n = co_await enregistrerEcarts(p, std::move(*fiches));
        pour.verifier();
        self.definirEcarts(n);
        self._resume = QStringLiteral("réconciliation : %1 ligne(s) de journal ajoutée(s), %2 écart(s) à décider").arg(*ajoutees).arg(n);
        journal(QStringLiteral("[Reconciliation] ") + self._resume);
        co_return true;
    } catch (const TravailCoupe&) {
        self._raisonReport = QStringLiteral("changement de compte ou de succursale");
        co_return false;
    } catch (const SqliteErreur& e) {
        self._resume = QStringLiteral("réconciliation : ") + QString::fromUtf8(e.what());
        self._raisonReport = QStringLiteral("base de données indisponible");
        journal(QStringLiteral("[Reconciliation] ") + QString::fromUtf8(e.what()));
        co_return false;
    } catch (const std::exception& e) {
        // What remains is the server's exchange: no answer, or an answer the network layer refused.
        self._resume = QStringLiteral("réconciliation : ") + QString::fromUtf8(e.what());
        self._raisonReport = QStringLiteral("serveur injoignable");
        journal(QStringLiteral("[Reconciliation] ") + QString::fromUtf8(e.what()));
        co_return false;
    }
}

int StockReconciliationService::garderLocal(const QStringList& barcodes)
{
    if (barcodes.isEmpty()) return 0;
    auto& prefs = PreferencesService::instance().init();
    const Portee p = portee();
    const QString nom = prefs.texte(QStringLiteral("nom"), QStringLiteral("Admin"));
    const QString email = prefs.texte(QStringLiteral("email"));
    const QString jour = aujourdhuiLocal();
    const qint64 ms = Horloge::maintenant().toMSecsSinceEpoch();
    int n = 0;
    DatabaseService::instance().transaction([&](Transaction& t) {
        SqliteDb& ex = t.db();
        _assurerTable(ex);
        for (const auto& brut : barcodes) {
            const QString bc = StockService::bcStr(brut);
            const Lignes ecart = ex.query(QStringLiteral("SELECT local, serveur FROM stock_ecarts WHERE idm = ? AND id_suc = ? AND barcode = ? LIMIT 1"),
                                          {p.idm, p.idsuc, bc});
            if (ecart.isEmpty()) continue;
            const double local = StockService::_toDouble(ecart[0].value(QStringLiteral("local")));
            const double serveur = StockService::_toDouble(ecart[0].value(QStringLiteral("serveur")));
            const double d = local - serveur;
            const Lignes fiche = ex.query(QStringLiteral("SELECT id, produit, pa, pv FROM produits WHERE barcode = ? AND idm = ? AND id_suc = ? LIMIT 1"),
                                          {bc, p.idm, p.idsuc});
            const auto retirerEcart = [&] {
                ex.execute(QStringLiteral("DELETE FROM stock_ecarts WHERE idm = ? AND id_suc = ? AND barcode = ?"), {p.idm, p.idsuc, bc});
            };
            if (fiche.isEmpty() || std::abs(d) < seuilEcart) {
                retirerEcart();
                continue;
            }
            StockService::ensureReportInitial(ex, bc, p.idsuc, p.idm);
            // The opening balance gives up d and the correction adds it back: nothing moves here,
            // while the server, which receives only the correction, moves by d.
            StockService::abaisserReport(ex, bc, p.idsuc, p.idm, d, local);
            const QString cle = QStringLiteral("RECON_%1_%2_%3").arg(bc, p.idsuc).arg(ms);
            QVariantMap correction = StockService::champsVidesMouvement();
            correction.insert(QVariantMap{
                {"produit", texteOuVide(fiche[0].value(QStringLiteral("produit")))},
                {"pa", StockService::_toDouble(fiche[0].value(QStringLiteral("pa")))},
                {"pv", 0.0},
                {"qte", d},
                {"status", QStringLiteral("0")},
                {"barcode", bc},
                {"date_operation", jour},
                {"num", cle},
                {"iu", cle},
                {"id_produit", texteOuVide(fiche[0].value(QStringLiteral("id")))},
                {"user", nom},
                {"id_user", email},
                {"operation", QStringLiteral("Inventaire")},
                {"idm", p.idm},
                {"id_suc", p.idsuc},
                {"new_qte", local},
                {"etat", QStringLiteral("no")},
                {"motif", QStringLiteral("Reconciliation : quantite de l appareil retenue par l administrateur (local %1, serveur %2)")
                              .arg(reelAvecDecimale(local), reelAvecDecimale(serveur))},
            });
            t.insert(QStringLiteral("entre_sorties"), DatabaseService::filtrerColonnes(ex, QStringLiteral("entre_sorties"), correction));
            StockService::recomputeProduit(ex, bc, p.idsuc, p.idm);
            retirerEcart();
            ++n;
        }
    });
    rafraichirCompteur();
    AutoSyncService::instance().notifyWrite(QStringLiteral("entre_sorties"));
    return n;
}

QCoro::Task<int> StockReconciliationService::prendreServeur(QStringList barcodes)
{
    if (barcodes.isEmpty()) co_return 0;
    const auto fiches = co_await JournalPullService::instance().fichesServeur();
    if (!fiches || fiches->isEmpty()) throw std::runtime_error(messageInjoignable().toStdString());
    const int n = co_await JournalPullService::instance().alignerSurServeur(barcodes, *fiches);
    _retirer(barcodes);
    co_return n;
}

int StockReconciliationService::_retirer(const QStringList& barcodes)
{
    if (barcodes.isEmpty()) return 0;
    const Portee p = portee();
    SqliteDb& db = DatabaseService::instance().db();
    _assurerTable(db);
    int n = 0;
    for (const auto& bc : barcodes)
        n += db.execute(QStringLiteral("DELETE FROM stock_ecarts WHERE idm = ? AND id_suc = ? AND barcode = ?"), {p.idm, p.idsuc, bc});
    rafraichirCompteur();
    return n;
}

void StockReconciliationService::brancherSurSynchronisation()
{
    AutoSyncService::instance().setReconciliation([]() -> QCoro::Task<std::pair<bool, QString>> {
        const bool ok = co_await reconcilier();
        co_return std::make_pair(ok, ok ? dernierResume() : raisonReport());
    });
}
}
