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

const QStringList& ApprenantsExcelService::cles()
{
    static const QStringList c{QStringLiteral("nom"),        QStringLiteral("postnom"),     QStringLiteral("prenom"),     QStringLiteral("sexe"),
                               QStringLiteral("lieu_naissance"), QStringLiteral("date_naissance"), QStringLiteral("nom_pere"), QStringLiteral("nom_mere"),
                               QStringLiteral("tel_pere"),   QStringLiteral("tel_mere"),    QStringLiteral("tutaire"),    QStringLiteral("tel_tutaire"),
                               QStringLiteral("adresse"),    QStringLiteral("email"),       QStringLiteral("date_entree"), QStringLiteral("annee_entree"),
                               QStringLiteral("ecole_provenance")};
    return c;
}

bool ApprenantsExcelService::_estEntete(const QStringList& ligne)
{
    QStringList bas;
    for (const QString& c : ligne) bas << c.toLower();
    const QString t = bas.join(QLatin1Char(' '));
    return t.contains(QLatin1String("nom"))
           && (t.contains(QLatin1String("postnom")) || t.contains(QLatin1String("prenom")) || t.contains(QLatin1String("sexe")));
}

QString ApprenantsExcelService::_fmt(int annee, int mois, int jour)
{
    return QStringLiteral("%1-%2-%3").arg(annee, 4, 10, QLatin1Char('0')).arg(mois, 2, 10, QLatin1Char('0')).arg(jour, 2, 10, QLatin1Char('0'));
}

QString ApprenantsExcelService::_date(const QString& texte)
{
    const QString t = texte.trimmed();
    if (t.isEmpty()) return t;
    static const QRegularExpression entier(QStringLiteral("^[+-]?\\d+$"));
    if (entier.match(t).hasMatch()) {
        bool ok = false;
        const qint64 n = t.toLongLong(&ok);
        if (ok && n >= 20000 && n <= 80000) {
            const QDate d = QDate(1899, 12, 30).addDays(n);
            return _fmt(d.year(), d.month(), d.day());
        }
    }
    static const QRegularExpression amj(QStringLiteral("^(\\d{4})[/.-](\\d{1,2})[/.-](\\d{1,2})"));
    if (const auto m = amj.match(t); m.hasMatch()) return _fmt(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    static const QRegularExpression jma(QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{4})"));
    if (const auto m = jma.match(t); m.hasMatch()) return _fmt(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    QDate iso = QDate::fromString(t, Qt::ISODate);
    if (!iso.isValid()) iso = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
    if (!iso.isValid()) iso = QDateTime::fromString(t, Qt::ISODate).date();
    if (iso.isValid()) return _fmt(iso.year(), iso.month(), iso.day());
    return t;
}

QList<ApprenantsExcelService::Ligne> ApprenantsExcelService::parser(const SpreadsheetReader::Table& lignes)
{
    QList<Ligne> r;
    for (int i = 0; i < lignes.size(); ++i) {
        const QStringList& l = lignes[i];
        if (i == 0 && _estEntete(l)) continue;
        bool vide = true;
        for (const QString& c : l) vide = vide && c.trimmed().isEmpty();
        if (vide) continue;
        Ligne rec;
        for (int c = 0; c < cles().size(); ++c) {
            QString v = l.value(c).trimmed();
            if (cles()[c] == QLatin1String("date_naissance") || cles()[c] == QLatin1String("date_entree")) v = _date(v);
            rec.insert(cles()[c], v);
        }
        r << rec;
    }
    return r;
}

LimitesTableur ApprenantsExcelService::limitesLecture() { return ImportTableur::limites(modeleRows().first()); }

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
    // Read, checked and written in a worker on a connection of its own, in one transaction: a
    // class of thousands leaves the window free and the table whole or untouched.
    auto ecriture = ImportTableur::ecrire(db.db().chemin(), [lignes = std::move(lignes), idm, idsuc, classe, section, option, base](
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
            if ((i + 1) % 500 == 0 || i + 1 == n) rapporter(i + 1, n);
        }
        lignes = {};
        return e;
    }, progres);
    Ecrits ecrits = co_await ecriture;
    resultat[QStringLiteral("imported")] = ecrits.importes;
    resultat[QStringLiteral("ignored")] = ecrits.ignores;
    const QList<QVariantMap> gardees = std::move(ecrits.gardees);
    InscriptionEcoleService inscriptions;
    inscriptions.refresh();
    for (const QVariantMap& row : std::as_const(gardees)) {
        try {
            co_await inscriptions.assurerInscriptionCourante(row);
        } catch (const std::exception&) {
        }
    }
    if (!gardees.isEmpty()) AutoSyncService::instance().notifyWrite(QStringLiteral("apprenants"));
    co_return resultat;
}

SpreadsheetReader::Table ApprenantsExcelService::modeleRows()
{
    SpreadsheetReader::Table t;
    t << QStringList{QStringLiteral("Nom"),          QStringLiteral("Postnom"),        QStringLiteral("Prenom"),     QStringLiteral("Sexe"),
                     QStringLiteral("Lieu Naissance"), QStringLiteral("Date Naissance"), QStringLiteral("Nom Père"),  QStringLiteral("Nom Mère"),
                     QStringLiteral("Tel Père"),     QStringLiteral("Tel Mère"),       QStringLiteral("Tutaire"),    QStringLiteral("Tel Tutaire"),
                     QStringLiteral("Adresse"),      QStringLiteral("Email"),          QStringLiteral("Date Entrée"), QStringLiteral("Année Entrée"),
                     QStringLiteral("École de provenance")};
    const char* noms[] = {"Mbala", "Kasongo", "Ilunga", "Mukendi", "Tshibangu", "Lukusa", "Kabeya", "Ngoy", "Mwamba", "Banza",
                          "Kalala", "Mutombo", "Kapinga", "Nsimba", "Lusamba", "Kitenge", "Mayala", "Bokele", "Nzuzi", "Makiese"};
    const char* postnoms[] = {"Ndaya", "Kanku", "Mbuyi", "Ntumba", "Kazadi", "Mpiana", "Tshiala", "Kabedi", "Mujinga", "Kalenga",
                              "Luboya", "Mbombo", "Tumba", "Lokwa", "Kiese", "Mabiala", "Ngalula", "Bilonda", "Matondo", "Kiala"};
    const char* prenoms[] = {"Grace", "Josué", "", "Esther", "", "Daniel", "", "Ruth", "", "David",
                             "", "Sarah", "", "", "Samuel", "", "", "Naomie", "", "Caleb"};
    const char* villes[] = {"Kinshasa", "Lubumbashi", "Mbuji-Mayi", "Kananga", "Kisangani", "Bukavu", "Goma", "Matadi", "Kolwezi", "Likasi"};
    const char* peres[] = {"Jean", "Pierre", "Paul", "André", "Joseph"};
    const char* meres[] = {"Marie", "Anne", "Claire", "Agnès", "Louise"};
    const char* ecoles[] = {"Lumière", "Espoir", "Avenir", "Bonté", "Victoire", "Sagesse", "Paix", "Aurore", "Étoile", "Horizon",
                            "Source", "Colline", "Rivière", "Savane", "Soleil", "Jardin", "Matin", "Rocher", "Clarté", "Riviera"};
    for (int i = 0; i < 20; ++i) {
        const int r = i + 1;   // the sample row's number
        const int jour = 1 + (i * 7) % 28, mois = 1 + (i * 5) % 12, annee = 2013 + i % 3;
        const QString jj = QStringLiteral("%1").arg(jour, 2, 10, QLatin1Char('0')), mm = QStringLiteral("%1").arg(mois, 2, 10, QLatin1Char('0'));
        QString naissance;
        if (QList<int>{2, 5, 8, 11, 15, 18}.contains(r))
            naissance = QString::number(annee) + QLatin1Char('-') + mm + QLatin1Char('-') + jj;
        else if (QList<int>{3, 9, 13, 19}.contains(r))
            naissance = jj + QLatin1Char('-') + mm + QLatin1Char('-') + QString::number(annee);
        else
            naissance = jj + QLatin1Char('/') + mm + QLatin1Char('/') + QString::number(annee);
        const QString pere = QString::fromUtf8(noms[i]) + QLatin1Char(' ') + QString::fromUtf8(peres[i % 5]);
        const QString mere = QString::fromUtf8(postnoms[(i + 3) % 20]) + QLatin1Char(' ') + QString::fromUtf8(meres[i % 5]);
        const QString telPere = QStringLiteral("081%1").arg(1000000 + i * 37, 7, 10, QLatin1Char('0'));
        const QString telMere = QStringLiteral("099%1").arg(2000000 + i * 53, 7, 10, QLatin1Char('0'));
        const QString adresse = QList<int>{3, 6, 10, 16, 20}.contains(r) ? QStringLiteral("Q. ") + QString::fromUtf8(villes[i % 10])
                                                                         : QStringLiteral("Av. du Marché %1").arg(10 + i);
        const int jourEntree = 1 + i % 3;
        const QString entree = QList<int>{2, 5, 8, 12, 16}.contains(r) ? QStringLiteral("2024-09-0%1").arg(jourEntree)
                                                                       : QStringLiteral("0%1/09/2024").arg(jourEntree);
        t << QStringList{QString::fromUtf8(noms[i]),
                         QString::fromUtf8(postnoms[i]),
                         QString::fromUtf8(prenoms[i]),
                         i % 2 == 0 ? QStringLiteral("F") : QStringLiteral("M"),
                         QString::fromUtf8(villes[i % 10]),
                         naissance,
                         pere,
                         mere,
                         telPere,
                         telMere,
                         pere,
                         telPere,
                         adresse,
                         QStringLiteral("parent%1@exemple.cd").arg(r),
                         entree,
                         QStringLiteral("2024-2025"),
                         QStringLiteral("EP ") + QString::fromUtf8(ecoles[i])};
    }
    return t;
}
}
