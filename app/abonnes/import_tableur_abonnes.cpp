// The spreadsheet import's writing: subscribers and their first prestations.
#include "abonnes/abonnes_cles.h"
#include "abonnes/abonnes_import_export_service.h"
#include "abonnes/api_abonnes.h"
#include "abonnes/tableur_abonnes.h"
#include "ecran_import/import_interrompu.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/import_tableur.h"
#include "services/mot_de_passe.h"
#include "services/preferences_service.h"
#include <QCryptographicHash>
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

// A key of the import: the last 12 digits of its base plus the row's place in the count.
QString cleImport(qint64 base, qint64 rang) { return QString::number(base + rang).right(12); }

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
// prestations (those that follow his own in the import's count, when the import has a base).
struct AbonnePrepare {
    QVariantMap abonne;
    int prestations = 0;
    qint64 rang = 0;
};

// Every named row's subscriber. Hashing a code is meant to be slow: it runs here, in a worker,
// over a few threads, never on the interface thread.
// With a key base, each subscriber and then each of his prestations take the next number of the
// import's count, in file order: the same sheet gives the same keys at every run.
QList<AbonnePrepare> preparerAbonnes(const QList<QVariantMap>& lignes, const QString& idm, const QString& idSuc, const InstantImport& t,
                                     qint64 base = 0)
{
    QList<AbonnePrepare> r;
    qint64 rang = 0;
    for (const QVariantMap& ligne : lignes) {
        if (texteDe(ligne, "nom").trimmed().isEmpty()) continue;
        QVariantMap sansCode = ligne;
        sansCode.remove(QStringLiteral("password"));
        const int n = abonnes::nombrePrestations(ligne);
        r.append({abonneImporte(sansCode, base ? cleImport(base, rang) : abonnes::nouvelleCle(), idm, idSuc, t), n, rang});
        rang += 1 + std::max(0, n);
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
            // The program's end stops the hashing, which is slow by design: a sheet of thousands
            // of codes would otherwise keep the program alive for minutes after its window closed.
            for (qsizetype i = suivant++; i < codes.size() && !finDuProgrammeDemandee(); i = suivant++)
                empreintes[size_t(i)] = codeProtege(codes.at(i).second);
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
    if (finDuProgrammeDemandee()) throw FinDuProgramme{};
    for (qsizetype i = 0; i < codes.size(); ++i) r[codes.at(i).first].abonne.insert(QStringLiteral("password"), empreintes[size_t(i)]);
    return r;
}

// What an import's rows came to so far.
struct ComptesAbonnes {
    int abonnes = 0;
    int prestations = 0;
    int dejaPresents = 0;
    int traitees = 0;   // named rows gone through: written, already there or refused
    ResultatImportAbonnes resultat() const
    {
        ResultatImportAbonnes r;
        r.abonnes = abonnes;
        r.prestations = prestations;
        r.dejaPresents = dejaPresents;
        return r;
    }
};

struct ImportEcrit {
    ComptesAbonnes comptes;
    QStringList abonnes, prestations;
};

// What the sheet and its branch are, whatever the day: a sheet imported again after a stop is
// known by it. The codes are left out: their hash need not be kept anywhere.
QString empreinteFeuille(const QList<QVariantMap>& lignes, const QString& idSuc)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    const auto ajouter = [&h](const QString& x) {
        const QByteArray u = x.toUtf8();
        h.addData(QByteArray::number(u.size()) + ':');
        h.addData(u);
    };
    ajouter(idSuc);
    for (const QVariantMap& l : lignes) {
        ajouter(QString::number(l.size()));
        for (auto it = l.constBegin(); it != l.constEnd(); ++it) {
            if (it.key() == QLatin1String("password")) continue;
            ajouter(it.key());
            ajouter(it.value().toString());
        }
    }
    return QString::fromLatin1(h.result().toHex());
}

// The import of a sheet that a stop left unfinished, kept in the preferences until it ends: its
// sheet's fingerprint and its key base, from which its time and every key it wrote follow.
constexpr const char* importEnCours = "import_abonnes_en_cours";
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
    // Held, not referred to: the import waits for the database and its workers, and the key of
    // the import in progress is kept and cleared from workers. A reset meanwhile leaves them the
    // store the import began with, which then takes none of their writes.
    const std::shared_ptr<PreferencesStore> store = PreferencesService::instance().partage();
    const PreferencesStore& p = *store;
    const QString idm = p.texte(QStringLiteral("idm"));
    const QString internet = p.texte(QStringLiteral("internet_only"));
    const bool enLigne = internet == QLatin1String("oui");
    const QString nomUser = p.texte(QStringLiteral("nom")), email = p.texte(QStringLiteral("email"));
    ResultatImportAbonnes r;
    DatabaseService& db = _db();
    if (!enLigne) {
        co_await db.init();
        // Everything that walks the sheet's rows runs in a worker, never on the interface thread:
        // the refusal of a sheet that asks too many prestations, said before anything is written
        // whatever the caller checked; the sheet's fingerprint; the keys it takes; the rows made
        // ready (their codes hashed). On the interface thread they held the window a quarter of
        // a second for 10,000 rows.
        struct Prets {
            QString refus;
            std::optional<QList<AbonnePrepare>> abonnes;
            qint64 base = 0;
            InstantImport t;
        };
        auto preparation = calculerEnFond([lignes = std::move(lignes), idm, idSuc, store]() mutable {
            Prets r;
            r.refus = abonnes::refusPrestations(lignes);
            if (!r.refus.isEmpty()) {
                lignes = {};
                return r;
            }
            // The keys and the time of the import follow from its base: the same sheet imported
            // again after a stop takes up the base of the run that was cut, and finds what it
            // wrote. The base is kept before any row is written, the preferences' file replaced
            // here: beside another import's writes, its flush waited for the disk most of a second.
            const QString empreinte = empreinteFeuille(lignes, idSuc);
            const QStringList enCours = store->texte(QString::fromLatin1(importEnCours)).split(QLatin1Char(' '));
            qint64 base = enCours.size() == 2 && enCours.at(0) == empreinte ? enCours.at(1).toLongLong() : 0;
            if (base <= 0) {
                base = Horloge::usDepuisEpoque();
                store->setString(QString::fromLatin1(importEnCours), empreinte + QLatin1Char(' ') + QString::number(base));
            }
            // The keys the import may take are kept from the other writers of this run.
            qint64 compte = 0;
            for (const QVariantMap& l : std::as_const(lignes))
                if (!texteDe(l, "nom").trimmed().isEmpty()) compte += 1 + std::max(0, abonnes::nombrePrestations(l));
            abonnes::cleDepuis(base + compte);
            const QDateTime debut = QDateTime::fromMSecsSinceEpoch(base / 1000);
            r.base = base;
            r.t = {debut.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), debut.toString(QStringLiteral("yyyy-MM-dd")),
                   debut.toString(QStringLiteral("HH:mm"))};
            try {
                r.abonnes = preparerAbonnes(lignes, idm, idSuc, r.t, base);
            } catch (const FinDuProgramme&) {
                // Nothing written: the same sheet imported again takes up the base kept.
            } catch (const std::exception& e) {
                qWarning().noquote() << QStringLiteral("⚠️ [abonnés] Import, préparation : ") + QString::fromUtf8(e.what());
            }
            lignes = {};
            return r;
        });
        Prets prets = co_await preparation;
        if (!prets.refus.isEmpty()) {
            r.erreur = prets.refus;
            co_return r;
        }
        // Written in a worker on a connection of its own, in short batches that let the other
        // writers in; each subscriber and its prestations stand or fall together in a savepoint
        // of their own, so a row the database refuses leaves nothing of itself and the rows
        // around it are written. A stop keeps the batches written: the same sheet imported again
        // leaves out the subscribers already there and writes the rest.
        std::optional<QList<AbonnePrepare>>& prepares = prets.abonnes;
        if (!prepares) {
            r.erreur = QStringLiteral("Aucun abonné n'a été importé.");
            co_return r;
        }
        const qint64 base = prets.base;
        const InstantImport t = prets.t;
        const int total = int(prepares->size());
        auto suivi = std::make_shared<AvanceeImport<ComptesAbonnes>>();
        auto ecriture = ImportTableur::ecrire(db.db().chemin(), [prets = std::move(*prepares), idm, idSuc, t, email, nomUser, base, suivi](
                                                                    Transaction& tr, const ImportTableur::Rapport&) mutable {
            ImportEcrit e;
            QString dernier;   // the key of the last subscriber of the batch in progress
            const auto present = [&tr, &idm](const QString& iu) {
                return !tr.rawQuery(QStringLiteral("SELECT 1 FROM abonnes_service WHERE idm = ? AND iu = ? LIMIT 1"), {idm, iu}).isEmpty();
            };
            try {
                for (const AbonnePrepare& a : prets) {
                    const QString iu = a.abonne.value(QStringLiteral("iu")).toString();
                    bool ecrit = false;
                    // Written by the run that was cut, with his prestations in the same batch: asked
                    // of the file when this batch writes, since other writers come between two.
                    if (present(iu)) {
                        ++e.comptes.dejaPresents;
                    } else {
                        QStringList cles;
                        for (int i = 0; i < a.prestations; ++i) cles.append(cleImport(base, a.rang + 1 + i));
                        tr.db().exec(QStringLiteral("SAVEPOINT ligne_abonne"));
                        try {
                            tr.insert(QStringLiteral("abonnes_service"), a.abonne, Conflit::Remplacer);
                            for (const QString& cle : std::as_const(cles))
                                tr.insert(QStringLiteral("prestation_abonnes"), prestationImportee(a.abonne, cle, email, nomUser, t), Conflit::Remplacer);
                            tr.db().exec(QStringLiteral("RELEASE ligne_abonne"));
                            ecrit = true;
                        } catch (const std::bad_alloc&) {
                            throw;
                        } catch (const std::exception& x) {
                            // A row the database refuses for its values is left out; a database that
                            // can take no row (full, read-only, damaged) stops the import, which then
                            // says what it wrote and why the rest was not, instead of reporting the
                            // rows after it as imported.
                            const bool valeurRefusee = !dynamic_cast<const SqliteErreur*>(&x) || causeEchecBase(x) == CauseEchecBase::ValeurRefusee;
                            if (!valeurRefusee) throw;
                            tr.db().exec(QStringLiteral("ROLLBACK TO ligne_abonne; RELEASE ligne_abonne"));
                            qWarning().noquote() << QStringLiteral("⚠️ [abonnés] Import, ligne de ") + a.abonne.value(QStringLiteral("nom")).toString() +
                                                        QStringLiteral(" non écrite: ") + QString::fromUtf8(x.what());
                        }
                        if (ecrit) {
                            ++e.comptes.abonnes;
                            e.comptes.prestations += a.prestations;
                            e.abonnes.append(iu);
                            e.prestations.append(cles);
                            dernier = iu;
                        }
                    }
                    ++e.comptes.traitees;
                    if (suivi->unite(tr, e.comptes, ecrit)) dernier.clear();
                }
            } catch (...) {
                suivi->echec(tr, e.comptes, [&] { return !dernier.isEmpty() && present(dernier); });
                throw;
            }
            return e;
        });
        auto attente = issueDe(std::move(ecriture));
        const IssueEcriture<ImportEcrit> issue = co_await std::move(attente);
        if (issue.valeur) {
            r = issue.valeur->comptes.resultat();
            // Done: the same sheet imported again is a new import, with keys of its own. The file's
            // replacement is made in a worker, as at the start. Removed, not emptied: after a
            // sign-out, which forgets the key, the end of an import does not bring it back.
            co_await changerPreferencesEnFond(store, [](PreferencesStore& s) { return s.remove(QString::fromLatin1(importEnCours)); });
            envoyerImportes(idSuc, idm, issue.valeur->abonnes, issue.valeur->prestations);
        } else {
            // The batch in progress was undone; those before it stay, and the same sheet imported
            // again, with the key base kept, completes the import. SQLite's text goes to the log.
            const ComptesAbonnes& k = suivi->commis();
            r = k.resultat();
            const TexteArretImport arret = texteArretImport(issue.echec, k.traitees, total,
                                                            {QStringLiteral("abonné"), QStringLiteral("abonnés"), QStringLiteral("Aucun abonné n'a été importé.")});
            r.erreur = arret.erreur;
            r.reprise = arret.reprise;
        }
        qInfo().noquote() << QStringLiteral("📥 [abonnés] Import du tableur: %1 abonné(s), %2 prestation(s)").arg(r.abonnes).arg(r.prestations);
        co_return r;
    }
    const QDateTime maintenant = Horloge::maintenant();
    const InstantImport t{maintenant.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), maintenant.toString(QStringLiteral("yyyy-MM-dd")),
                          maintenant.toString(QStringLiteral("HH:mm"))};
    struct Prets {
        QList<AbonnePrepare> abonnes;
        QString erreur;
    };
    auto preparation = calculerEnFond([lignes = std::move(lignes), idm, idSuc, t]() mutable {
        Prets p;
        try {
            // Said before anything is sent, whatever the caller checked.
            p.erreur = abonnes::refusPrestations(lignes);
            if (p.erreur.isEmpty()) p.abonnes = preparerAbonnes(lignes, idm, idSuc, t);
        } catch (const FinDuProgramme&) {
            p.erreur = QStringLiteral("Aucun abonné n'a été importé.");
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
