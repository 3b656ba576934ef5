/*
 * Creates the enrolment table with its indexes, then fills it if it is empty and a learners' table
 * exists. Three sources are read in turn (register, fee payments, attendance); each turns its rows
 * into candidates and hands them to one collector, which keeps the first for a learner and year.
 * The order of the reads therefore decides whose data wins. The rows are committed together at the
 * end. A failure to create the table fails the version, while a failed rebuild is only logged.
 */
#include "services/schema/migration_v27.h"
#include "services/texte_valeur.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/schema/inscription_migration.h"
#include "services/schema/tables_v19_v51.h"
#include <QHash>
#include <QSet>

namespace zolt {

namespace {
InscriptionMigration<MigrationV27> v27;

// A number stored as a number, or a text that reads as one; anything else is 0.
double nombre(const QVariant& v)
{
    if (v.isNull()) return 0.0;
    // Other types go through their text: " 12.5 " gives 12.5, while "12,5" does not parse and
    // gives 0.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong) return v.toDouble();
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? d : 0.0;
}

// One candidate row. A source sets only the fields it knows; the others keep these defaults, so a
// row from attendance has both amounts at 0 and the type "reinscription".
struct Inscription {
    QString matricule;
    QString annee;
    QString nomComplet;
    QString sexe;
    QString classe;
    QString section;
    QString optiona;
    QString typeInscription = QStringLiteral("reinscription");
    double fraisTotal = 0;
    double paye = 0;
    QString source;
};

// The rows of one rebuild: the first source that names a learner and a year decides the row.
class Reconstitution {
public:
    // The time is taken once for the whole rebuild, so its rows share one enrolment date (the
    // first ten characters, yyyy-MM-dd) and one creation time. Multiplying the milliseconds by
    // 1000 leaves room for a counter in the keys.
    Reconstitution(SqliteDb& db, QString idm, QString idsuc, const QDateTime& t, QHash<QString, QString> codes)
        : _batch(db), _idm(std::move(idm)), _idsuc(std::move(idsuc)), _codes(std::move(codes)),
          _base(t.toMSecsSinceEpoch() * 1000), _dateInscription(t.toString(Qt::ISODateWithMs).left(10)),
          _creation(t.toString(Qt::ISODateWithMs))
    {
    }

    void ajouter(const Inscription& i)
    {
        // A row needs both halves of its identity; a candidate without a learner or a year is
        // dropped without a word.
        if (i.matricule.isEmpty() || i.annee.isEmpty()) return;
        // The separator keeps pairs apart: "1" with "23" and "12" with "3" would otherwise both
        // read "123".
        const QString cle = i.matricule + QLatin1Char('|') + i.annee;
        if (_cles.contains(cle)) return;
        _cles.insert(cle);
        // With a base of 1700000000000000 the keys run INS1700000000000000, INS1700000000000001
        // and so on. The counter moves only for rows that pass the tests above, and makes each key
        // of the run distinct.
        const QString iu = QStringLiteral("INS") + QString::number(_base + _compteur++);
        // The year's code is looked up by the year's name and is a null string when that name has
        // no code. Each row starts with etat 'no', the flag of a row still to be sent.
        _batch.execute(
            QStringLiteral("INSERT INTO inscriptions_ecole (iu, matricule, nom_complet, sexe, annee_scolaire, annee_code, "
                           "classe, section, optiona, statut, type_inscription, date_inscription, frais_total, "
                           "montant_paye, observation, user, source, idm, id_suc, status, etat, id_enligne, "
                           "date_creation) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'inscrit', ?, ?, ?, ?, '', '', ?, ?, ?, "
                           "'0', 'no', 0, ?)"),
            {iu, i.matricule, i.nomComplet, i.sexe, i.annee, _codes.value(i.annee), i.classe, i.section, i.optiona,
             i.typeInscription, _dateInscription, i.fraisTotal, i.paye, i.source, _idm, _idsuc, _creation});
        ++_ajoutes;
    }

    int ajoutes() const { return _ajoutes; }
    // Nothing else here commits the batch, so the caller must call this once its last row is
    // added.
    void valider() { _batch.commit(); }

private:
    Batch _batch;
    QString _idm, _idsuc;
    QHash<QString, QString> _codes;
    qint64 _base;
    qint64 _compteur = 0;
    QString _dateInscription, _creation;
    QSet<QString> _cles;
    int _ajoutes = 0;
};
}

void MigrationV27::upgrade(SqliteDb& db, PreferencesStore& prefs)
{
    MigrationService::createTableIfNotExists(db, QStringLiteral("inscriptions_ecole"),
                                             schema::tableV19aV51(QStringLiteral("inscriptions_ecole"))->definition());
    for (const char* sql : {
             "CREATE INDEX IF NOT EXISTS idx_insc_mat_annee ON inscriptions_ecole (idm, matricule, annee_scolaire)",
             "CREATE INDEX IF NOT EXISTS idx_insc_annee_classe ON inscriptions_ecole (idm, id_suc, annee_scolaire, classe)",
             "CREATE INDEX IF NOT EXISTS idx_insc_iu ON inscriptions_ecole (idm, iu)",
             "CREATE INDEX IF NOT EXISTS idx_insc_syncflag ON inscriptions_ecole (idm, id_suc, etat)"}) {
        // Each index has its own guard: one that fails does not keep the following ones from being
        // made.
        try {
            db.exec(QString::fromUtf8(sql));
        } catch (const std::exception&) {
        }
    }

    if (!db.tableExiste(QStringLiteral("apprenants"))) return;
    // The history is rebuilt only into an empty table, whatever its rows' merchant or status.
    if (db.scalaire(QStringLiteral("SELECT COUNT(*) AS n FROM inscriptions_ecole LIMIT 1")).toLongLong() >= 1) return;

    // An exception that leaves the rebuild, such as a failed read of the register, ends here
    // before the commit; the version itself still passes.
    try {
        _backfill(db, prefs);
    } catch (const std::exception& e) {
        journal(QStringLiteral("ℹ️ Backfill inscriptions_ecole : ") + QString::fromUtf8(e.what()));
    }
}

void MigrationV27::_backfill(SqliteDb& db, PreferencesStore& prefs)
{
    const QString idm = prefs.texte(QStringLiteral("idm"));
    const QString idsuc = prefs.texte(QStringLiteral("idsuc"));
    // Every source below is filtered by this merchant, so without one there is nothing to rebuild.
    if (idm.isEmpty()) return;
    const QString annee = prefs.texte(QStringLiteral("annee"));
    const QDateTime t = Horloge::maintenant();

    QHash<QString, QString> codes;
    // The codes are a help, not a condition: if this read fails the rebuild goes on with none. Of
    // two years with the same name, the last one read gives the code.
    try {
        for (const auto& l : db.query(QStringLiteral("SELECT nom, code FROM anneescolaire WHERE idm=?"), {idm})) {
            const QString nom = texteOuVide(l.value("nom"));
            if (!nom.isEmpty()) codes.insert(nom, texteOuVide(l.value("code")));
        }
    } catch (const std::exception&) {
        codes.clear();
    }

    // The codes are copied in, not moved, because the register's loop below still reads them.
    Reconstitution r(db, idm, idsuc, t, codes);

    // The register gives the current year; its read is not guarded (nothing is written without it).
    if (!annee.isEmpty() && annee != QLatin1String("annee")) {
        const Lignes apprenants = db.query(
            QStringLiteral("SELECT code, nom, postnom, prenom, sexe, classe, section, optiona, annee_entree, tot_frais, paye "
                           "FROM apprenants WHERE idm=? AND status='0'"),
            {idm});
        // Empty when the current year has no known code, which is why the entry year is tested for
        // emptiness before it is compared with this.
        const QString codeAnnee = codes.value(annee);
        for (const auto& a : apprenants) {
            QStringList noms;
            for (const char* c : {"nom", "postnom", "prenom"})
                if (const QString n = texteOuVide(a.value(c)); !n.isEmpty()) noms << n;
            const QString entree = texteOuVide(a.value("annee_entree"));
            Inscription i;
            i.matricule = texteOuVide(a.value("code"));
            i.annee = annee;
            i.nomComplet = noms.join(QLatin1Char(' '));
            i.sexe = texteOuVide(a.value("sexe"));
            i.classe = texteOuVide(a.value("classe"));
            i.section = texteOuVide(a.value("section"));
            i.optiona = texteOuVide(a.value("optiona"));
            // With the current year "2024-2025" and its code "7", an entry year of "7" or
            // "2024-2025" gives "nouveau"; an empty one or "2023-2024" gives "reinscription".
            i.typeInscription = !entree.isEmpty() && (entree == codeAnnee || entree == annee) ? QStringLiteral("nouveau")
                                                                                              : QStringLiteral("reinscription");
            i.fraisTotal = nombre(a.value("tot_frais"));
            i.paye = nombre(a.value("paye"));
            i.source = QStringLiteral("backfill_apprenants");
            r.ajouter(i);
        }
    }

    try {
        // In these sales rows barcode holds the learner's number and operation the school year.
        // Payments of 100, 50 and 50 in one group come out as a single row with 200 paid.
        const Lignes paiements = db.query(
            QStringLiteral("SELECT barcode, operation, print_resto, tableid, MAX(client) AS client, SUM(pv) AS total "
                           "FROM ventes WHERE idm=? AND nature='PAIEMENT FRAIS' AND status='0' "
                           "GROUP BY barcode, operation, print_resto, tableid"),
            {idm});
        for (const auto& p : paiements) {
            Inscription i;
            i.matricule = texteOuVide(p.value("barcode"));
            i.annee = texteOuVide(p.value("operation"));
            i.nomComplet = texteOuVide(p.value("client"));
            i.classe = texteOuVide(p.value("print_resto"));
            i.section = texteOuVide(p.value("tableid"));
            i.paye = nombre(p.value("total"));
            i.source = QStringLiteral("backfill_ventes");
            // A learner the register already gave for this year is skipped here, so the register's
            // paid amount stands and the sum is not added to it.
            r.ajouter(i);
        }
    } catch (const std::exception&) {
    }

    // Read last, attendance adds only the learners and years that neither source above gave. If
    // this read fails, the rows already gathered are still committed below.
    try {
        const Lignes presences = db.query(
            QStringLiteral("SELECT matricule, annee_scolaire, classe, section, optiona, MAX(nom_complet) AS nom_complet "
                           "FROM presences_ecole WHERE idm=? AND status='0' AND annee_scolaire IS NOT NULL "
                           "AND annee_scolaire <> '' GROUP BY matricule, annee_scolaire, classe, section, optiona"),
            {idm});
        for (const auto& p : presences) {
            Inscription i;
            i.matricule = texteOuVide(p.value("matricule"));
            i.annee = texteOuVide(p.value("annee_scolaire"));
            i.nomComplet = texteOuVide(p.value("nom_complet"));
            i.classe = texteOuVide(p.value("classe"));
            i.section = texteOuVide(p.value("section"));
            i.optiona = texteOuVide(p.value("optiona"));
            i.source = QStringLiteral("backfill_presences");
            r.ajouter(i);
        }
    } catch (const std::exception&) {
    }

    if (r.ajoutes() > 0) {
        r.valider();
        journal(QStringLiteral("✅ inscriptions_ecole : %1 inscription(s) reconstituée(s)").arg(r.ajoutes()));
    }
}
}
