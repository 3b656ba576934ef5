// The spreadsheet import's writing: subscribers and their first prestations.
#include "abonnes/abonnes_cles.h"
#include "abonnes/abonnes_import_export_service.h"
#include "abonnes/api_abonnes.h"
#include "abonnes/tableur_abonnes.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/mot_de_passe.h"
#include "services/preferences_service.h"
#include <QDebug>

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
    QStringList nouveauxAbonnes, nouvellesPrestations;
    DatabaseService& db = _db();
    if (!enLigne) co_await db.init();
    for (const QVariantMap& ligne : std::as_const(lignes)) {
        if (texteDe(ligne, "nom").trimmed().isEmpty()) continue;
        const QVariantMap abonne = abonneImporte(ligne, abonnes::nouvelleCle(), idm, idSuc, t);
        const int n = abonnes::nombrePrestations(ligne);
        if (!enLigne) {
            // The subscriber and its prestations stand or fall together.
            QStringList cles;
            for (int i = 0; i < n; ++i) cles.append(abonnes::nouvelleCle());
            try {
                db.transaction([&](Transaction& tr) {
                    tr.insert(QStringLiteral("abonnes_service"), abonne, Conflit::Remplacer);
                    for (const QString& cle : std::as_const(cles))
                        tr.insert(QStringLiteral("prestation_abonnes"), prestationImportee(abonne, cle, email, nomUser, t), Conflit::Remplacer);
                });
            } catch (const std::exception& e) {
                qWarning().noquote() << QStringLiteral("⚠️ [abonnés] Import, ligne de ") + abonne.value(QStringLiteral("nom")).toString() +
                                            QStringLiteral(" non écrite: ") + QString::fromUtf8(e.what());
                continue;
            }
            ++r.abonnes;
            r.prestations += n;
            nouveauxAbonnes.append(abonne.value(QStringLiteral("iu")).toString());
            nouvellesPrestations.append(cles);
            continue;
        }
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
    if (!enLigne) {
        envoyerImportes(idSuc, idm, nouveauxAbonnes, nouvellesPrestations);
    }
    qInfo().noquote() << QStringLiteral("📥 [abonnés] Import du tableur: %1 abonné(s), %2 prestation(s)").arg(r.abonnes).arg(r.prestations);
    co_return r;
}
}
