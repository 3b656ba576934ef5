#include "inventaire/inventaire_service.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/ecriture_en_fond.h"
#include "services/preferences_service.h"
#include "services/stock_service.h"
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace zolt {

const QString InventaireService::script = QStringLiteral("/zolt/mob/api_inventaire.php");

namespace {
QString prefTexte(const char* cle) { return prefs().getString(QString::fromLatin1(cle)).value_or(QString()); }

Lignes listeDe(const QJsonObject& o, const QString& cle = QStringLiteral("data"))
{
    Lignes l;
    for (const auto& v : o.value(cle).toArray()) l << v.toObject().toVariantMap();
    return l;
}

QString texteLigne(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

QString cleSession(const QString& code, const QString& idSuc) { return idSuc + QLatin1Char('|') + code; }

const QString statutEnCours = QStringLiteral("en_cours");

// The keys of the product's rows this device holds from `jour` on (movements other than opening
// balances, which never travel, and sale lines, a cart's among them, whose goods the stock already
// holds gone), each with whether it is deleted; `seulementIci` keeps those made or changed here (no
// received copy) and those deleted here: a reception that brings this device's own deletion back
// (an import of the days it sent) writes the server's copy over the row, and the record of the
// deletions made here keeps it this device's. Rows of earlier days count in any count of `jour` by
// their day alone.
struct CleDuJour {
    QString cle;
    bool supprimee = false;
};
template <typename Executeur>
QList<CleDuJour> clesDuJour(Executeur& ex, const QString& idm, const QString& idSuc, const QString& bc, const QString& jour, bool seulementIci)
{
    // Every file holds both records from its upgrade on: the statement finds each by its key.
    const auto ici = [seulementIci](const char* table) {
        if (!seulementIci) return QString();
        return QStringLiteral(" AND (NOT EXISTS (SELECT 1 FROM copies_recues r WHERE r.tbl = '%1' AND r.id = x.id) "
                              "OR (CAST(x.status AS TEXT) = '1' AND EXISTS "
                              "(SELECT 1 FROM suppressions_ici s WHERE s.idm = COALESCE(x.idm, '') AND s.iu = x.iu)))")
            .arg(QLatin1String(table));
    };
    QList<CleDuJour> cles;
    for (const auto& l : ex.rawQuery(QStringLiteral("SELECT x.iu AS iu, CAST(x.status AS TEXT) = '1' AS supprimee FROM entre_sorties x "
                                                    "WHERE x.idm = ?1 AND x.id_suc = ?2 AND x.barcode = ?3 "
                                                    "AND x.date_operation >= ?4 AND x.operation IS NOT 'Report initial' "
                                                    "AND x.iu IS NOT NULL AND x.iu <> ''%1 "
                                                    "UNION ALL SELECT x.iu AS iu, CAST(x.status AS TEXT) = '1' AS supprimee FROM ventes x "
                                                    "WHERE x.idm = ?1 AND x.id_suc = ?2 AND x.barcode = ?3 "
                                                    "AND x.date_operation >= ?4 AND x.iu IS NOT NULL AND x.iu <> ''%2")
                                         .arg(ici("entre_sorties"), ici("ventes")),
                                     {idm, idSuc, bc, jour}))
        cles << CleDuJour{texteLigne(l.value(QStringLiteral("iu"))), l.value(QStringLiteral("supprimee")).toInt() == 1};
    return cles;
}

QJsonArray tableauDe(const QStringList& l)
{
    QJsonArray a;
    for (const auto& x : l) a.append(x);
    return a;
}
}

SuiviValidations& SuiviValidations::instance()
{
    static SuiviValidations* s = new SuiviValidations;   // lives until the process ends
    return *s;
}

bool InventaireService::enValidation(const QString& code, const QString& idSuc) { return _enValidation.contains(cleSession(code, idSuc)); }

InventaireService::EtatSession InventaireService::etatDe(const QVariantMap& session)
{
    if (texteLigne(session.value(QStringLiteral("statut"))) != statutEnCours) return EtatSession::Validee;
    return enValidation(texteLigne(session.value(QStringLiteral("code"))), texteLigne(session.value(QStringLiteral("id_suc"))))
               ? EtatSession::EnValidation
               : EtatSession::EnCours;
}

QCoro::Task<InventaireService::EtatSession> InventaireService::etat(QString code, QString idSuc)
{
    const Contexte c = _ctx(idSuc);
    const bool marquee = enValidation(code, c.idSuc);
    if (c.online == QLatin1String("oui")) co_return marquee ? EtatSession::EnValidation : EtatSession::EnCours;
    co_await bdd().init();
    const Lignes s = bdd().rawQuery(QStringLiteral("SELECT statut FROM inventaires WHERE idm = ? AND id_suc = ? AND code = ? LIMIT 1"),
                                    {c.idm, c.idSuc, code});
    // Read as the sessions list reads it: a validation's commit makes the session validated, even
    // in the moment before its caller has taken its mark away. A session this device does not
    // hold (yet) is counted as the server takes it.
    if (!s.isEmpty() && texteLigne(s.first().value(QStringLiteral("statut"))) != statutEnCours) co_return EtatSession::Validee;
    co_return marquee ? EtatSession::EnValidation : EtatSession::EnCours;
}

QString InventaireService::refusComptage(EtatSession e)
{
    return e == EtatSession::EnValidation ? QStringLiteral("Cet inventaire est en cours de validation : il ne prend plus de comptage.")
                                          : QStringLiteral("Cet inventaire est validé : il ne prend plus de comptage.");
}

QString InventaireService::refusValidation()
{
    return QStringLiteral("Cet inventaire est déjà validé : ses écarts sont déjà dans le stock, il n'est pas validé une seconde fois.");
}

double InventaireService::nombre(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return 0;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? d : 0;
}

double InventaireService::ecart(const QVariantMap& ligne)
{
    return nombre(ligne.value(QStringLiteral("stock_compte"))) - nombre(ligne.value(QStringLiteral("stock_theorique")));
}

QString InventaireService::aujourdhui() { return Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd")); }

InventaireService::Contexte InventaireService::_ctx(const QString& idSuc) const
{
    Contexte c{prefTexte("idm"), prefTexte("idsuc"), prefTexte("nom"),
               prefTexte("internet_only") == QLatin1String("oui") ? QStringLiteral("oui") : QStringLiteral("non")};
    if (!idSuc.isNull()) c.idSuc = idSuc;
    return c;
}

QCoro::Task<QJsonObject> InventaireService::_post(ChampsFormulaire champs)
{
    const ReponseApi r = co_await ApiHttp::instance().post(script, champs, std::chrono::seconds(60));
    if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
    if (!r.jsonValide) throw ErreurInventaire(QStringLiteral("Réponse serveur invalide"));
    co_return r.json;
}

QCoro::Task<Lignes> InventaireService::sessions()
{
    const Contexte c = _ctx();
    if (c.online == QLatin1String("oui")) {
        const QJsonObject r = co_await _post(champsDe("action", QStringLiteral("list"), "idm", c.idm, "id_suc", QString()));
        co_return listeDe(r);
    }
    co_await bdd().init();
    co_return bdd().rawQuery(QStringLiteral("SELECT * FROM inventaires WHERE idm = ? AND status = '0' ORDER BY id DESC LIMIT 200"),
                             {c.idm});
}

QCoro::Task<Lignes> InventaireService::succursales()
{
    const Contexte c = _ctx();
    if (c.online == QLatin1String("oui")) {
        const ReponseApi r = co_await ApiHttp::instance().postLecture(
            QStringLiteral("/zolt/mob/api_produits.php"), champsDe("action", QStringLiteral("get_succursales"), "idm", c.idm),
            std::chrono::seconds(30));
        if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
        if (!r.jsonValide) throw ErreurInventaire(QStringLiteral("Réponse serveur invalide"));
        Lignes l = listeDe(r.json);
        for (auto& s : l)
            if (!s.contains(QStringLiteral("id_suc"))) s.insert(QStringLiteral("id_suc"), s.value(QStringLiteral("id")));
        co_return l;
    }
    co_await bdd().init();
    co_return bdd().rawQuery(QStringLiteral("SELECT * FROM succursal WHERE idm = ?"), {c.idm});
}

QCoro::Task<QString> InventaireService::creer(QString date, QString idSuc, QString note)
{
    const Contexte c = _ctx(idSuc);
    const QString code = QStringLiteral("INV") + QString::number(Horloge::msDepuisEpoque());
    if (c.online == QLatin1String("oui")) {
        const QJsonObject r = co_await _post(champsDe("action", QStringLiteral("create"), "idm", c.idm, "id_suc", c.idSuc,
                                                      "code", code, "user", c.user, "note", note, "date", date));
        if (r.value(QStringLiteral("status")).toString() != QLatin1String("success")) {
            const QString m = r.value(QStringLiteral("message")).toString();
            throw ErreurInventaire(m.isEmpty() ? QStringLiteral("Erreur création") : m);
        }
        co_return code;
    }
    co_await bdd().init();
    bdd().insert(QStringLiteral("inventaires"),
                 {{"code", code}, {"idm", c.idm}, {"id_suc", c.idSuc}, {"user", c.user}, {"date_operation", date},
                  {"statut", "en_cours"}, {"note", note}, {"iu", code}, {"etat", "no"}, {"status", "0"}});
    co_return code;
}

QCoro::Task<Lignes> InventaireService::produitsPage(int page, QString recherche, QString idSuc)
{
    Lignes rangs = co_await produitsStockes(page, recherche, idSuc);
    const QHash<QString, double> stocks = co_await poserReports(rangs, idSuc);
    for (auto& p : rangs) {
        const auto it = stocks.constFind(texteLigne(p.value(QStringLiteral("barcode"))));
        if (it != stocks.cend()) p.insert(QStringLiteral("qte"), *it);
    }
    co_return rangs;
}

QCoro::Task<Lignes> InventaireService::produitsStockes(int page, QString recherche, QString idSuc)
{
    const Contexte c = _ctx(idSuc);
    const QString texte = recherche.trimmed();
    if (c.online == QLatin1String("oui")) {
        const QJsonObject r = co_await _post(champsDe("action", QStringLiteral("produits"), "idm", c.idm, "id_suc", c.idSuc,
                                                      "page", QString::number(page), "search", texte));
        co_return listeDe(r);
    }
    co_await bdd().init();
    QString sql = QStringLiteral("SELECT id, produit, barcode, qte, pa FROM produits WHERE idm = ? AND id_suc = ? "
                                 "AND CAST(status AS TEXT) = '0' AND nature <> 'Service' AND barcode IS NOT NULL AND barcode <> ''");
    QVariantList args = {c.idm, c.idSuc};
    if (!texte.isEmpty()) {
        // A code a product gave up, typed whole (its old label), finds that product under its code now.
        const QString actuel = StockService::codeActuel(bdd().db(), c.idSuc, c.idm, texte);
        sql += QStringLiteral(" AND (produit LIKE ? OR barcode LIKE ? OR barcode = ?)");
        const QString motif = QLatin1Char('%') + texte + QLatin1Char('%');
        args << motif << motif << (actuel != StockService::bcStr(texte) ? QVariant(actuel) : QVariant());
    }
    sql += QStringLiteral(" ORDER BY produit ASC LIMIT ? OFFSET ?");
    args << taillePage << page * taillePage;
    co_return bdd().rawQuery(sql, args);
}

QCoro::Task<QHash<QString, double>> InventaireService::poserReports(Lignes page, QString idSuc)
{
    const Contexte c = _ctx(idSuc);
    QHash<QString, double> stocks;
    if (c.online == QLatin1String("oui") || page.isEmpty()) co_return stocks;
    co_await bdd().init();
    try {
        // A product whose journal has not started keeps its stock: its opening balance is laid
        // before the recompute, in the transaction that moves it.
        bdd().transaction([&](Transaction& t) {
            for (const auto& p : page) {
                const QVariant bc = p.value(QStringLiteral("barcode"));
                StockService::FicheStock fiche;
                StockService::ensureReportInitial(t, bc, c.idSuc, c.idm, &fiche);
                if (const auto q = StockService::recomputeProduit(t, bc, c.idSuc, c.idm, &fiche)) stocks.insert(texteLigne(bc), *q);
            }
        });
    } catch (const std::exception& e) {
        // The stored quantities stay.
        journal(QStringLiteral("⚠️ [Inventaire] Stocks de la page non ancrés : ") + QString::fromUtf8(e.what()));
        stocks.clear();
    }
    co_return stocks;
}

QCoro::Task<QMap<QString, QVariantMap>> InventaireService::lignes(QString code, QString idSuc)
{
    QMap<QString, QVariantMap> parBarcode;
    for (const auto& l : co_await detail(code, idSuc)) parBarcode.insert(texteLigne(l.value(QStringLiteral("barcode"))), l);
    co_return parBarcode;
}

QCoro::Task<Lignes> InventaireService::detail(QString code, QString idSuc)
{
    const Contexte c = _ctx(idSuc);
    Lignes l;
    if (c.online == QLatin1String("oui")) {
        const QJsonObject r = co_await _post(champsDe("action", QStringLiteral("detail"), "idm", c.idm, "id_suc", c.idSuc,
                                                      "code", code));
        l = listeDe(r);
    } else {
        co_await bdd().init();
        l = bdd().rawQuery(QStringLiteral("SELECT * FROM inventaire_lignes WHERE idm = ? AND id_suc = ? AND code = ? ORDER BY id"),
                           {c.idm, c.idSuc, code});
        // One line per product: a later row replaces an earlier one of its code. A line saved under
        // a code its product gave up since is that product's, shown under the code it holds now;
        // of two lines of one product under two codes, the one under the code it holds now stands,
        // as the validation takes it.
        QMap<QString, int> rang;
        QSet<QString> sousSonCode;
        Lignes uniques;
        for (QVariantMap x : l) {
            const QString propre = texteLigne(x.value(QStringLiteral("barcode")));
            const QString bc = StockService::bcStr(propre).isEmpty() ? propre
                                                                     : StockService::codeActuel(bdd().db(), c.idSuc, c.idm, StockService::bcStr(propre));
            const bool courant = StockService::bcStr(propre) == bc;
            x.insert(QStringLiteral("barcode"), bc);
            if (!rang.contains(bc)) {
                rang.insert(bc, int(uniques.size()));
                uniques << x;
            } else if (courant || !sousSonCode.contains(bc)) {
                uniques[rang.value(bc)] = x;
            }
            if (courant) sousSonCode.insert(bc);
        }
        l = uniques;
    }
    std::stable_sort(l.begin(), l.end(), [](const QVariantMap& a, const QVariantMap& b) {
        return QString::compare(texteLigne(a.value(QStringLiteral("produit"))), texteLigne(b.value(QStringLiteral("produit"))),
                                Qt::CaseSensitive) < 0;
    });
    co_return l;
}

QCoro::Task<double> InventaireService::sauverLigne(QString code, QString barcode, QString idSuc, QString produit, double compte,
                                                   double pa, double theorique)
{
    const Contexte c = _ctx(idSuc);
    // A session under validation refuses it at once: its lines are being read.
    if (enValidation(code, c.idSuc)) {
        const EtatSession e = co_await etat(code, idSuc);
        throw ErreurInventaire(refusComptage(e));
    }
    if (c.online == QLatin1String("oui")) {
        const QJsonArray data{QJsonObject{{"barcode", barcode}, {"produit", produit}, {"stock_theorique", theorique},
                                          {"stock_compte", compte}, {"pa", pa}}};
        const QJsonObject r = co_await _post(champsDe("action", QStringLiteral("save_counts"), "idm", c.idm, "id_suc", c.idSuc,
                                                      "code", code, "data",
                                                      QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact))));
        // A refused count must not look saved: the screen would show a gap the server never got.
        if (r.value(QStringLiteral("status")).toString() != QLatin1String("success")) {
            const QString m = r.value(QStringLiteral("message")).toString();
            throw ErreurInventaire(m.isEmpty() ? QStringLiteral("Comptage non enregistré") : m);
        }
        co_return theorique;
    }
    co_await bdd().init();
    const Lignes session = bdd().rawQuery(
        QStringLiteral("SELECT statut FROM inventaires WHERE idm = ? AND id_suc = ? AND code = ? LIMIT 1"), {c.idm, c.idSuc, code});
    if (!session.isEmpty() && texteLigne(session.first().value(QStringLiteral("statut"))) != statutEnCours)
        throw ErreurInventaire(refusComptage(EtatSession::Validee));
    // The count is the shelf at this moment: it is made against the stock the journal holds now
    // (not the page as it was loaded, which a sale or a reception may have moved since; a product
    // whose journal has not started gets its opening balance first, as the page lays it), and it
    // records what that stock counted: the position of the server's figure it stands on and the
    // keys of the product's rows of the day this device holds, so that the server tells, of every
    // row it meets later, whether the count already saw it. One short transaction.
    const QDateTime moment = Horloge::maintenant();
    const QString jour = moment.date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString bc = StockService::bcStr(barcode);
    bdd().transaction([&](Transaction& t) {
        StockService::FicheStock fiche;
        StockService::ensureReportInitial(t, bc, c.idSuc, c.idm, &fiche);
        if (const auto q = StockService::recomputeProduit(t, bc, c.idSuc, c.idm, &fiche)) theorique = *q;
        const Lignes position = t.rawQuery(QStringLiteral("SELECT position FROM reports_serveur WHERE idm = ? AND id_suc = ? AND barcode = ?"),
                                           {c.idm, c.idSuc, bc});
        // The rows held already deleted are named apart: a held row deleted later, here or
        // elsewhere, was live when the shelf was counted.
        QStringList tenues, supprimees;
        for (const auto& k : clesDuJour(t, c.idm, c.idSuc, bc, jour, false)) {
            tenues << k.cle;
            if (k.supprimee) supprimees << k.cle;
        }
        QJsonObject releve{{"moment", moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))},
                           {"tenues", tableauDe(tenues)},
                           {"supprimees", tableauDe(supprimees)}};
        if (!position.isEmpty() && !position.first().value(QStringLiteral("position")).isNull())
            releve.insert(QStringLiteral("position"), position.first().value(QStringLiteral("position")).toLongLong());
        const QVariantMap ligne = {{"code", code}, {"idm", c.idm}, {"id_suc", c.idSuc}, {"barcode", barcode}, {"produit", produit},
                                   {"stock_theorique", theorique}, {"stock_compte", compte}, {"pa", pa},
                                   {"date_operation", jour}, {"iu", code + QLatin1Char('_') + barcode}, {"etat", "no"},
                                   {"releve", QString::fromUtf8(QJsonDocument(releve).toJson(QJsonDocument::Compact))}};
        const Lignes existante = t.rawQuery(QStringLiteral("SELECT id FROM inventaire_lignes WHERE idm = ? AND id_suc = ? "
                                                           "AND code = ? AND barcode = ? LIMIT 1"),
                                            {c.idm, c.idSuc, code, barcode});
        if (existante.isEmpty())
            t.insert(QStringLiteral("inventaire_lignes"), ligne);
        else
            t.update(QStringLiteral("inventaire_lignes"), ligne, QStringLiteral("id = ?"), {existante.first().value(QStringLiteral("id"))});
    });
    AutoSyncService::instance().notifyWrite(QStringLiteral("inventaire_lignes"));
    co_return theorique;
}

namespace {
// What the local validation found: the session already validated (nothing written), its lines
// missing, or its figures.
struct IssueValidation {
    bool dejaValidee = false;
    bool sansLigne = false;
    QVariantMap resultat;
};

// A gap that moves the stock: 0.0001 or more, a difference of two decimals that reads 0.0001
// but comes out a hair below it included.
bool ecartAjuste(double e) { return std::abs(e) + 1e-9 >= InventaireService::seuilEcart; }

// The validation on the local tables: each counted product moves by its gap, the count less the
// theoretical stock saved with its line, never by what its journal holds now. A sale or an entry
// made since the count (a till that sells while the validation runs, between two of its batches)
// stays counted, whichever moment the validation reaches its line. Its opening balance is laid
// first, whatever the gap, so that the stock held before the inventory is anchored in the journal.
// A line and all it writes is one unit: a session of a few lines is one transaction, a large one
// goes in short batches between two lines, so that no other writer waits long; each unit reads
// its line and its movement in the batch that writes them. A session already validated is left
// as it stands. A stop keeps the batches written and leaves the session open; validated again,
// each line's movement is found by its `num` and not written twice, and it counts in the figures,
// so that they are the whole session's, not only the part run again.
// What the count's movement carries for the server and the other devices: the line's record (its
// moment, the server's position its stock stood on, the rows of the day it held and those of them
// already deleted) with the count, the keys of the rows made here after it (a sale of the same
// minute at this till, which the count did not see) and of those held live and deleted here after
// it. None for a line saved without a record (an earlier release's). After the validation, the
// schema's triggers name in it the rows this device makes or deletes in the count's own minute.
QString releveDuMouvement(Transaction& t, const InventaireService::Contexte& c, const QString& bc, const QVariantMap& ligne, double compte)
{
    const QString texte = texteLigne(ligne.value(QStringLiteral("releve")));
    if (texte.isEmpty()) return {};
    QJsonObject r = QJsonDocument::fromJson(texte.toUtf8()).object();
    const QString moment = r.value(QStringLiteral("moment")).toString();
    if (moment.size() < 10) return {};
    QSet<QString> tenues, supprimees;
    for (const auto& v : r.value(QStringLiteral("tenues")).toArray()) tenues.insert(v.toString());
    for (const auto& v : r.value(QStringLiteral("supprimees")).toArray()) supprimees.insert(v.toString());
    // Made here since the save, or, by a record that names the held rows already deleted, held
    // live then and deleted here since: the server, which reads another device's rows by their
    // minute, would take a row or a deletion of the count's own minute in it.
    const bool nommeLesSupprimees = r.value(QStringLiteral("supprimees")).isArray();
    QStringList apres, supprimeesApres;
    for (const auto& k : clesDuJour(t, c.idm, c.idSuc, bc, moment.left(10), true)) {
        if (!tenues.contains(k.cle))
            apres << k.cle;
        else if (nommeLesSupprimees && k.supprimee && !supprimees.contains(k.cle))
            supprimeesApres << k.cle;
    }
    r.insert(QStringLiteral("compte"), compte);
    r.insert(QStringLiteral("apres"), tableauDe(apres));
    r.insert(QStringLiteral("supprimees_apres"), tableauDe(supprimeesApres));
    return QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact));
}

IssueValidation validerLocalement(Transaction& t, const InventaireService::Contexte& c, const QString& code, const QString& jour,
                                  const RapportEcriture& rapporter)
{
    IssueValidation issue;
    const Lignes session = t.rawQuery(QStringLiteral("SELECT statut FROM inventaires WHERE idm = ? AND id_suc = ? AND code = ? LIMIT 1"),
                                      {c.idm, c.idSuc, code});
    // A session this device does not hold (its lines received alone) is validated as the others.
    if (!session.isEmpty() && texteLigne(session.first().value(QStringLiteral("statut"))) != statutEnCours) {
        issue.dejaValidee = true;
        return issue;
    }
    const Lignes ids = t.rawQuery(QStringLiteral("SELECT id FROM inventaire_lignes WHERE idm = ? AND id_suc = ? AND code = ? ORDER BY id"),
                                  {c.idm, c.idSuc, code});
    if (ids.isEmpty()) {
        issue.sansLigne = true;
        return issue;
    }
    const int total = int(ids.size());
    // About a hundred reports whatever the session's size.
    const int pas = std::max(1, total / 100);
    rapporter(0, total);
    int nbEcarts = 0;
    double valeur = 0;
    // A product counted on two lines moves and counts once: a line names its product by the code
    // it was saved under, which the product may have given up since (a line that followed its
    // product beside the server's copy of it under the old code, brought back by an import), so
    // each is resolved to the code its product holds now. Of two lines of one product, the one
    // under the code it holds now stands (the count page saves there), else the first.
    // A movement already written is found under any of the product's lines (its `num` is the
    // session and the code the line was saved under).
    QSet<QString> vus;
    QHash<QString, qint64> retenue;
    QHash<QString, QStringList> numsDe;
    for (const auto& x : t.rawQuery(QStringLiteral("SELECT id, barcode FROM inventaire_lignes WHERE idm = ? AND id_suc = ? AND code = ? ORDER BY id"),
                                    {c.idm, c.idSuc, code})) {
        const QString propre = StockService::bcStr(x.value(QStringLiteral("barcode")));
        if (propre.isEmpty()) continue;
        const QString actuel = StockService::codeActuel(t.db(), c.idSuc, c.idm, propre);
        if (!retenue.contains(actuel) || propre == actuel) retenue.insert(actuel, x.value(QStringLiteral("id")).toLongLong());
        numsDe[actuel] << code + QLatin1Char('_') + propre;
    }
    for (int i = 0; i < total; ++i) {
        const Lignes lue = t.rawQuery(QStringLiteral("SELECT * FROM inventaire_lignes WHERE id = ?"), {ids.at(i).value(QStringLiteral("id"))});
        const QVariantMap l = lue.value(0);
        const QString propre = StockService::bcStr(l.value(QStringLiteral("barcode")));
        const QString bc = propre.isEmpty() ? propre : StockService::codeActuel(t.db(), c.idSuc, c.idm, propre);
        StockService::FicheStock fiche;
        StockService::ensureReportInitial(t, bc, c.idSuc, c.idm, &fiche);
        if (!bc.isEmpty() && !vus.contains(bc) && retenue.value(bc) == l.value(QStringLiteral("id")).toLongLong()) {
            vus.insert(bc);
            const QString num = code + QLatin1Char('_') + propre;
            Lignes deja;
            for (const auto& n : numsDe.value(bc))
                if (deja.isEmpty())
                    deja = t.rawQuery(QStringLiteral("SELECT qte, pa FROM entre_sorties WHERE idm = ? AND id_suc = ? AND num = ? "
                                                     "AND operation = 'Inventaire' LIMIT 1"),
                                      {c.idm, c.idSuc, n});
            if (!deja.isEmpty()) {
                // Written by this session's validation that was cut: not written twice, counted as written.
                ++nbEcarts;
                valeur += InventaireService::nombre(deja.first().value(QStringLiteral("qte"))) *
                          InventaireService::nombre(deja.first().value(QStringLiteral("pa")));
            } else if (const double e = InventaireService::ecart(l); ecartAjuste(e)) {
                const double compte = InventaireService::nombre(l.value(QStringLiteral("stock_compte")));
                const double pa = InventaireService::nombre(l.value(QStringLiteral("pa")));
                ++nbEcarts;
                valeur += e * pa;
                QVariantMap m = StockService::champsVidesMouvement();
                m.insert({{"produit", texteLigne(l.value(QStringLiteral("produit")))},
                          {"pa", pa},
                          {"pv", 0.0},
                          {"qte", e},
                          {"status", "0"},
                          {"barcode", bc},
                          {"date_operation", jour},
                          {"num", num},
                          {"id_produit", QString()},
                          {"user", c.user},
                          {"id_user", c.user},
                          {"operation", "Inventaire"},
                          {"provenance", QString()},
                          {"destination", QString()},
                          {"idm", c.idm},
                          {"id_suc", c.idSuc},
                          {"iu", num},
                          {"new_qte", compte},
                          {"etat", "no"},
                          {"motif", QStringLiteral("Inventaire ") + code}});
                if (const QString r = releveDuMouvement(t, c, bc, l, compte); !r.isEmpty()) m.insert(QStringLiteral("releve_compte"), r);
                t.insert(QStringLiteral("entre_sorties"), m);
                StockService::recomputeProduit(t, bc, c.idSuc, c.idm, &fiche);
            }
        }
        if ((i + 1) % pas == 0 || i + 1 == total) rapporter(i + 1, total);
        t.pointDeLot();
    }
    issue.resultat = {{"nb_produits", total}, {"nb_ecarts", nbEcarts}, {"valeur_ecart", valeur}};
    // The session is closed once: a validation that another one ended meanwhile keeps its figures,
    // which count the same movements.
    t.update(QStringLiteral("inventaires"),
             {{"statut", "valide"}, {"nb_produits", total}, {"nb_ecarts", nbEcarts}, {"valeur_ecart", valeur}, {"etat", "no"}},
             QStringLiteral("idm = ? AND id_suc = ? AND code = ? AND statut = ?"), {c.idm, c.idSuc, code, statutEnCours});
    return issue;
}
}

QCoro::Task<QVariantMap> InventaireService::valider(QString code, QString idSuc, Progres progres)
{
    const Contexte c = _ctx(idSuc);
    // From here to its end the session takes no count: one typed now would reach a session whose
    // lines are being read, and be left out of it.
    if (enValidation(code, c.idSuc)) throw ErreurInventaire(QStringLiteral("Cet inventaire est déjà en cours de validation."));
    const QString cle = cleSession(code, c.idSuc);
    _enValidation.insert(cle);
    emit SuiviValidations::instance().change();
    const auto finValidation = qScopeGuard([cle] {
        _enValidation.remove(cle);
        emit SuiviValidations::instance().change();
    });
    if (c.online == QLatin1String("oui")) {
        const QJsonObject r = co_await _post(champsDe("action", QStringLiteral("close"), "idm", c.idm, "id_suc", c.idSuc,
                                                      "code", code, "user", c.user));
        if (r.value(QStringLiteral("status")).toString() != QLatin1String("success")) {
            const QString m = r.value(QStringLiteral("message")).toString();
            throw ErreurInventaire(m.isEmpty() ? QStringLiteral("Erreur validation") : m);
        }
        co_return r.toVariantMap();
    }
    co_await bdd().init();
    const QString jour = aujourdhui();
    // An upload pass may run meanwhile: its marks wait for one batch at most, and what it sends
    // of the movements is whole (a line and its movement are written in one batch).
    // Every counted product is read and written in a worker, so that the window is never held
    // meanwhile; a failure or a stop leaves whole batches, which a validation run again completes.
    auto ecriture = ecrireEnFond(
        bdd().chemin(),
        [c, code, jour](Transaction& t, const RapportEcriture& rapporter) { return validerLocalement(t, c, code, jour, rapporter); },
        std::move(progres));
    const IssueValidation issue = co_await ecriture;
    if (issue.dejaValidee) throw ErreurInventaire(refusValidation());
    if (issue.sansLigne) throw ErreurInventaire(QStringLiteral("Aucune ligne comptée"));
    AutoSyncService::instance().notifyWrite(QStringLiteral("entre_sorties"));
    AutoSyncService::instance().notifyWrite(QStringLiteral("produits"));
    co_return issue.resultat;
}
}
