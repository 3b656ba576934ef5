#include "ecole/apprenants_excel_service.h"
#include "ecran_import/import_interrompu.h"
#include "ecran_import/recherche_import.h"
#include "ecole/ecole_data_service.h"
#include "ecole/inscription_ecole_service.h"
#include "plateforme/horloge.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/import_tableur.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace zolt {

namespace {
QString prefImport(const char* cle, const QString& repli = {})
{
    return PreferencesService::instance().getString(QString::fromLatin1(cle)).value_or(repli);
}

int entierLu(const QJsonValue& v)
{
    bool ok = false;
    const int n = v.isDouble() ? int(v.toDouble()) : v.toString().trimmed().toInt(&ok);
    return v.isDouble() || ok ? n : 0;
}

// What an import's rows came to so far.
struct ComptesApprenants {
    int importes = 0;
    int ignores = 0;
    int traitees = 0;   // rows gone through, written or left out
};

struct Ecrits {
    ComptesApprenants comptes;
    QList<QVariantMap> gardees;
};

// The merchant's learners as the file holds them when a row is written: a learner of any of his
// branches bearing the row's names, a matricule of the branch. Each lookup goes through the
// register's index that leads with the merchant and the branch, once for each branch that holds
// learners (read again at each batch, the import's own branch always among them).
class ExistantsApprenants {
public:
    ExistantsApprenants(SqliteDb& db, const QString& idm, const QString& idSuc)
        : _idm(idm.toUtf8()), _idSuc(idSuc),
          _premiere(db, "SELECT id_suc FROM apprenants WHERE idm = ?1 ORDER BY id_suc LIMIT 1"),
          _suivante(db, "SELECT id_suc FROM apprenants WHERE idm = ?1 AND id_suc > ?2 ORDER BY id_suc LIMIT 1"),
          // Through the register's index of names in any ASCII case: the planner would otherwise
          // take the index that also holds the first name, which leads with the branch alone for
          // this lookup and walks it. NOCASE folds ASCII letters only: each form the other letters
          // may take is looked up.
          _noms(db, "SELECT nom, postnom, prenom FROM apprenants INDEXED BY idx_apprenants_page WHERE idm = ?1 AND id_suc = ?2 "
                    "AND nom = ?3 COLLATE NOCASE AND postnom = ?4 COLLATE NOCASE"),
          _matricule(db, "SELECT 1 FROM apprenants WHERE code = ?1 AND idm = ?2 AND id_suc = ?3 LIMIT 1")
    {
        _premiere.lier(1, _idm);
        _suivante.lier(1, _idm);
        _noms.lier(1, _idm);
        _matricule.lier(2, _idm).lier(3, _idSuc);
        relireBranches();
    }

    // The branches of the merchant that hold learners, one index step each.
    void relireBranches()
    {
        _branches = {_idSuc};
        QString branche;
        const auto lire = [&branche](sqlite3_stmt* st) {
            branche = RechercheImport::texte(st, 0);
            return true;
        };
        bool encore = _premiere.trouver(lire);
        while (encore) {
            if (branche != _idSuc) _branches.append(branche);
            encore = _suivante.lier(2, branche).trouver(lire);
        }
    }
    // A learner of the merchant bears these names: nom, postnom and prenom, compared in lower case.
    bool connu(const ApprenantsExcelService::Ligne& l)
    {
        const QString nom = l.value(QStringLiteral("nom")), postnom = l.value(QStringLiteral("postnom")), prenom = l.value(QStringLiteral("prenom"));
        const QString cle = (nom + QLatin1Char('|') + postnom + QLatin1Char('|') + prenom).toLower();
        const QStringList noms = formesCasse(nom);
        const QStringList postnoms = formesCasse(postnom, std::max<int>(1, 16 / int(noms.size())));
        const auto meme = [&cle](sqlite3_stmt* st) {
            return (RechercheImport::texte(st, 0) + QLatin1Char('|') + RechercheImport::texte(st, 1) + QLatin1Char('|') + RechercheImport::texte(st, 2))
                       .toLower() == cle;
        };
        for (const QString& branche : std::as_const(_branches)) {
            _noms.lier(2, branche);
            for (const QString& n : noms)
                for (const QString& p : postnoms)
                    if (_noms.lier(3, n).lier(4, p).trouver(meme)) return true;
        }
        return false;
    }
    bool matriculePris(const QString& code) { return _matricule.lier(1, code).trouver(); }

private:
    QByteArray _idm;
    QString _idSuc;
    QStringList _branches;
    RechercheImport _premiere, _suivante, _noms, _matricule;
};
}

QCoro::Task<QList<ApprenantsExcelService::Ligne>> ApprenantsExcelService::lireFichier(QString chemin)
{
    auto lecture = ImportTableur::lire(std::move(chemin), limitesLecture(), [](SpreadsheetReader::Table table) {
        QList<Ligne> lignes = parser(table);
        table = {};
        return lignes;
    });
    QList<Ligne> lignes = co_await lecture;
    co_return lignes;
}

QString ApprenantsExcelService::matricule(qint64 base, int position)
{
    const QString n = QString::number(base + position);
    return n.size() < 12 ? n.rightJustified(12, QLatin1Char('0')) : n.right(12);
}

QCoro::Task<QHash<QString, int>> ApprenantsExcelService::importer(QList<Ligne> lignes, QString classe, Progres progres, QString option,
                                                                  QString section)
{
    const QString idm = prefImport("idm"), idsuc = prefImport("idsuc");
    const bool enLigne = prefImport("internet_only", QStringLiteral("non")) == QLatin1String("oui");
    const int n = int(lignes.size());
    QHash<QString, int> resultat{{QStringLiteral("imported"), 0}, {QStringLiteral("ignored"), 0}, {QStringLiteral("online"), enLigne ? 1 : 0}};
    if (enLigne) {
        for (int debut = 0; debut < n; debut += 100) {
            QJsonArray lot;
            for (int i = debut; i < std::min(n, debut + 100); ++i) {
                QJsonObject o;
                for (const QString& c : cles()) o.insert(c, lignes[i].value(c));
                lot.append(o);
            }
            try {
                ChampsFormulaire champs = champsDe("idm", idm, "id_suc", idsuc, "classe", classe, "section", section, "optiona", option, "data",
                                                   QString::fromUtf8(QJsonDocument(lot).toJson(QJsonDocument::Compact)));
                const QJsonObject r = co_await appelScriptEcole(QStringLiteral("api_import_apprenants.php"), std::move(champs), std::chrono::seconds(60), false);
                resultat[QStringLiteral("imported")] += entierLu(r.value(QStringLiteral("imported")));
                resultat[QStringLiteral("ignored")] += entierLu(r.value(QStringLiteral("ignored")));
            } catch (const std::exception&) {
                // A refused or lost batch counts nothing; the next one is sent all the same.
            }
            if (progres) progres(std::min(n, debut + 100), n);
        }
        co_return resultat;
    }

    auto& db = bdd();
    co_await db.database();
    const qint64 base = Horloge::msDepuisEpoque() * 1000;
    // Each learner written is enrolled in the current year by the same worker, in the same batch
    // as his row: thousands of enrolments never run on the interface thread, and a learner is
    // never left without his enrolment by a stop between two batches.
    InscriptionEcoleService inscriptions;
    inscriptions.refresh();
    const InscriptionEcoleService::ContexteInscription contexte = co_await inscriptions.contexteInscription();
    // Read, checked and written in a worker on a connection of its own, in short batches: a class
    // of thousands leaves the window free and lets the other writers in. Whether a learner is
    // already registered and whether a matricule is taken are asked of the file in the batch that
    // writes him: between two batches other writers add learners too. A stop keeps the batches
    // written; the same sheet imported again finds those learners by their names and counts them
    // as ignored, so it completes the class without writing anyone twice.
    auto suivi = std::make_shared<AvanceeImport<ComptesApprenants>>();
    auto ecriture = ImportTableur::ecrire(db.db().chemin(), [lignes = std::move(lignes), idm, idsuc, classe, section, option, base, contexte, suivi](
                                                                 Transaction& t, const ImportTableur::Rapport& rapporter) mutable {
        Ecrits e;
        const int n = int(lignes.size());
        ExistantsApprenants existants(t.db(), idm, idsuc);
        qint64 decalage = 0;
        int inscrits = 0;
        QString dernier;   // the matricule of the last learner of the batch in progress
        try {
            for (int i = 0; i < n; ++i) {
                const Ligne& l = lignes[i];
                if (l.value(QStringLiteral("nom")).trimmed().isEmpty() && l.value(QStringLiteral("prenom")).trimmed().isEmpty()) {
                    ++e.comptes.ignores;
                } else if (existants.connu(l)) {
                    ++e.comptes.ignores;
                } else {
                    QString code = matricule(base + decalage, i);
                    // A matricule the branch already holds is not given twice.
                    while (existants.matriculePris(code)) code = matricule(base + ++decalage, i);
                    QVariantMap row;
                    for (const QString& c : cles()) row.insert(c, l.value(c));
                    row.insert(QStringLiteral("classe"), classe);
                    row.insert(QStringLiteral("section"), section);
                    row.insert(QStringLiteral("optiona"), option);
                    row.insert(QStringLiteral("idm"), idm);
                    row.insert(QStringLiteral("id_suc"), idsuc);
                    row.insert(QStringLiteral("code"), code);
                    row.insert(QStringLiteral("iu"), code);
                    row.insert(QStringLiteral("photo"), QStringLiteral("no"));
                    row.insert(QStringLiteral("tot_frais"), 0.0);
                    row.insert(QStringLiteral("paye"), 0.0);
                    row.insert(QStringLiteral("status"), QStringLiteral("0"));
                    // Written to go up, whatever the gateway marks by itself.
                    row.insert(QStringLiteral("etat"), QStringLiteral("no"));
                    t.insert(QStringLiteral("apprenants"), row, Conflit::Remplacer);
                    ++e.comptes.importes;
                    e.gardees << row;
                    dernier = code;
                }
                // Every hundred rows, the learners written since are enrolled, then a batch may end:
                // a learner and his enrolment stand or fall together.
                if ((i + 1) % 100 == 0 || i + 1 == n) {
                    InscriptionEcoleService::ContexteInscription suivant = contexte;
                    suivant.baseCles += inscrits;   // the enrolments of one import keep consecutive keys
                    InscriptionEcoleService::assurerInscriptionsCourantes(t, e.gardees.mid(inscrits), suivant);
                    const bool ecrit = int(e.gardees.size()) > inscrits;
                    inscrits = int(e.gardees.size());
                    e.comptes.traitees = i + 1;
                    if (suivi->unite(t, e.comptes, ecrit)) {
                        dernier.clear();
                        existants.relireBranches();
                    }
                }
                if ((i + 1) % 500 == 0 || i + 1 == n) rapporter(i + 1, n);
            }
        } catch (...) {
            // The learners of a group are counted once the group is whole.
            suivi->echec(t, e.comptes, [&] { return !dernier.isEmpty() && existants.matriculePris(dernier); });
            throw;
        }
        lignes = {};
        return e;
    }, progres);
    auto attente = issueDe(std::move(ecriture));
    IssueEcriture<Ecrits> issue = co_await std::move(attente);
    if (issue.echec) {
        // The batches committed before the failure stay: the caller is told what they hold.
        const ComptesApprenants& k = suivi->commis();
        resultat[QStringLiteral("imported")] = k.importes;
        resultat[QStringLiteral("ignored")] = k.ignores;
        throw ImportInterrompu<QHash<QString, int>>(resultat, k.traitees, n, issue.echec);
    }
    std::optional<Ecrits>& ecrits = issue.valeur;
    resultat[QStringLiteral("imported")] = ecrits->comptes.importes;
    resultat[QStringLiteral("ignored")] = ecrits->comptes.ignores;
    if (!ecrits->gardees.isEmpty()) {
        AutoSyncService::instance().notifyWrite(QStringLiteral("apprenants"));
        AutoSyncService::instance().notifyWrite(QStringLiteral("inscriptions_ecole"));
    }
    libererEnFond(std::move(ecrits->gardees));
    co_return resultat;
}

}
