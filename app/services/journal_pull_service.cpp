#include "services/journal_pull_service.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/ecriture_par_lots.h"
#include "services/fusion_lignes.h"
#include "services/preferences_service.h"
#include "services/stock_service.h"
#include "services/sync_registry.h"
#include "services/texte_valeur.h"
#include "services/travail_en_fond.h"
#include "services/travail_pour.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>
#include <optional>

namespace zolt {

namespace {
// The order the completion of the journal writes a page's groups in: group g of the page's `gp`
// groups of products and `gl` groups of sale lines and movements. Where the server numbers its
// product rows, the products go first (the completion lays no figure over a product it holds, so
// no copy of a waiting row is weighed late): a product whose code changed on the server follows it here before the rows the server
// now serves under the new code land, and its figure, laid at its position, counts those of them
// numbered at or before it, which it then takes as they arrive rather than counting them again
// (landing first under a code no product here held, they were weighed against nothing). A figure
// without a position counts only the rows held when it is laid: its page's rows go first.
bool produitsNumerotes(const QList<QVariantMap>& produits)
{
    return !produits.isEmpty() && std::all_of(produits.cbegin(), produits.cend(), [](const QVariantMap& l) {
        return StockService::numeroRecu(l).has_value();
    });
}
qsizetype groupeDansLOrdre(qsizetype g, qsizetype gl, qsizetype gp, bool produitsDabord)
{
    if (!produitsDabord) return g;
    return g < gp ? gl + g : g - gp;
}
const char* const scriptImport = "/zolt/mob/api_dashboard_import.php";
const QStringList colonnesRetireesJournal = {"id", "id_local", "sync", "maj", "sys", "created_at", "updated_at", "sync_status", "device_id"};
const QStringList colonnesProduitPull = {"produit", "pa", "pv", "prix_gros", "remise", "id_categorie", "point", "stoc_risque", "dateexp",
                                         "tva", "nature", "emplacement", "fournisseur", "devise", "unite_base", "unite_gros", "qte_par_gros",
                                         "status"};

bool cleFactice(const QString& iu) { return iu.isEmpty() || iu == QLatin1String("no") || iu == QLatin1String("0") || iu == QLatin1String("null"); }

// Opening balances and cart lines never travel: each device builds its own.
bool ligneIgnoree(const QString& table, const QVariantMap& l)
{
    if (texteOuVide(l.value(QStringLiteral("operation"))) == QLatin1String("Report initial")) return true;
    if (table == QLatin1String("ventes") && texteOuVide(l.value(QStringLiteral("status"))) == QLatin1String("3")) return true;
    return cleFactice(texteOuVide(l.value(QStringLiteral("iu"))));
}

ChampsFormulaire champsPull(const QString& action, const QString& idm, const QString& idsuc)
{
    return {{QStringLiteral("action"), action}, {QStringLiteral("idm"), idm}, {QStringLiteral("id_suc"), idsuc}};
}

QString texteJson(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

// Rows of a page merged per group, in short transactions: a group is a few milliseconds of work,
// whatever the journal's size.
constexpr qsizetype ligneParGroupe = 50;
// A line of the journal (a sale, a movement) has its product's stock recomputed at its group's
// end, which reads the product's whole journal: on a branch of a thousand movements a product,
// fifty lines made a unit of 250 ms on two loaded cores, which the window and the other writers
// waited for whole. Ten keep it under about 70 ms there.
constexpr qsizetype ligneJournalParGroupe = 10;

qsizetype groupes(qsizetype n, qsizetype taille = ligneParGroupe) { return (n + taille - 1) / taille; }

// A page's answer read in a worker, and freed there with the reading the network layer made of it
// beside its text: both of a page of journal read and freed on the window's thread at every page.
QCoro::Task<std::optional<QJsonObject>> lireEnFond(ReponseApi r)
{
    co_return co_await calculerEnFond([r = std::move(r)]() mutable {
        auto o = reponseJsonStricte(r.corps);
        r = ReponseApi();
        return o;
    });
}

// A reception's position, kept once its page is written: in a worker, since the preferences'
// file is replaced and flushed to the disk, beside the long works' batches (on the window's
// thread it held it at each page). The work holds the store: a reset of the preferences while it
// writes retires it, and the position goes nowhere. Nor once the user signed out or left the
// branch: the work ends there.
QCoro::Task<> retenirPosition(std::shared_ptr<PreferencesStore> p, QString cle, QString valeur, TravailPour pour)
{
    co_await changerPreferencesEnFond(std::move(p), [cle = std::move(cle), valeur = std::move(valeur), pour](PreferencesStore& s) {
        return pour.siToujours([&] { return valeur.isNull() ? s.remove(cle) : s.setString(cle, valeur); });
    });
    pour.verifier(TravailPour::Point::Lot);
}

// The products of a received page held here under their key and another code: their code
// changed on the server or another device. Read through the index of the products' keys, before
// the products follow them.
QList<QVariantMap> produitsQuiChangentDeCode(SqliteDb& db, const QList<QVariantMap>& produits, const QString& idm, const QString& idsuc)
{
    QList<QVariantMap> r;
    for (const auto& l : produits) {
        const QString iu = texteOuVide(l.value(QStringLiteral("iu"))), bc = StockService::bcStr(l.value(QStringLiteral("barcode")));
        if (cleFactice(iu) || bc.isEmpty()) continue;
        const QVariant ici = db.scalaire(QStringLiteral("SELECT barcode FROM produits WHERE idm = ?1 AND id_suc = ?2 AND iu = ?3 ORDER BY +id LIMIT 1"),
                                         {idm, idsuc, iu});
        if (ici.isValid() && !ici.isNull() && StockService::bcStr(ici) != bc) r << l;
    }
    return r;
}

// A page received, written in short transactions with the window turning between two: the sale
// lines, the movements (each group with the stock of the products it touched recomputed), the
// products (each group of new products with its opening balances). The rows go before the
// products' figures: a row waiting here records the server's copy before a figure is laid against
// what the server holds. A product whose code the page changes moves to its new code first,
// without its figure: the rows the server serves under the new code then land on it rather than
// under a code no product here held (weighed against nothing, they counted on top of its balance
// once it followed); its figure is laid with the other products', after the rows. Cut between
// two batches, the page is fetched again (its cursor moves once it is whole): its rows are found
// by their key, touched again and recomputed, and a product already written keeps the balances
// written with it.
QCoro::Task<> appliquerPage(QList<QVariantMap> ventes, QList<QVariantMap> entrees, QList<QVariantMap> produits, TravailPour pour,
                            QSet<QString>& touches, QStringList& nouveaux)
{
    const QString idm = pour.idm(), idsuc = pour.idsuc();
    SqliteDb& db = DatabaseService::instance().db();
    const QList<QVariantMap> changes = produitsQuiChangentDeCode(db, produits, idm, idsuc);
    const qsizetype gc = groupes(changes.size()), gv = groupes(ventes.size(), ligneJournalParGroupe),
                    ge = groupes(entrees.size(), ligneJournalParGroupe), gp = groupes(produits.size());
    co_await EcritureParLots::surLaFenetre(gc + gv + ge + gp, [&](qsizetype rang) {
        if (rang < gc) {
            // The sheet and the code only: no figure is laid before the rows.
            JournalPullService::appliquerProduits(db, changes.mid(rang * ligneParGroupe, ligneParGroupe), idm, idsuc, false, nullptr);
            return;
        }
        const qsizetype g = rang - gc;
        if (g < gv) {
            touches += JournalPullService::appliquerJournal(db, QStringLiteral("ventes"),
                                                            ventes.mid(g * ligneJournalParGroupe, ligneJournalParGroupe), idm, idsuc);
        } else if (g < gv + ge) {
            touches += JournalPullService::appliquerJournal(db, QStringLiteral("entre_sorties"),
                                                            entrees.mid((g - gv) * ligneJournalParGroupe, ligneJournalParGroupe), idm, idsuc);
        } else {
            QList<StockService::FigureRecue> figures;
            const QStringList n =
                JournalPullService::appliquerProduits(db, produits.mid((g - gv - ge) * ligneParGroupe, ligneParGroupe), idm, idsuc, false, &figures);
            StockService::poserReportsRecus(db, idsuc, idm, figures);
            nouveaux += n;
        }
    }, pour);
}
}

std::optional<QJsonObject> reponseJsonStricte(const QByteArray& corps)
{
    QJsonObject o;
    if (!ApiHttp::lireJsonStrict(corps, o)) return std::nullopt;
    return o;
}

JournalPullService& JournalPullService::instance()
{
    static JournalPullService s;
    return s;
}

QString JournalPullService::cleDelta(const QString& idm, const QString& idsuc) { return QStringLiteral("journal_pull_maj_") + idm + '_' + idsuc; }
QString JournalPullService::cleComplet(const QString& idm, const QString& idsuc)
{
    return QStringLiteral("journal_complet_curseur_") + idm + '_' + idsuc;
}

void JournalPullService::reinitialiser() { *this = JournalPullService(); }

int JournalPullService::recul() const
{
    const int n = std::clamp(_videsConsecutifs, 0, 3);
    return std::min(45 * (1 << n), 300);
}

QSet<QString> JournalPullService::appliquerJournal(SqliteDb& db, const QString& table, const QList<QVariantMap>& lignes,
                                                   const QString& idm, const QString& idsuc)
{
    QSet<QString> touches;
    if (lignes.isEmpty()) return touches;
    FusionLignes f(db, table);
    // Each row weighed against its product's opening balance as it lands, the products' stock
    // recomputed once the group's rows are in, in the same transaction.
    StockService::LignesRecues recues(db, idsuc, idm);
    for (const auto& l : lignes) {
        if (ligneIgnoree(table, l)) continue;
        // Under the code its product holds here now, as the back-fill names it: a row served under
        // a code this device knows its product gave up is that product's.
        const QString bc = recues.codeDe(l.value(QStringLiteral("barcode")));
        const QVariantMap v = f.valeurs(l, colonnesRetireesJournal,
                                        {{"idm", idm}, {"id_suc", idsuc}, {"barcode", bc}, {"etat", QStringLiteral("ok")}});
        if (recues.fusionner(f, {{"iu", texteOuVide(l.value(QStringLiteral("iu")))}, {"idm", idm}, {"id_suc", idsuc}}, v, bc,
                             StockService::numeroDEtatRecu(l), StockService::etatsAnterieursRecus(l)) &&
            !bc.isEmpty())
            touches.insert(bc);
    }
    recues.terminer();
    return touches;
}

QStringList JournalPullService::appliquerProduits(SqliteDb& db, const QList<QVariantMap>& lignes, const QString& idm,
                                                  const QString& idsuc, bool seulementManquants, QList<StockService::FigureRecue>* figures)
{
    QStringList nouveaux;
    if (lignes.isEmpty()) return nouveaux;
    FusionLignes f(db, QStringLiteral("produits"));
    for (const auto& l : lignes) {
        const QString bc = StockService::bcStr(l.value(QStringLiteral("barcode")));
        if (bc.isEmpty()) continue;
        QVariantMap fiche;
        for (const auto& c : colonnesProduitPull)
            if (l.contains(c)) fiche.insert(c, l.value(c));
        // By its key first: a product received under a new code (its code changed on the server or
        // another device) follows it here, its rows with it, rather than making a second product.
        const auto trouve = StockService::produitRecu(db, f, idsuc, idm, texteOuVide(l.value(QStringLiteral("iu"))), bc);
        const std::optional<FusionLignes::Trouvee> t =
            trouve ? std::optional<FusionLignes::Trouvee>(FusionLignes::Trouvee{trouve->first, trouve->second}) : std::nullopt;
        if (!t) {
            fiche.insert(QStringLiteral("qte"), l.value(QStringLiteral("qte")).isNull() ? QVariant(0) : l.value(QStringLiteral("qte")));
            // The product keeps the key it has everywhere.
            const QString iu = texteOuVide(l.value(QStringLiteral("iu")));
            if (!cleFactice(iu)) fiche.insert(QStringLiteral("iu"), iu);
            f.inserer(f.valeurs(fiche, {}, {{"barcode", bc}, {"idm", idm}, {"id_suc", idsuc}, {"etat", QStringLiteral("ok")}}));
            nouveaux << bc;
            if (figures) figures->append({bc, StockService::baseRecue(l), StockService::numeroRecu(l)});
        } else if (!seulementManquants && !t->enAttente) {
            // An existing product takes the server's sheet, and its key when it had none.
            f.mettreAJour(t->id, f.valeurs(fiche, {}, {{"etat", QStringLiteral("ok")}}));
            f.prendreCleDuServeur(t->id, texteOuVide(l.value(QStringLiteral("iu"))));
            // And the server's figure, the product's one account whoever sent the product: the
            // reception lays it at the position the server gave it, the rows waiting here counted
            // on top. A product waiting to go up takes it once the server has it (its upload's
            // answer, or the reception after it). The reconciliation's completion adds the missing
            // rows only: the gaps it then shows are the user's to settle.
            if (figures) StockService::retenirFigure(db, idsuc, idm, bc, l.value(QStringLiteral("qte")), StockService::numeroRecu(l), *figures);
        } else if (const auto base = StockService::baseRecue(l);
                   !seulementManquants || (base && std::abs(*base - StockService::reportDuProduit(db, bc, idsuc, idm)) >= 0.0001)) {
            // A product made here under a code the server already held, under a key of its own
            // (or none), still waiting to go up: one product per code, so it is the server's. It
            // takes the server's key, as its upload's answer would give it, keeps its own changes
            // to go up, and shows the server's figure from now on, its rows waiting counted on
            // top, rather than its own opening stock mixed with the server's rows. The
            // reconciliation's completion does so too when its opening stock is not the one the
            // server's figure starts from (else what differs is a row the two do not share, a gap
            // for the administrator).
            const QString iu = texteOuVide(l.value(QStringLiteral("iu")));
            if (cleFactice(iu)) continue;
            const QString ici = texteOuVide(db.scalaire(QStringLiteral("SELECT iu FROM produits WHERE id = ?"), {t->id}));
            if (ici == iu) continue;
            f.prendreCleDuServeur(t->id, iu);
            if (figures) StockService::retenirFigure(db, idsuc, idm, bc, l.value(QStringLiteral("qte")), StockService::numeroRecu(l), *figures);
        }
    }
    return nouveaux;
}

int JournalPullService::completerTable(SqliteDb& db, const QString& table, const QList<QVariantMap>& lignes, const QString& idm,
                                       const QString& idsuc, const QSet<QString>& suivis)
{
    if (lignes.isEmpty()) return 0;
    FusionLignes f(db, table);
    // A row the server's figure already counts (the server numbered it at or before the position an
    // opening balance was laid with) leaves the product's stock unchanged; every other row counts on
    // top of its balance.
    StockService::LignesRecues recues(db, idsuc, idm);
    int ajoutes = 0;
    for (const auto& l : lignes) {
        if (ligneIgnoree(table, l)) continue;
        // Under the code its product holds here now, weighed against the balance laid under it.
        const QString bc = recues.codeDe(l.value(QStringLiteral("barcode")));
        const QList<QPair<QString, QVariant>> cles = {{"iu", texteOuVide(l.value(QStringLiteral("iu")))}, {"idm", idm}, {"id_suc", idsuc}};
        if (f.chercher(cles, bc)) {
            // A row held under the code its product gave up, which followed the product to the code
            // this page gave it: it takes the server's copy, as a row found under the old code
            // would (the completion meets it under its product's code once).
            if (suivis.contains(bc))
                recues.fusionner(f, cles, f.valeurs(l, colonnesRetireesJournal, {{"idm", idm}, {"id_suc", idsuc}, {"barcode", bc}, {"etat", QStringLiteral("ok")}}),
                                 bc, StockService::numeroDEtatRecu(l), StockService::etatsAnterieursRecus(l));
            continue;
        }
        const QVariantMap v = f.valeurs(l, colonnesRetireesJournal, {{"idm", idm}, {"id_suc", idsuc}, {"barcode", bc}, {"etat", QStringLiteral("ok")}});
        // A row held under its key and another code moved to this one: it follows, not a copy.
        if (recues.fusionnerSousUnAutreCode(f, cles, v, bc, StockService::numeroDEtatRecu(l), StockService::etatsAnterieursRecus(l))) continue;
        recues.inseree(table, f.inserer(v), StockService::numeroDEtatRecu(l), StockService::etatsAnterieursRecus(l));
        ++ajoutes;
    }
    recues.terminer();
    return ajoutes;
}

QCoro::Task<bool> JournalPullService::sentinelleDitRien(QString idm, QString idsuc, QString curseur)
{
    const QDateTime maintenant = Horloge::maintenant();
    if (_echecSentinelle && _echecSentinelle->secsTo(maintenant) < 600) co_return false;
    const QJsonObject c = QJsonDocument::fromJson(curseur.toUtf8()).object();
    if (c.isEmpty()) co_return false;
    const auto specs = PullRegistry::journalPour(PreferencesService::instance().init().texte(QStringLiteral("secteur")));
    if (specs.isEmpty()) co_return false;
    QStringList cles;
    for (const auto& s : specs) cles << s.cle;
    std::optional<QJsonObject> o;
    try {
        auto champs = champsPull(QStringLiteral("sentinelle"), idm, idsuc);
        champs.append({QStringLiteral("cles"), cles.join(QLatin1Char(','))});
        const ReponseApi r = co_await ApiHttp::instance().postLecture(QString::fromLatin1(scriptImport), champs, std::chrono::seconds(20));
        o = reponseJsonStricte(r.corps);
    } catch (...) {
        o.reset();
    }
    if (!o || o->value(QStringLiteral("status")).toString() != QLatin1String("success") || !o->value(QStringLiteral("max")).isObject()) {
        _echecSentinelle = Horloge::maintenant();
        co_return false;
    }
    const QJsonObject max = o->value(QStringLiteral("max")).toObject();
    for (const auto& s : specs) {
        if (!max.contains(s.cle)) co_return false;
        if (max.value(s.cle).isNull()) continue;
        const QJsonArray a = c.value(s.cle).toArray();
        if (a.isEmpty()) co_return false;
        const QString d = a.at(0).toString();
        if (d.isEmpty() || max.value(s.cle).toString() >= d) co_return false;
    }
    co_return true;
}

QCoro::Task<bool> JournalPullService::doitInterroger(QString idm, QString idsuc, QString curseur)
{
    const QDateTime maintenant = Horloge::maintenant();
    if (_dernierAppel && _dernierAppel->secsTo(maintenant) < 600) {
        if (_prochaineSonde && *_prochaineSonde > maintenant) co_return false;
        bool rien = false;
        if (curseur.startsWith(QLatin1Char('{'))) rien = co_await sentinelleDitRien(idm, idsuc, curseur);
        if (rien) {
            ++_videsConsecutifs;
            _prochaineSonde = Horloge::maintenant().addSecs(recul());
            co_return false;
        }
    }
    co_return true;
}

QCoro::Task<QStringList> JournalPullService::pullDelta(bool force)
{
    if (_enCours) co_return QStringList{};
    _enCours = true;
    struct Fin {
        bool& f;
        ~Fin() { f = false; }
    } fin{_enCours};
    QStringList touches;
    QSet<QString> dejaTouches;
    try {
        // Held, not referred to: the reception waits on the network and may outlive a reset.
        const std::shared_ptr<PreferencesStore> garde = PreferencesService::instance().partage();
        PreferencesStore& p = *garde;
        const TravailPour pour = TravailPour::courant(p);
        const QString idm = pour.idm();
        const QString idsuc = pour.idsuc();
        if (p.texte(QStringLiteral("internet_only")) == QLatin1String("oui") || idm.isEmpty() || idsuc.isEmpty()) co_return touches;
        // The back-off and the last try were another sign-in's.
        if (_numeroSession != pour.numero()) {
            _dernierEssai.reset();
            _videsConsecutifs = 0;
            _prochaineSonde.reset();
            _dernierAppel.reset();
            _echecSentinelle.reset();
            _numeroSession = pour.numero();
        }
        if (!force && _dernierEssai && _dernierEssai->msecsTo(Horloge::maintenant()) < 15'000) co_return touches;
        _dernierEssai = Horloge::maintenant();
        const QString position = p.texte(cleDelta(idm, idsuc));
        QString curseur = position.startsWith(QLatin1Char('{')) ? position : QString();
        QString depuis = position.startsWith(QLatin1Char('{')) ? QString() : position;
        if (force) {
            _videsConsecutifs = 0;
            _prochaineSonde.reset();
        } else {
            const bool interroger = co_await doitInterroger(idm, idsuc, curseur);
            if (!interroger) co_return touches;
        }
        _dernierAppel = Horloge::maintenant();
        QStringList nouveaux;
        int nv = 0, ne = 0, np = 0, pages = 0, refusees = 0;
        bool tronque = true;
        SqliteDb& db = *co_await DatabaseService::instance().database();
        while (tronque && pages < 8) {
            auto champs = champsPull(QStringLiteral("get_journal_depuis"), idm, idsuc);
            champs.append({QStringLiteral("depuis"), depuis});
            champs.append({QStringLiteral("curseur"), curseur});
            ReponseApi r = co_await ApiHttp::instance().postLecture(QString::fromLatin1(scriptImport), champs, std::chrono::seconds(60));
            pour.verifier();
            if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
            const auto o = co_await lireEnFond(std::move(r));
            ++pages;
            if (!o) {
                _dernierResume = QStringLiteral("réception delta : réponse non JSON (serveur non migré ?)");
                co_return touches;
            }
            if (o->value(QStringLiteral("status")).toString() != QLatin1String("success")) {
                const QString m = o->value(QStringLiteral("message")).toString();
                _dernierResume = QStringLiteral("réception delta : ") + (m.isEmpty() ? QStringLiteral("réponse invalide") : m);
                co_return touches;
            }
            const auto ventes = FusionLignes::depuisJsonVerifie(o->value(QStringLiteral("ventes")).toArray(), db, QStringLiteral("ventes"), refusees);
            const auto entrees =
                FusionLignes::depuisJsonVerifie(o->value(QStringLiteral("entrees")).toArray(), db, QStringLiteral("entre_sorties"), refusees);
            const auto produits =
                FusionLignes::depuisJsonVerifie(o->value(QStringLiteral("produits")).toArray(), db, QStringLiteral("produits"), refusees);
            nv += int(ventes.size());
            ne += int(entrees.size());
            np += int(produits.size());
            tronque = o->value(QStringLiteral("tronque")).toBool();
            if (!ventes.isEmpty() || !entrees.isEmpty() || !produits.isEmpty()) {
                QSet<QString> page;
                QStringList nouveauxPage;
                co_await appliquerPage(ventes, entrees, produits, pour, page, nouveauxPage);
                // In the order they came, each once: looked up in a set, not in the list.
                for (const auto& bc : std::as_const(page))
                    if (!dejaTouches.contains(bc)) {
                        dejaTouches.insert(bc);
                        touches << bc;
                    }
                nouveaux += nouveauxPage;
            }
            const QJsonObject c = o->value(QStringLiteral("curseur")).toObject();
            if (!c.isEmpty()) {
                curseur = texteJson(c);
                depuis.clear();
                co_await retenirPosition(garde, cleDelta(idm, idsuc), curseur, pour);
            } else {
                const QJsonValue m = o->value(QStringLiteral("maintenant"));
                const QString texte = m.isString() ? m.toString() : m.isDouble() ? texteValeur(m) : QString();
                if (!texte.isEmpty()) co_await retenirPosition(garde, cleDelta(idm, idsuc), texte, pour);
                break;
            }
        }
        if (nv + ne + np == 0) {
            ++_videsConsecutifs;
            _prochaineSonde = Horloge::maintenant().addSecs(recul());
        } else {
            _videsConsecutifs = 0;
            _prochaineSonde.reset();
        }
        _dernierResume = QStringLiteral("réception delta : %1 vente(s), %2 mouvement(s), %3 produit(s) (%4 nouveau(x)) · %5 stock(s) recalculé(s)")
                             .arg(nv)
                             .arg(ne)
                             .arg(np)
                             .arg(nouveaux.size())
                             .arg(touches.size());
        if (pages >= 2) _dernierResume += QStringLiteral(" · %1 pages").arg(pages);
        if (refusees > 0) _dernierResume += QStringLiteral(" · %1 ligne(s) refusée(s) (valeur illisible)").arg(refusees);
        if (nv + ne + np > 0) journal(QStringLiteral("[JournalPull] ") + _dernierResume);
        co_return touches;
    } catch (const TravailCoupe&) {
        // The user signed out or left the branch: what was received stays, the rest is for the
        // next reception of that merchant and branch.
        _dernierResume = QStringLiteral("réception delta : interrompue (changement de compte ou de succursale)");
        co_return QStringList{};
    } catch (const std::exception& e) {
        _dernierResume = QStringLiteral("réception delta : ") + QString::fromUtf8(e.what());
        co_return QStringList{};
    }
}

QCoro::Task<std::optional<int>> JournalPullService::completerJournalLocal()
{
    // A reception of the journal at a time, this one or pullDelta: asked while one runs, it is
    // refused (the reconciliation that asked tries again at its next pass).
    if (_enCours) co_return std::nullopt;
    _enCours = true;
    struct Fin {
        bool& f;
        ~Fin() { f = false; }
    } fin{_enCours};
    const std::shared_ptr<PreferencesStore> garde = PreferencesService::instance().partage();
    PreferencesStore& p = *garde;
    const TravailPour pour = TravailPour::courant(p);
    const QString idm = pour.idm();
    const QString idsuc = pour.idsuc();
    if (idm.isEmpty() || idsuc.isEmpty()) co_return std::nullopt;
    const QString cle = cleComplet(idm, idsuc);
    QString c = p.texte(cle);
    if (c.isEmpty()) {
        const QJsonArray depart{QStringLiteral("2000-01-01 00:00:00"), 0};
        c = texteJson(QJsonObject{{"v", depart}, {"e", depart}, {"p", depart}});
    }
    SqliteDb& db = *co_await DatabaseService::instance().database();
    int ajoutes = 0, pages = 0;
    bool tronque = true;
    while (tronque && pages < 400) {
        auto champs = champsPull(QStringLiteral("get_journal_depuis"), idm, idsuc);
        champs.append({QStringLiteral("depuis"), QString()});
        champs.append({QStringLiteral("curseur"), c});
        ReponseApi r = co_await ApiHttp::instance().postLecture(QString::fromLatin1(scriptImport), champs, std::chrono::seconds(90));
        pour.verifier();
        if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
        const auto o = co_await lireEnFond(std::move(r));
        if (!o || o->value(QStringLiteral("status")).toString() != QLatin1String("success") ||
            o->value(QStringLiteral("curseur")).toObject().isEmpty())
            co_return std::nullopt;
        const auto ventes = FusionLignes::depuisJson(o->value(QStringLiteral("ventes")).toArray());
        const auto entrees = FusionLignes::depuisJson(o->value(QStringLiteral("entrees")).toArray());
        const auto produits = FusionLignes::depuisJson(o->value(QStringLiteral("produits")).toArray());
        tronque = o->value(QStringLiteral("tronque")).toBool();
        c = texteJson(o->value(QStringLiteral("curseur")).toObject());
        if (!ventes.isEmpty() || !entrees.isEmpty() || !produits.isEmpty()) {
            // By groups in short transactions: a page cut between two is fetched again (its
            // cursor is kept once it is whole), and the rows already added are found by their key.
            const qsizetype gv = groupes(ventes.size(), ligneJournalParGroupe), ge = groupes(entrees.size(), ligneJournalParGroupe),
                            gp = groupes(produits.size());
            const bool produitsDabord = produitsNumerotes(produits);
            // The codes this page gives to products held here under another one, read before the
            // products follow them.
            QSet<QString> suivis;
            if (produitsDabord)
                for (const auto& l : produits) {
                    const QString iu = texteOuVide(l.value(QStringLiteral("iu"))), bc = StockService::bcStr(l.value(QStringLiteral("barcode")));
                    if (iu.trimmed().isEmpty() || bc.isEmpty()) continue;
                    // Through the index of the products' keys.
                    const QVariant ici = db.scalaire(QStringLiteral("SELECT barcode FROM produits WHERE idm = ?1 AND id_suc = ?2 AND iu = ?3 ORDER BY +id LIMIT 1"),
                                                     {idm, idsuc, iu});
                    if (ici.isValid() && !ici.isNull() && StockService::bcStr(ici) != bc) suivis.insert(bc);
                }
            co_await EcritureParLots::surLaFenetre(gv + ge + gp, [&](qsizetype rang) {
                const qsizetype g = groupeDansLOrdre(rang, gv + ge, gp, produitsDabord);
                if (g < gv) {
                    ajoutes += completerTable(db, QStringLiteral("ventes"), ventes.mid(g * ligneJournalParGroupe, ligneJournalParGroupe), idm,
                                              idsuc, suivis);
                } else if (g < gv + ge) {
                    ajoutes += completerTable(db, QStringLiteral("entre_sorties"),
                                              entrees.mid((g - gv) * ligneJournalParGroupe, ligneJournalParGroupe), idm, idsuc, suivis);
                } else {
                    QList<StockService::FigureRecue> figures;
                    const QStringList nouveaux =
                        appliquerProduits(db, produits.mid((g - gv - ge) * ligneParGroupe, ligneParGroupe), idm, idsuc, true, &figures);
                    ajoutes += int(nouveaux.size());
                    StockService::poserReportsRecus(db, idsuc, idm, figures);
                }
            }, pour);
        }
        co_await retenirPosition(garde, cle, c, pour);
        ++pages;
    }
    if (!tronque) {
        co_await retenirPosition(garde, cle, QString(), pour);
        _dernierResume = QStringLiteral("réconciliation : %1 ligne(s) manquante(s) ajoutée(s) en %2 page(s)").arg(ajoutes).arg(pages);
        journal(QStringLiteral("[JournalPull] ") + _dernierResume);
        co_return ajoutes;
    }
    _dernierResume = QStringLiteral("réconciliation : %1 ligne(s) ajoutée(s), suite au prochain passage").arg(ajoutes);
    journal(QStringLiteral("[JournalPull] ") + _dernierResume);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QHash<QString, QVariantMap>>> JournalPullService::fichesServeur()
{
    auto& p = PreferencesService::instance().init();
    const QString idm = p.texte(QStringLiteral("idm"));
    const QString idsuc = p.texte(QStringLiteral("idsuc"));
    if (idm.isEmpty() || idsuc.isEmpty()) co_return std::nullopt;
    const ReponseApi r = co_await ApiHttp::instance().postLecture(QString::fromLatin1(scriptImport),
                                                                  champsPull(QStringLiteral("get_produits"), idm, idsuc), std::chrono::seconds(120));
    if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
    // The whole catalogue: read, and its sheets made, in a worker.
    co_return co_await calculerEnFond(
        [corps = r.corps]() mutable -> std::optional<QHash<QString, QVariantMap>> {
            const auto o = reponseJsonStricte(corps);
            corps.clear();
            if (!o || o->value(QStringLiteral("status")).toString() != QLatin1String("success") || !o->value(QStringLiteral("data")).isArray())
                return std::nullopt;
            QHash<QString, QVariantMap> fiches;
            for (const auto& l : FusionLignes::depuisJson(o->value(QStringLiteral("data")).toArray())) {
                const QString bc = StockService::bcStr(l.value(QStringLiteral("barcode")));
                const QString statut = l.value(QStringLiteral("status")).isNull() ? QStringLiteral("0") : texteOuVide(l.value(QStringLiteral("status")));
                if (bc.isEmpty() || statut != QLatin1String("0")) continue;
                fiches.insert(bc, l);
            }
            return fiches;
        },
        poolTravauxLongs());
}

QCoro::Task<int> JournalPullService::alignerSurServeur(QStringList barcodes, QHash<QString, QVariantMap> fiches)
{
    auto& p = PreferencesService::instance().init();
    const QString idm = p.texte(QStringLiteral("idm"));
    const QString idsuc = p.texte(QStringLiteral("idsuc"));
    if (idm.isEmpty() || idsuc.isEmpty() || barcodes.isEmpty()) co_return 0;
    co_await DatabaseService::instance().database();
    // By groups of products, each product's quantity written with its opening balances in one
    // short transaction: the server's figure, with the position it stands at, and never the opening
    // stock its sender holds (the server's quantity is what is taken).
    QStringList retenus;
    SqliteDb& db = DatabaseService::instance().db();
    co_await EcritureParLots::surLaFenetre(groupes(barcodes.size()), [&](qsizetype g) {
        QList<StockService::FigureRecue> groupe;
        for (const auto& b : barcodes.mid(g * ligneParGroupe, ligneParGroupe)) {
            const QString bc = StockService::bcStr(b);
            if (!fiches.contains(bc)) continue;
            const QVariantMap& fiche = fiches[bc];
            bool ok = false;
            const double qte = fiche.value(QStringLiteral("qte")).toDouble(&ok);
            if (db.execute(QStringLiteral("UPDATE produits SET qte = ? WHERE barcode = ? AND idm = ? AND id_suc = ?"), {ok ? qte : 0.0, bc, idm, idsuc}) > 0 &&
                !retenus.contains(bc)) {
                groupe.append({bc, std::nullopt, StockService::numeroRecu(fiche)});
                retenus << bc;
            }
        }
        StockService::poserReportsRecus(db, idsuc, idm, groupe);
    });
    co_return int(retenus.size());
}
}
