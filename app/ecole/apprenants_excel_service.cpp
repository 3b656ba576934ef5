#include "ecole/apprenants_excel_service.h"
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
    struct Ecrits {
        int importes = 0, ignores = 0;
        QList<QVariantMap> gardees;
    };
    const qint64 base = Horloge::msDepuisEpoque() * 1000;
    // Each learner written is enrolled in the current year by the same worker, in the same batch
    // as his row: thousands of enrolments never run on the interface thread, and a learner is
    // never left without his enrolment by a stop between two batches.
    InscriptionEcoleService inscriptions;
    inscriptions.refresh();
    const InscriptionEcoleService::ContexteInscription contexte = co_await inscriptions.contexteInscription();
    // Read, checked and written in a worker on a connection of its own, in short batches: a class
    // of thousands leaves the window free and lets the other writers in. A stop keeps the batches
    // written; the same sheet imported again finds those learners by their names and counts them
    // as ignored, so it completes the class without writing anyone twice.
    auto ecriture = ImportTableur::ecrire(db.db().chemin(), [lignes = std::move(lignes), idm, idsuc, classe, section, option, base, contexte](
                                                                 Transaction& t, const ImportTableur::Rapport& rapporter) mutable {
        Ecrits e;
        const int n = int(lignes.size());
        QSet<QString> connus, matricules;
        try {
            for (const auto& a : t.rawQuery(QStringLiteral("SELECT nom, postnom, prenom FROM apprenants WHERE idm=?"), {idm}))
                connus.insert((texteOuVide(a.value(QStringLiteral("nom"))) + QLatin1Char('|') + texteOuVide(a.value(QStringLiteral("postnom")))
                               + QLatin1Char('|') + texteOuVide(a.value(QStringLiteral("prenom"))))
                                  .toLower());
            // A matricule the branch already holds is not given twice.
            for (const auto& a : t.rawQuery(QStringLiteral("SELECT code FROM apprenants WHERE idm=? AND id_suc=?"), {idm, idsuc}))
                matricules.insert(texteOuVide(a.value(QStringLiteral("code"))));
        } catch (const std::exception&) {
        }
        qint64 decalage = 0;
        int inscrits = 0;
        for (int i = 0; i < n; ++i) {
            const Ligne& l = lignes[i];
            if (l.value(QStringLiteral("nom")).trimmed().isEmpty() && l.value(QStringLiteral("prenom")).trimmed().isEmpty()) {
                ++e.ignores;
            } else {
                const QString cle = (l.value(QStringLiteral("nom")) + QLatin1Char('|') + l.value(QStringLiteral("postnom")) + QLatin1Char('|')
                                     + l.value(QStringLiteral("prenom")))
                                        .toLower();
                if (connus.contains(cle)) {
                    ++e.ignores;
                } else {
                    connus.insert(cle);
                    QString code = matricule(base + decalage, i);
                    while (matricules.contains(code)) code = matricule(base + ++decalage, i);
                    matricules.insert(code);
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
                    row.insert(QStringLiteral("etat"), QStringLiteral("no"));
                    t.insert(QStringLiteral("apprenants"), row, Conflit::Remplacer);
                    ++e.importes;
                    e.gardees << row;
                }
            }
            // Every hundred rows, the learners written since are enrolled, then a batch may end:
            // a learner and his enrolment stand or fall together.
            if ((i + 1) % 100 == 0 || i + 1 == n) {
                InscriptionEcoleService::ContexteInscription suivant = contexte;
                suivant.baseCles += inscrits;   // the enrolments of one import keep consecutive keys
                InscriptionEcoleService::assurerInscriptionsCourantes(t, e.gardees.mid(inscrits), suivant);
                inscrits = int(e.gardees.size());
                t.pointDeLot();
            }
            if ((i + 1) % 500 == 0 || i + 1 == n) rapporter(i + 1, n);
        }
        lignes = {};
        return e;
    }, progres);
    Ecrits ecrits = co_await ecriture;
    resultat[QStringLiteral("imported")] = ecrits.importes;
    resultat[QStringLiteral("ignored")] = ecrits.ignores;
    if (!ecrits.gardees.isEmpty()) {
        AutoSyncService::instance().notifyWrite(QStringLiteral("apprenants"));
        AutoSyncService::instance().notifyWrite(QStringLiteral("inscriptions_ecole"));
    }
    libererEnFond(std::move(ecrits.gardees));
    co_return resultat;
}

}
