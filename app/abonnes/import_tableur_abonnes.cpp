// The spreadsheet import's writing: subscribers and their first prestations.
#include "abonnes/abonnes_cles.h"
#include "abonnes/abonnes_import_export_service.h"
#include "abonnes/api_abonnes.h"
#include "abonnes/tableur_abonnes.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/import_tableur.h"
#include "services/mot_de_passe.h"
#include "services/preferences_service.h"
#include <QDebug>
#include <QLocale>
#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace zolt {

namespace {

struct InstantImport {
    QString creation, jour, heure;
};

QString texteDe(const QVariantMap& l, const char* champ)
{
    const QVariant v = l.value(QLatin1String(champ));
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

// The code leaves the device, and lands in the table, only as its hash.
QString codeProtege(const QString& code) { return code.isEmpty() || MotDePasse::estEmpreinte(code) ? code : MotDePasse::hacher(code); }

QVariantMap abonneImporte(const QVariantMap& l, const QString& iu, const QString& idm, const QString& idSuc, const InstantImport& t)
{
    return {{QStringLiteral("categorie"), texteDe(l, "categorie")},
            {QStringLiteral("nom"), texteDe(l, "nom").trimmed()},
            {QStringLiteral("telephone"), texteDe(l, "telephone")},
            {QStringLiteral("adresse"), texteDe(l, "adresse")},
            {QStringLiteral("nombre_prestation"), abonnes::_num(l.value(QStringLiteral("nombre_prestation")))},
            {QStringLiteral("cout_unit_prestation"), abonnes::_num(l.value(QStringLiteral("cout_unit_prestation")))},
            {QStringLiteral("devise"), texteDe(l, "devise")},
            {QStringLiteral("password"), codeProtege(texteDe(l, "password"))},
            {QStringLiteral("email"), texteDe(l, "email")},
            {QStringLiteral("zone"), texteDe(l, "zone")},
            {QStringLiteral("idm"), idm},
            {QStringLiteral("id_suc"), idSuc},
            {QStringLiteral("iu"), iu},
            {QStringLiteral("status"), QStringLiteral("0")},
            {QStringLiteral("date_creation"), t.creation},
            {QStringLiteral("status_sync"), QStringLiteral("no")},
            {QStringLiteral("etat"), QStringLiteral("no")}};
}

QVariantMap prestationImportee(const QVariantMap& abonne, const QString& iu, const QString& email, const QString& nomUser, const InstantImport& t)
{
    return {{QStringLiteral("iu_client"), abonne.value(QStringLiteral("iu"))},
            {QStringLiteral("nom_client"), abonne.value(QStringLiteral("nom"))},
            {QStringLiteral("date_operation"), t.jour},
            {QStringLiteral("heure_operation"), t.heure},
            {QStringLiteral("montant"), abonne.value(QStringLiteral("cout_unit_prestation"))},
            {QStringLiteral("devise"), abonne.value(QStringLiteral("devise"))},
            {QStringLiteral("observation"), QStringLiteral("Importé")},
            {QStringLiteral("email_user"), email},
            {QStringLiteral("nom_user"), nomUser},
            {QStringLiteral("idm"), abonne.value(QStringLiteral("idm"))},
            {QStringLiteral("id_suc"), abonne.value(QStringLiteral("id_suc"))},
            {QStringLiteral("status"), QStringLiteral("0")},
            {QStringLiteral("iu"), iu},
            {QStringLiteral("status_sync"), QStringLiteral("no")},
            {QStringLiteral("status_paie"), QStringLiteral("pending")},
            {QStringLiteral("etat"), QStringLiteral("no")},
            {QStringLiteral("date_creation"), t.creation}};
}

// The fields of a row as the online script takes them: texts, reals with a point.
ChampsFormulaire enChampsImport(const QVariantMap& v, const QStringList& champs)
{
    ChampsFormulaire c;
    for (const QString& k : champs) {
        const QVariant x = v.value(k);
        c.append({k, x.typeId() == QMetaType::Double ? abonnes::ApiAbonnes::reel(x.toDouble()) : x.toString()});
    }
    return c;
}

// The new rows go up one after another (subscribers first), not as thousands of requests at once.
QCoro::Task<> envoyerImportes(QString idSuc, QString idm, QStringList abonnesEnvoyes, QStringList prestations)
{
    for (const QString& iu : std::as_const(abonnesEnvoyes)) co_await AbonnesService::syncAbonneBackground(idSuc, idm, iu);
    if (!prestations.isEmpty()) co_await AbonnesService::syncPrestationsBatchBackground(prestations, idSuc, idm);
}

QCoro::Task<bool> envoyerImport(QString action, ChampsFormulaire champs)
{
    try {
        auto appel = abonnes::ApiAbonnes::appeler(QString::fromLatin1(abonnes::cheminApiAbonnes), action, champs, std::chrono::seconds(15),
                                                  abonnes::ApiAbonnes::Genre::Ecriture, false);
        co_await std::move(appel);
        co_return true;
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("⚠️ [abonnés] Import, ") + action + QStringLiteral(" refusé: ") + QString::fromUtf8(e.what());
        co_return false;
    }
}
}

namespace {
// A subscriber of the file ready to write: its row, its code already hashed, the keys of its
// prestations.
struct AbonnePrepare {
    QVariantMap abonne;
    int prestations = 0;
};

// Every named row's subscriber. Hashing a code is meant to be slow: it runs here, in a worker,
// over a few threads, never on the interface thread.
QList<AbonnePrepare> preparerAbonnes(const QList<QVariantMap>& lignes, const QString& idm, const QString& idSuc, const InstantImport& t)
{
    QList<AbonnePrepare> r;
    for (const QVariantMap& ligne : lignes) {
        if (texteDe(ligne, "nom").trimmed().isEmpty()) continue;
        QVariantMap sansCode = ligne;
        sansCode.remove(QStringLiteral("password"));
        r.append({abonneImporte(sansCode, abonnes::nouvelleCle(), idm, idSuc, t), abonnes::nombrePrestations(ligne)});
    }
    QList<std::pair<qsizetype, QString>> codes;
    qsizetype k = 0;
    for (const QVariantMap& ligne : lignes) {
        if (texteDe(ligne, "nom").trimmed().isEmpty()) continue;
        if (const QString code = texteDe(ligne, "password"); !code.isEmpty()) codes.append({k, code});
        ++k;
    }
    const int fils = int(std::min<qsizetype>(codes.size(), std::clamp(int(std::thread::hardware_concurrency()), 1, 4)));
    std::atomic<qsizetype> suivant{0};
    std::vector<QString> empreintes(size_t(codes.size()));
    std::exception_ptr echec;
    std::mutex verrou;
    auto hacher = [&] {
        try {
            for (qsizetype i = suivant++; i < codes.size(); i = suivant++) empreintes[size_t(i)] = codeProtege(codes.at(i).second);
        } catch (...) {
            std::lock_guard l(verrou);
            echec = std::current_exception();
        }
    };
    std::vector<std::thread> travailleurs;
    for (int i = 1; i < fils; ++i) travailleurs.emplace_back(hacher);
    hacher();
    for (auto& f : travailleurs) f.join();
    if (echec) std::rethrow_exception(echec);
    for (qsizetype i = 0; i < codes.size(); ++i) r[codes.at(i).first].abonne.insert(QStringLiteral("password"), empreintes[size_t(i)]);
    return r;
}

struct ImportEcrit {
    ResultatImportAbonnes r;
    QStringList abonnes, prestations;
};

// Who a subscriber is, for the import: his name, telephone and e-mail.
QString identite(const QString& nom, const QString& telephone, const QString& email)
{
    return nom.trimmed().toLower() + QChar(0x1f) + telephone.trimmed() + QChar(0x1f) + email.trimmed().toLower();
}

// The rows of the sheet that the branch does not hold yet. A sheet imported again after a stop
// finds the subscribers its first run wrote: the n-th row of a same name, telephone and e-mail is
// written only when the branch holds fewer than n such live subscribers, so a sheet that names
// two namesakes still makes both, and a re-run makes none of those already there.
QList<QVariantMap> lignesNouvelles(Transaction& tr, QList<QVariantMap> lignes, const QString& idm, const QString& idSuc, int& dejaLa)
{
    QHash<QString, int> tenus;
    for (const QVariantMap& a : tr.rawQuery(QStringLiteral("SELECT nom, telephone, email FROM abonnes_service WHERE idm = ? AND id_suc = ? AND status = '0'"),
                                            {idm, idSuc}))
        ++tenus[identite(texteDe(a, "nom"), texteDe(a, "telephone"), texteDe(a, "email"))];
    QList<QVariantMap> r;
    QHash<QString, int> vus;
    for (QVariantMap& l : lignes) {
        if (texteDe(l, "nom").trimmed().isEmpty()) continue;
        const QString qui = identite(texteDe(l, "nom"), texteDe(l, "telephone"), texteDe(l, "email"));
        if (++vus[qui] <= tenus.value(qui)) {
            ++dejaLa;
            continue;
        }
        r.append(std::move(l));
    }
    return r;
}
}

LimitesTableur AbonnesService::limitesLecture() { return abonnes::limitesTableur(); }

QCoro::Task<AbonnesDuTableur> AbonnesService::lireTableur(QString chemin)
{
    // Read, mapped and checked in a worker: the sheet's cells never reach the interface thread.
    auto lecture = ImportTableur::lire(std::move(chemin), limitesLecture(), [](SpreadsheetReader::Table table) {
        return abonnes::lireAbonnes(std::move(table));
    });
    AbonnesDuTableur lu = co_await lecture;
    co_return lu;
}

QCoro::Task<ResultatImportAbonnes> AbonnesService::insertAbonnesBulk(QList<QVariantMap> lignes, QString idSuc)
{
    auto& p = prefs();
    const QString idm = p.texte(QStringLiteral("idm"));
    const QString internet = p.texte(QStringLiteral("internet_only"));
    const bool enLigne = internet == QLatin1String("oui");
    const QString nomUser = p.texte(QStringLiteral("nom")), email = p.texte(QStringLiteral("email"));
    const QDateTime maintenant = Horloge::maintenant();
    const InstantImport t{maintenant.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), maintenant.toString(QStringLiteral("yyyy-MM-dd")),
                          maintenant.toString(QStringLiteral("HH:mm"))};
    ResultatImportAbonnes r;
    // Said before anything is written, whatever the caller checked.
    if (const QString refus = abonnes::refusPrestations(lignes); !refus.isEmpty()) {
        r.erreur = refus;
        co_return r;
    }
    DatabaseService& db = _db();
    if (!enLigne) {
        co_await db.init();
        // Prepared and written in a worker on a connection of its own, in short batches that let
        // the other writers in; each subscriber and its prestations stand or fall together in a
        // savepoint of their own, so a row the database refuses leaves nothing of itself and the
        // rows around it are written. A stop keeps the batches written: the same sheet imported
        // again leaves out the subscribers already there and writes the rest.
        auto ecriture = ImportTableur::ecrire(db.db().chemin(), [lignes = std::move(lignes), idm, idSuc, t, email, nomUser](
                                                                    Transaction& tr, const ImportTableur::Rapport&) mutable {
            ImportEcrit e;
            const QList<QVariantMap> nouvelles = lignesNouvelles(tr, std::move(lignes), idm, idSuc, e.r.dejaPresents);
            lignes = {};
            const QList<AbonnePrepare> prets = preparerAbonnes(nouvelles, idm, idSuc, t);
            for (const AbonnePrepare& a : prets) {
                QStringList cles;
                for (int i = 0; i < a.prestations; ++i) cles.append(abonnes::nouvelleCle());
                tr.db().exec(QStringLiteral("SAVEPOINT ligne_abonne"));
                try {
                    tr.insert(QStringLiteral("abonnes_service"), a.abonne, Conflit::Remplacer);
                    for (const QString& cle : std::as_const(cles))
                        tr.insert(QStringLiteral("prestation_abonnes"), prestationImportee(a.abonne, cle, email, nomUser, t), Conflit::Remplacer);
                    tr.db().exec(QStringLiteral("RELEASE ligne_abonne"));
                } catch (const std::bad_alloc&) {
                    throw;
                } catch (const std::exception& x) {
                    // A row the database refuses for its values is left out; a database that can
                    // take no row (full, read-only, damaged) fails the whole file, which then
                    // says why instead of reporting the rows around it as imported.
                    const bool valeurRefusee = !dynamic_cast<const SqliteErreur*>(&x) || causeEchecBase(x) == CauseEchecBase::ValeurRefusee;
                    if (!valeurRefusee) throw;
                    tr.db().exec(QStringLiteral("ROLLBACK TO ligne_abonne; RELEASE ligne_abonne"));
                    qWarning().noquote() << QStringLiteral("⚠️ [abonnés] Import, ligne de ") + a.abonne.value(QStringLiteral("nom")).toString() +
                                                QStringLiteral(" non écrite: ") + QString::fromUtf8(x.what());
                    continue;
                }
                ++e.r.abonnes;
                e.r.prestations += a.prestations;
                e.abonnes.append(a.abonne.value(QStringLiteral("iu")).toString());
                e.prestations.append(cles);
                tr.pointDeLot();
            }
            return e;
        });
        try {
            const ImportEcrit e = co_await ecriture;
            r = e.r;
            envoyerImportes(idSuc, idm, e.abonnes, e.prestations);
        } catch (const std::exception& x) {
            // The batch in progress was undone; those before it stay, and the same sheet imported
            // again completes the import. SQLite's text goes to the log.
            r = {};
            r.erreur = messageEchecBase(x, QStringLiteral("Aucun abonné n'a été importé."));
        }
        qInfo().noquote() << QStringLiteral("📥 [abonnés] Import du tableur: %1 abonné(s), %2 prestation(s)").arg(r.abonnes).arg(r.prestations);
        co_return r;
    }
    struct Prets {
        QList<AbonnePrepare> abonnes;
        QString erreur;
    };
    auto preparation = calculerEnFond([lignes = std::move(lignes), idm, idSuc, t]() mutable {
        Prets p;
        try {
            p.abonnes = preparerAbonnes(lignes, idm, idSuc, t);
        } catch (const std::exception& e) {
            p.erreur = QString::fromUtf8(e.what());
        }
        lignes = {};
        return p;
    });
    const Prets prets = co_await preparation;
    if (!prets.erreur.isEmpty()) {
        r.erreur = prets.erreur;
        co_return r;
    }
    for (const AbonnePrepare& a : prets.abonnes) {
        const QVariantMap& abonne = a.abonne;
        const int n = a.prestations;
        ChampsFormulaire champs = champsDe(QStringLiteral("id_suc"), idSuc, QStringLiteral("iu"), abonne.value(QStringLiteral("iu")).toString(),
                                           QStringLiteral("date_creation"), t.creation);
        champs.append(enChampsImport(abonne, {QStringLiteral("categorie"), QStringLiteral("nom"), QStringLiteral("telephone"), QStringLiteral("adresse"),
                                              QStringLiteral("nombre_prestation"), QStringLiteral("cout_unit_prestation"), QStringLiteral("devise"),
                                              QStringLiteral("password"), QStringLiteral("email"), QStringLiteral("zone")}));
        const bool accepte = co_await envoyerImport(QStringLiteral("add_abonne"), champs);
        if (!accepte) continue;
        ++r.abonnes;
        for (int i = 0; i < n; ++i) {
            const QVariantMap pr = prestationImportee(abonne, abonnes::nouvelleCle(), email, nomUser, t);
            ChampsFormulaire cp = champsDe(QStringLiteral("id_suc"), idSuc);
            cp.append(enChampsImport(pr, {QStringLiteral("iu"), QStringLiteral("iu_client"), QStringLiteral("nom_client"), QStringLiteral("date_operation"),
                                          QStringLiteral("heure_operation"), QStringLiteral("montant"), QStringLiteral("devise"), QStringLiteral("observation"),
                                          QStringLiteral("email_user"), QStringLiteral("nom_user")}));
            if (co_await envoyerImport(QStringLiteral("add_prestation"), cp)) ++r.prestations;
        }
    }
    qInfo().noquote() << QStringLiteral("📥 [abonnés] Import du tableur: %1 abonné(s), %2 prestation(s)").arg(r.abonnes).arg(r.prestations);
    co_return r;
}
}
