#include "salon/revenus_salon.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/nombres.h"

namespace zolt::salon {

namespace {
QString deviseDe(const QVariantMap& r)
{
    const QVariant d = r.value(QStringLiteral("devise"));
    return d.isNull() ? QStringLiteral("USD") : d.toString();
}
double nombre(const QVariantMap& r, const char* cle) { return nombres::lireNombreStrict(r.value(QString::fromLatin1(cle))); }

MontantsParDevise somme(const Lignes& lignes, const char* colonne)
{
    MontantsParDevise m;
    for (const QVariantMap& r : lignes) m.ajouter(deviseDe(r), nombre(r, colonne));
    return m;
}

QHash<QString, QVariantMap> servicesVivants(DatabaseService& db, const QString& idm, const QString& idSuc)
{
    QHash<QString, QVariantMap> s;
    for (const QVariantMap& r : db.rawQuery(QStringLiteral("SELECT iu, pourcentage_coiffeur, pourcentage_proprietaire FROM services_salon "
                                                           "WHERE idm = ? AND id_suc = ? AND status = ?"),
                                            {idm, idSuc, QStringLiteral("0")}))
        s.insert(r.value(QStringLiteral("iu")).toString(), r);
    return s;
}

QString jour(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
}

MontantsParDevise resteAPayer(const MontantsParDevise& du, const MontantsParDevise& paye)
{
    MontantsParDevise r;
    for (const auto& [devise, montant] : du.entrees()) r.fixer(devise, montant - paye.valeur(devise));
    for (const auto& [devise, montant] : paye.entrees())
        if (!du.contient(devise)) r.fixer(devise, -montant);
    return r;
}

void assurerStatutPaiements(DatabaseService& db)
{
    try {
        for (const QVariantMap& c : db.rawQuery(QStringLiteral("PRAGMA table_info(paiementcoiffeurs)")))
            if (c.value(QStringLiteral("name")).toString() == QLatin1String("status")) return;
        db.execute(QStringLiteral("ALTER TABLE paiementcoiffeurs ADD COLUMN status TEXT DEFAULT '0'"));
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de l'ajout de la colonne status: ") + QString::fromUtf8(e.what()));
    }
}

TotauxSalon calculerRevenus(DatabaseService& db, const QString& idm, const QString& idSuc, const QDate& debut, const QDate& fin)
{
    TotauxSalon t;
    const QVariantList periode{idm, idSuc, QStringLiteral("0"), jour(debut), jour(fin)};
    const Lignes ventes = db.rawQuery(QStringLiteral("SELECT id_produit, tot_pv, devise FROM ventes "
                                                     "WHERE idm = ? AND id_suc = ? AND status = ? AND date_operation BETWEEN ? AND ?"),
                                      periode);
    t.recettes = somme(ventes, "tot_pv");
    const auto services = servicesVivants(db, idm, idSuc);
    for (const QVariantMap& v : ventes) {
        const auto s = services.constFind(v.value(QStringLiteral("id_produit")).toString());
        if (s == services.constEnd()) continue;
        const double base = nombre(v, "tot_pv");
        t.partProprietaire.ajouter(deviseDe(v), base * nombre(*s, "pourcentage_proprietaire") / 100);
        t.partCoiffeurs.ajouter(deviseDe(v), base * nombre(*s, "pourcentage_coiffeur") / 100);
    }
    t.depenses = somme(db.rawQuery(QStringLiteral("SELECT montant, devise FROM depenses WHERE idm = ? AND id_suc = ? AND status = ? "
                                                  "AND date_operation BETWEEN ? AND ?"),
                                   periode),
                       "montant");
    t.paye = somme(db.rawQuery(QStringLiteral("SELECT montant, devise FROM paiementcoiffeurs WHERE status = ? AND idm = ? AND id_suc = ? "
                                              "AND date_paiement BETWEEN ? AND ?"),
                               {QStringLiteral("0"), idm, idSuc, jour(debut), jour(fin)}),
                   "montant");
    t.reste = resteAPayer(t.partCoiffeurs, t.paye);
    return t;
}

QHash<qint64, SituationCoiffeur> calculerSituations(DatabaseService& db, const QString& idm, const QString& idSuc, const QDate& debut,
                                                    const QDate& fin, const QList<QVariantMap>& coiffeurs)
{
    const auto services = servicesVivants(db, idm, idSuc);
    QHash<QString, MontantsParDevise> gagne, paye;
    for (const QVariantMap& v : db.rawQuery(QStringLiteral("SELECT tableid, id_produit, tot_pv, devise FROM ventes WHERE idm = ? AND id_suc = ? "
                                                           "AND status = ? AND date_operation BETWEEN ? AND ?"),
                                            {idm, idSuc, QStringLiteral("0"), jour(debut), jour(fin)})) {
        const auto s = services.constFind(v.value(QStringLiteral("id_produit")).toString());
        if (s == services.constEnd()) continue;
        gagne[v.value(QStringLiteral("tableid")).toString()].ajouter(deviseDe(v), nombre(v, "tot_pv") * nombre(*s, "pourcentage_coiffeur") / 100);
    }
    for (const QVariantMap& p : db.rawQuery(QStringLiteral("SELECT id_coiffeur, montant, devise FROM paiementcoiffeurs WHERE idm = ? AND id_suc = ? "
                                                           "AND date_paiement BETWEEN ? AND ? AND status = ?"),
                                            {idm, idSuc, jour(debut), jour(fin), QStringLiteral("0")}))
        paye[p.value(QStringLiteral("id_coiffeur")).toString()].ajouter(deviseDe(p), nombre(p, "montant"));
    QHash<qint64, SituationCoiffeur> r;
    for (const QVariantMap& c : coiffeurs) {
        const QString iu = c.value(QStringLiteral("iu")).toString();
        SituationCoiffeur s{gagne.value(iu), paye.value(iu), {}};
        s.reste = resteAPayer(s.aPayer, s.paye);
        r.insert(c.value(QStringLiteral("id")).toLongLong(), s);
    }
    return r;
}

QStringList lignesMontants(const MontantsParDevise& m)
{
    if (m.estVide()) return {QStringLiteral("0.00 USD")};
    QStringList l;
    for (const auto& [devise, montant] : m.entrees()) l << nombres::montantDeuxDecimales(montant) + QLatin1Char(' ') + devise;
    return l;
}
}
