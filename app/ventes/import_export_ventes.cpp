#include "ventes/import_export_ventes.h"
#include "components/barre_message.h"
#include "components/son.h"
#include "plateforme/horloge.h"
#include "services/echec_base.h"
#include "services/api_http.h"
#include "services/auto_sync_service.h"
#include "services/cache_agrandi.h"
#include "services/database_service.h"
#include "services/envoi_par_lots.h"
#include "services/preferences_service.h"
#include "services/stock_service.h"
#include <map>
#include <QDateEdit>
#include <QDebug>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>
#include <cmath>
#include <memory>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace zolt {

namespace {
QPointer<QWidget> iemVoile;
constexpr qint64 tailleMaxReceptionVentes = 256LL * 1024 * 1024;

void iemMessage(QWidget* ecran, const QString& texte, bool erreur = false)
{
    if (ecran) BarreMessage::afficher(ecran, texte, erreur ? BarreMessage::rouge() : BarreMessage::neutre(), 4000);
}

double iemReel(const QVariant& v)
{
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

QString iemTexte(const QVariant& v) { return v.isNull() || !v.isValid() ? QString() : v.toString(); }

// The local rows whose keys the server's rows carry, read 5,000 keys at a time (each slice is
// one pass over the table's key index, so slices are few).
Lignes iemLignesConnues(const QString& debutRequete, const QJsonArray& recues)
{
    QSet<QString> vues;
    QStringList cles;
    for (const auto& v : recues) {
        const QString iu = v.toObject().value(QStringLiteral("iu")).toVariant().toString();
        if (!iu.isEmpty() && !vues.contains(iu)) {
            vues.insert(iu);
            cles << iu;
        }
    }
    Lignes r;
    for (qsizetype i = 0; i < cles.size(); i += 5000) {
        const QStringList lot = cles.mid(i, 5000);
        QVariantList args;
        for (const auto& c : lot) args << c;
        const QStringList marques(lot.size(), QStringLiteral("?"));
        r += DatabaseService::instance().rawQuery(debutRequete + marques.join(QLatin1Char(',')) + QLatin1Char(')'), args);
    }
    return r;
}

// The end of every message about a period.
QString iemPourPeriode(const QString& debut, const QString& fin)
{
    return QStringLiteral(" pour la période ") + debut + QStringLiteral(" au ") + fin + QStringLiteral("!");
}

// A download that timed out or found no server ends the run.
void iemExigerReponse(const ReponseApi& r)
{
    if (r.delaiDepasse) throw std::runtime_error("Délai d'attente de la requête dépassé");
    if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
}

// A failed run: the warning in the log, then the message in red with the error after "Exception: ".
void iemEchec(QWidget* ecran, const QString& journalPrefixe, const QString& messagePrefixe, const std::exception& e)
{
    qWarning().noquote() << journalPrefixe + QString::fromUtf8(e.what());
    iemMessage(ecran, messagePrefixe + QStringLiteral("Exception: ") + texteEchec(e, QStringLiteral("L'opération n'a pas été menée à son terme.")), true);
}

using MoitiePeriode = QCoro::Task<> (*)(QPointer<QWidget>, QString, QString);

// The period dialog, then the sales half and the journal half of a run under one veil.
QCoro::Task<> iemDeuxMoities(QPointer<QWidget> ecran, QString titre, MoitiePeriode ventes, MoitiePeriode journaliers)
{
    const auto p = co_await SalesImportExportService::_showDateRangeDialog(ecran, titre);
    if (!p || !ecran) co_return;
    const QString debut = p->value(QStringLiteral("startDate")), fin = p->value(QStringLiteral("endDate"));
    try {
        SalesImportExportService::_setLoadingState(ecran, true);
        co_await ventes(ecran, debut, fin);
        co_await journaliers(ecran, debut, fin);
    } catch (...) {
        SalesImportExportService::_setLoadingState(nullptr, false);
        throw;
    }
    SalesImportExportService::_setLoadingState(nullptr, false);
}
}

bool SalesImportExportService::chargementAffiche() { return iemVoile && iemVoile->isVisible(); }

void SalesImportExportService::_setLoadingState(QWidget* ecran, bool actif)
{
    if (!actif) {
        if (iemVoile) iemVoile->deleteLater();
        iemVoile = nullptr;
        return;
    }
    if (iemVoile || !ecran) return;
    QWidget* fenetre = ecran->window();
    auto* v = new QWidget(fenetre);
    v->setObjectName(QStringLiteral("voileChargement"));
    v->setAttribute(Qt::WA_StyledBackground);
    v->setStyleSheet(QStringLiteral("QWidget#voileChargement{background:rgba(0,0,0,138);}"));
    auto* l = new QVBoxLayout(v);
    auto* p = new QProgressBar;
    p->setRange(0, 0);
    p->setTextVisible(false);
    p->setFixedWidth(160);
    p->setAccessibleName(QStringLiteral("Chargement"));
    l->addWidget(p, 0, Qt::AlignCenter);
    v->setGeometry(fenetre->rect());
    v->show();
    v->raise();
    iemVoile = v;
}

QCoro::Task<std::optional<QMap<QString, QString>>> SalesImportExportService::_showDateRangeDialog(QPointer<QWidget> ecran, QString titre)
{
    if (!ecran) co_return std::nullopt;
    auto* d = new QDialog(ecran);
    d->setObjectName(QStringLiteral("dialoguePeriode"));
    d->setWindowTitle(titre);
    auto* l = new QVBoxLayout(d);
    auto* t = new QLabel(titre);
    t->setStyleSheet(QStringLiteral("font-weight:bold;font-size:15px;"));
    l->addWidget(t);
    auto* f = new QFormLayout;
    const QDate aujourdhui = Horloge::maintenant().date();
    auto date = [&](const QString& nom, const QString& libelle) {
        auto* e = new QDateEdit(aujourdhui);
        e->setObjectName(nom);
        e->setAccessibleName(libelle);
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        e->setDateRange(QDate(2020, 1, 1), QDate(3100, 1, 1));
        f->addRow(libelle, e);
        return e;
    };
    QDateEdit* debut = date(QStringLiteral("dateDebut"), QStringLiteral("Date de début"));
    QDateEdit* fin = date(QStringLiteral("dateFin"), QStringLiteral("Date de fin"));
    l->addLayout(f);
    auto* b = new QHBoxLayout;
    auto* annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setObjectName(QStringLiteral("Annuler"));
    auto* confirmer = new QPushButton(QStringLiteral("Confirmer"));
    confirmer->setObjectName(QStringLiteral("Confirmer"));
    b->addStretch(1);
    b->addWidget(annuler);
    b->addWidget(confirmer);
    l->addLayout(b);
    QObject::connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(confirmer, &QPushButton::clicked, d, &QDialog::accept);
    QPointer<QDialog> garde(d);
    d->open();
    const int resultat = co_await qCoro(d, &QDialog::finished);
    if (!garde) co_return std::nullopt;
    QMap<QString, QString> periode{{QStringLiteral("startDate"), debut->date().toString(QStringLiteral("yyyy-MM-dd"))},
                                   {QStringLiteral("endDate"), fin->date().toString(QStringLiteral("yyyy-MM-dd"))}};
    d->deleteLater();
    if (resultat != QDialog::Accepted) co_return std::nullopt;
    co_return periode;
}

QCoro::Task<> SalesImportExportService::envoiVentesEtJournaliers(QPointer<QWidget> ecran)
{
    const QString titre = QStringLiteral("Exporter les ventes - recettes");
    co_await iemDeuxMoities(ecran, titre, &envoiVentes, &envoiJournaliers);
}

QCoro::Task<> SalesImportExportService::recevoirVentesEtJournaliers(QPointer<QWidget> ecran)
{
    const QString titre = QStringLiteral("Importer les ventes - recettes");
    co_await iemDeuxMoities(ecran, titre, &recevoirVentes, &recevoirJournaliers);
}

QCoro::Task<> SalesImportExportService::envoiVentes(QPointer<QWidget> ecran, QString debut, QString fin)
{
    _setLoadingState(ecran, true);
    try {
        const QString idm = prefs().texte(QStringLiteral("idm")), suc = prefs().texte(QStringLiteral("idsuc"));
        co_await DatabaseService::instance().database();
        // Only the lines waiting to go up, within the table's turn of the uploads by hand: a line
        // the background pass or an earlier export sent holds no change, and a second export
        // asked meanwhile reads each batch after this one marked it. A year holds a hundred
        // thousand lines: they are read one batch at a time, each just before it is sent and
        // marked once the server took it, so that the interface runs between two batches instead
        // of waiting for the whole period's rows at once, and no transaction marks more than one.
        // Each batch walks the table from the last line sent, in row order, and stops at its 400th
        // line: an index by merchant and branch would read and sort the whole period again for
        // every batch. Open cart lines and unpaid credit lines go up but stay waiting.
        constexpr int taille = 400;
        EnvoiParLots envoi;
        envoi.script = QStringLiteral("/zolt/mob/sync_ventes.php");
        envoi.champLignes = QStringLiteral("ventes");
        envoi.champs = champsDe(QStringLiteral("idm"), idm, QStringLiteral("date_debut"), debut, QStringLiteral("date_fin"), fin);
        envoi.taille = taille;
        envoi.delai = std::chrono::seconds(90);
        envoi.prefixeErreurHttp = QStringLiteral("Erreur serveur: ");
        QVariant apres = 0;
        int envoyees = 0;
        QString echec;
        for (;;) {
            EnvoiEnAttente lot;
            lot.table = QStringLiteral("ventes");
            lot.condition = QStringLiteral("id IN (SELECT id FROM ventes NOT INDEXED WHERE id > ? AND etat = 'no' AND idm = ? AND id_suc = ? "
                                           "AND date(date_operation) BETWEEN date(?) AND date(?) ORDER BY id LIMIT %1)")
                                .arg(taille);
            lot.arguments = {apres, idm, suc, debut, fin};
            lot.conditionMarque = QStringLiteral("status != ?");
            lot.argumentsMarque = {5};
            const auto dernier = std::make_shared<QVariant>();
            const ResultatEnAttente r = co_await envoyerEnAttente(lot, [envoi, dernier](const Lignes& lignes) -> QCoro::Task<QString> {
                *dernier = lignes.last().value(QStringLiteral("id"));
                co_return co_await envoyerParLots(envoi, lignes);
            });
            envoyees += r.lignes;
            if (!r.refus.isEmpty()) {
                echec = r.refus;
                break;
            }
            if (r.lignes < taille) break;
            apres = *dernier;
        }
        if (!echec.isEmpty()) {
            iemMessage(ecran, echec, true);
        } else if (envoyees == 0) {
            iemMessage(ecran, QStringLiteral("Aucune donnée à synchroniser") + iemPourPeriode(debut, fin));
        } else {
            jouerSon(ecran, QStringLiteral("audio/notificationsynchro.mp3"));
            AutoSyncService::instance().notifyWrite(QStringLiteral("ventes"));
            iemMessage(ecran, QStringLiteral("Ventes synchronisées en ligne avec succès") + iemPourPeriode(debut, fin));
        }
    } catch (const std::exception& e) {
        iemEchec(ecran, QStringLiteral("Erreur lors de l'export: "), QStringLiteral("Erreur lors de l'export: "), e);
    }
    _setLoadingState(nullptr, false);
}

QCoro::Task<> SalesImportExportService::envoiJournaliers(QPointer<QWidget> ecran, QString debut, QString fin)
{
    _setLoadingState(ecran, true);
    try {
        const QString idm = prefs().texte(QStringLiteral("idm")), suc = prefs().texte(QStringLiteral("idsuc"));
        co_await DatabaseService::instance().database();
        // The period's rows waiting to go up, marked sent once the server took them: one the
        // background pass or an earlier export sent holds no change.
        EnvoiEnAttente envoi;
        envoi.table = QStringLiteral("journaliers");
        envoi.condition = QStringLiteral("idm = ? AND id_suc = ? AND date(date_operation) BETWEEN date(?) AND date(?)");
        envoi.arguments = {idm, suc, debut, fin};
        const ResultatEnAttente r = co_await envoyerEnAttente(envoi, [idm, suc, debut, fin](const Lignes& lignes) -> QCoro::Task<QString> {
            const ReponseApi rep = co_await ApiHttp::postUnique(QStringLiteral("/zolt/mob/sync_journaliers.php"),
                                                                champsDe(QStringLiteral("journaliers"), jsonDesLignes(lignes), QStringLiteral("idm"), idm,
                                                                         QStringLiteral("idsuc"), suc, QStringLiteral("date_debut"), debut,
                                                                         QStringLiteral("date_fin"), fin),
                                                                std::chrono::seconds(10));
            if (!rep.ok) throw std::runtime_error(rep.erreur.toStdString());
            if (rep.statutHttp != 200) co_return QStringLiteral("Erreur serveur : ") + QString::number(rep.statutHttp);
            if (!rep.succes()) co_return rep.message().isEmpty() ? QStringLiteral("Échec de la synchronisation") : rep.message();
            co_return QString();
        });
        if (r.lignes == 0) iemMessage(ecran, QStringLiteral("Aucune donnée à synchroniser pour les avances") + iemPourPeriode(debut, fin));
        else if (!r.refus.isEmpty()) throw std::runtime_error(r.refus.toStdString());
        else iemMessage(ecran, QStringLiteral("Données journalières synchronisées en ligne avec succès") + iemPourPeriode(debut, fin));
    } catch (const std::exception& e) {
        iemEchec(ecran, QStringLiteral("Erreur lors de l'export des journaliers: "), QStringLiteral("Erreur lors de l'export des journaliers: "), e);
    }
    _setLoadingState(nullptr, false);
}

QCoro::Task<> SalesImportExportService::recevoirVentes(QPointer<QWidget> ecran, QString debut, QString fin)
{
    _setLoadingState(ecran, true);
    try {
        const QString idm = prefs().texte(QStringLiteral("idm")), suc = prefs().texte(QStringLiteral("idsuc"));
        if (idm.isEmpty()) {
            iemMessage(ecran, QStringLiteral("Erreur : ID utilisateur manquant !"), true);
            _setLoadingState(nullptr, false);
            co_return;
        }
        co_await DatabaseService::instance().database();
        // The whole period comes in one answer: a year of a busy shop (100,000 lines are about
        // 45 MB) passes, a runaway answer is still cut.
        const ReponseApi r = co_await ApiHttp::postUnique(QStringLiteral("/zolt/mob/recuperer_ventes.php"),
                                                          champsDe(QStringLiteral("idm"), idm, QStringLiteral("idsuc"), suc, QStringLiteral("date_debut"),
                                                                   debut, QStringLiteral("date_fin"), fin),
                                                          std::chrono::seconds(300), tailleMaxReceptionVentes);
        iemExigerReponse(r);
        if (r.statutHttp != 200) {
            qWarning().noquote() << QStringLiteral("Erreur recupération ventes : %1.").arg(r.statutHttp);
            iemMessage(ecran, QStringLiteral("Erreur lors de la récupération des ventes"), true);
        } else if (!r.succes() || !r.json.value(QStringLiteral("ventes")).isArray()) {
            const QString m = r.message().isEmpty() ? QStringLiteral("Aucune vente trouvée pour cette période") : r.message();
            qInfo().noquote() << m;
            iemMessage(ecran, m);
        } else {
            const QJsonArray recues = r.json.value(QStringLiteral("ventes")).toArray();
            auto& db = DatabaseService::instance();
            // A year's answer is written a slice at a time, each in its own transaction, and the
            // interface runs between two slices: in one transaction the window froze for the
            // whole write (15 s for 100,000 lines already known). Each slice looks its keys up
            // just before it writes, with nothing awaited in between, so that a line written
            // by another run meanwhile is met by its key and never stored twice. A run cut
            // half-way leaves whole slices, and the next run meets their lines by their keys.
            constexpr qsizetype tranche = 200;
            // The slices write into the same indexes: a larger page cache keeps them in memory
            // from one slice to the next.
            const CacheAgrandiDeLaBase cache(64 * 1024);
            QSet<QString> connues;
            // Each line weighed against its product's opening balance as it lands, the stock of
            // the products of each branch a slice touched moved with the slice.
            std::map<QString, StockService::LignesRecues> parBranche;
            for (qsizetype debutTranche = 0; debutTranche < recues.size(); debutTranche += tranche) {
                const qsizetype finTranche = std::min(recues.size(), debutTranche + tranche);
                QJsonArray morceau;
                for (qsizetype i = debutTranche; i < finTranche; ++i) morceau.append(recues.at(i));
                for (const auto& l : iemLignesConnues(QStringLiteral("SELECT iu, COALESCE(barcode,'') AS bc FROM ventes WHERE iu IN ("), morceau))
                    connues.insert(l.value(QStringLiteral("iu")).toString() + QLatin1Char('|') + l.value(QStringLiteral("bc")).toString());
                const JournauxEnMemoire journaux(true);
                db.transaction([&](Transaction& t) {
                    const auto recuesDe = [&](const QVariantMap& o) -> StockService::LignesRecues& {
                        const QString idm = iemTexte(o.value(QStringLiteral("idm"))), suc = iemTexte(o.value(QStringLiteral("id_suc")));
                        return parBranche.try_emplace(idm + QLatin1Char('|') + suc, t.db(), suc, idm).first->second;
                    };
                    for (const auto& v : std::as_const(morceau)) {
                        const QVariantMap o = v.toObject().toVariantMap();
                        if (iemTexte(o.value(QStringLiteral("status"))) == QLatin1String("3")) continue;
                        const QString bc = StockService::bcStr(o.value(QStringLiteral("barcode")));
                        const QString iu = iemTexte(o.value(QStringLiteral("iu")));
                        // A line without key cannot be matched again later: it is left out.
                        if (iu.isEmpty()) continue;
                        if (connues.contains(iu + QLatin1Char('|') + bc)) {
                            // "+id_suc" keeps the branch out of the index choice: the line is found by
                            // its merchant and key, not by walking every line of the branch.
                            t.execute(QStringLiteral("UPDATE OR REPLACE ventes SET status = ?, etat = 'ok' WHERE iu = ? AND COALESCE(barcode,'') = ? AND idm = ? "
                                                     "AND +id_suc = ? AND COALESCE(etat,'') <> 'no'"),
                                      {iemTexte(o.value(QStringLiteral("status"))), iu, bc, iemTexte(o.value(QStringLiteral("idm"))),
                                       iemTexte(o.value(QStringLiteral("id_suc")))});
                            recuesDe(o).touchee(bc);
                            continue;
                        }
                        const double pa = iemReel(o.value(QStringLiteral("pa"))), pv = iemReel(o.value(QStringLiteral("pv"))),
                                     qte = iemReel(o.value(QStringLiteral("qte")));
                        QVariantMap ligne{{"pa", pa}, {"pv", pv}, {"qte", qte}, {"tot_pa", pa * qte}, {"tot_pv", pv * qte},
                                          {"id_produit", QStringLiteral("No") + iemTexte(o.value(QStringLiteral("id_produit")))}, {"barcode", bc},
                                          {"id_enligne", iemTexte(o.value(QStringLiteral("id"))).toLongLong()}, {"etat", "ok"}};
                        for (const char* c : {"devise", "unite_vente", "date_expiration", "numero_lot"})
                            ligne[QString::fromLatin1(c)] = iemTexte(o.value(QString::fromLatin1(c)));
                        for (const char* c : {"qte_vente", "qte_par_gros"})
                            ligne[QString::fromLatin1(c)] = o.contains(QString::fromLatin1(c)) ? o.value(QString::fromLatin1(c)) : QVariant(0.0);
                        for (const char* c : {"id_categorie", "produit", "status", "tva", "nature", "mois", "annee", "facture", "client", "date_operation",
                                              "remise", "user", "idm", "id_suc", "mode_paiement", "tel_client", "operation", "id_user", "iu", "tableid",
                                              "serveur", "print_resto"})
                            if (o.contains(QString::fromLatin1(c))) ligne[QString::fromLatin1(c)] = o.value(QString::fromLatin1(c));
                        // A line this device did not hold counts on top of its product's opening
                        // balance, unless the balance was laid from a server's figure that
                        // already counts it (the server numbered the line before the figure).
                        recuesDe(o).inseree(QStringLiteral("ventes"), t.insertRecu(QStringLiteral("ventes"), ligne, Conflit::Remplacer),
                                            StockService::numeroDEtatRecu(o), StockService::etatsAnterieursRecus(o));
                        // The same line twice in one answer is inserted once.
                        connues.insert(iu + QLatin1Char('|') + bc);
                    }
                    for (auto& [cle, r] : parBranche) r.terminer();
                });
                co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            }
            iemMessage(ecran, QStringLiteral("Ventes importées avec succès") + iemPourPeriode(debut, fin));
        }
    } catch (const std::exception& e) {
        iemEchec(ecran, QStringLiteral("Erreur lors de la synchronisation (reception des ventes) : "), QStringLiteral("Erreur: "), e);
    }
    _setLoadingState(nullptr, false);
}

QCoro::Task<> SalesImportExportService::recevoirJournaliers(QPointer<QWidget> ecran, QString debut, QString fin)
{
    _setLoadingState(ecran, true);
    try {
        const QString idm = prefs().texte(QStringLiteral("idm")), suc = prefs().texte(QStringLiteral("idsuc"));
        if (idm.isEmpty() || suc.isEmpty()) {
            iemMessage(ecran, QStringLiteral("Erreur : ID utilisateur ou succursale manquant !"), true);
            _setLoadingState(nullptr, false);
            co_return;
        }
        co_await DatabaseService::instance().database();
        const ReponseApi r = co_await ApiHttp::postUnique(QStringLiteral("/zolt/mob/recuperer_journaliers.php"),
                                                          champsDe(QStringLiteral("idm"), idm, QStringLiteral("id_suc"), suc, QStringLiteral("date_debut"),
                                                                   debut, QStringLiteral("date_fin"), fin),
                                                          std::chrono::seconds(20));
        iemExigerReponse(r);
        if (r.statutHttp != 200) {
            qWarning().noquote() << QStringLiteral("Erreur serveur : %1.").arg(r.statutHttp);
            iemMessage(ecran, QStringLiteral("Erreur lors de la récupération des journaliers"), true);
        } else if (!r.succes() || !r.json.value(QStringLiteral("data")).isArray()) {
            iemMessage(ecran, r.message().isEmpty() ? QStringLiteral("Aucun journalier trouvé pour cette période") : r.message());
        } else {
            const QJsonArray recues = r.json.value(QStringLiteral("data")).toArray();
            auto& db = DatabaseService::instance();
            QSet<QString> connues;
            for (const auto& l : iemLignesConnues(QStringLiteral("SELECT iu FROM journaliers WHERE iu IN ("), recues))
                connues.insert(l.value(QStringLiteral("iu")).toString());
            db.transaction([&](Transaction& t) {
                for (const auto& v : recues) {
                    const QVariantMap o = v.toObject().toVariantMap();
                    const QString iu = iemTexte(o.value(QStringLiteral("iu")));
                    // A key met twice in one answer is still kept once.
                    if (iu.isEmpty() || connues.contains(iu)) continue;
                    connues.insert(iu);
                    QVariantMap ligne{{"iu", iu}};
                    for (const char* c : {"client", "facture", "montant", "id_enligne", "status", "idm", "id_suc", "date_operation", "iduser",
                                          "user", "mode_paiement", "devise"})
                        if (o.contains(QString::fromLatin1(c))) ligne[QString::fromLatin1(c)] = o.value(QString::fromLatin1(c));
                    // The server's row: nothing of it goes back up, whatever flag it came with.
                    t.insertRecu(QStringLiteral("journaliers"), ligne);
                }
            });
            iemMessage(ecran, QStringLiteral("Données de paiement importés avec succès") + iemPourPeriode(debut, fin));
        }
    } catch (const std::exception& e) {
        iemEchec(ecran, QStringLiteral("Erreur lors de la synchronisation (reception des journaliers) : "), QStringLiteral("Erreur: "), e);
    }
    _setLoadingState(nullptr, false);
}
}
