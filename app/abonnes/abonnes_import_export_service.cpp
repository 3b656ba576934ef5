#include "abonnes/abonnes_import_export_service.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "services/api_http.h"
#include <QPointer>
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/envoi_par_lots.h"
#include "services/mot_de_passe.h"
#include "services/preferences_service.h"
#include "services/service_locator.h"
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>

namespace zolt {

namespace {
QJsonArray enJson(const QList<QVariantMap>& lignes)
{
    QJsonArray a;
    for (const auto& l : lignes) a.append(QJsonObject::fromVariantMap(l));
    return a;
}
}

DatabaseService& AbonnesService::_db() { return ServiceLocator().databaseService(); }

QVariantMap AbonnesService::proteger(QVariantMap ligne)
{
    const QString code = ligne.value(QStringLiteral("password")).toString();
    if (code.isEmpty() || MotDePasse::estEmpreinte(code)) return ligne;
    const QString empreinte = MotDePasse::hacher(code);
    // The hash replaces the clear code here as on the server: a change of the row, marked to go
    // up, so that an upload that fails now still carries it later.
    _db().rawUpdate(QStringLiteral("UPDATE abonnes_service SET password=?, etat='no' WHERE id=?"), {empreinte, ligne.value(QStringLiteral("id"))});
    ligne.insert(QStringLiteral("password"), empreinte);
    return ligne;
}

QCoro::Task<bool> AbonnesService::envoyerLignes(QString chemin, QString champ, QList<QVariantMap> lignes, QString idm, QString idSuc, int delaiMs)
{
    const QString corps = QString::fromUtf8(QJsonDocument(enJson(lignes)).toJson(QJsonDocument::Compact));
    // Named first: g++ 12 may destroy a temporary of a co_await expression twice.
    const ChampsFormulaire champs = champsDe(champ, corps, QStringLiteral("idm"), idm, QStringLiteral("id_suc"), idSuc);
    const ReponseApi r = co_await ApiHttp::postUnique(chemin, champs, std::chrono::milliseconds(delaiMs));
    co_return r.ok && r.statutHttp == 200 && r.succes();
}

QCoro::Task<> AbonnesService::syncAbonneBackground(QString idSuc, QString idm, QString iu)
{
    co_await envoyerUne(QStringLiteral("abonnes_service"), QStringLiteral("/zolt/mob/sync_abonnes_service.php"), idSuc, idm, iu);
}

QCoro::Task<> AbonnesService::syncPrestationBackground(QString idSuc, QString idm, QString iu)
{
    co_await envoyerUne(QStringLiteral("prestation_abonnes"), QStringLiteral("/zolt/mob/sync_prestation_abonnes.php"), idSuc, idm, iu);
}

QCoro::Task<> AbonnesService::syncPrestationsBatchBackground(QStringList ius, QString idSuc, QString idm)
{
    for (const QString& iu : std::as_const(ius)) co_await syncPrestationBackground(idSuc, idm, iu);
}

QCoro::Task<> AbonnesService::envoyerUne(QString table, QString chemin, QString idSuc, QString idm, QString iu)
{
    try {
        if (iu.isEmpty()) co_return;
        co_await _db().init();
        // The row of this key only while it waits to go up, within the table's turn: one an export
        // or an earlier upload sent holds no change, and two uploads of it never both post it.
        EnvoiEnAttente envoi;
        envoi.table = table;
        envoi.condition = QStringLiteral("iu = ? AND idm = ? AND id_suc = ?");
        envoi.arguments = {iu, idm, idSuc};
        co_await envoyerEnAttente(envoi, [table, chemin, idm, idSuc](Lignes& lignes) -> QCoro::Task<QString> {
            // The hash written in place of a clear code is what goes up, and what the mark compares.
            lignes = lignes.mid(0, 1);
            if (table == QLatin1String("abonnes_service")) lignes.first() = proteger(lignes.first());
            if (!co_await envoyerLignes(chemin, table, lignes, idm, idSuc, 10000)) co_return QStringLiteral("refus");
            co_return QString();
        });
    } catch (...) {
        // A background upload never reaches the user: the row stays 'no' for the next one.
    }
}

namespace {
void dire(const QPointer<QWidget>& ecran, const QString& texte, const QColor& fond)
{
    if (ecran && ecranToujoursAffiche(ecran)) BarreMessage::afficher(ecran, texte, fond);
}
QString jour(const std::optional<QDate>& d) { return d ? d->toString(QStringLiteral("yyyy-MM-dd")) : QString(); }
}

QCoro::Task<> AbonnesService::_importTable(QString idSuc, QString idm, QString cleListe, QString table, QString chemin, QString debut, QString fin)
{
    ChampsFormulaire champs = champsDe(QStringLiteral("idm"), idm, QStringLiteral("id_suc"), idSuc);
    if (!debut.isEmpty()) champs.append({QStringLiteral("date_debut"), debut});
    if (!fin.isEmpty()) champs.append({QStringLiteral("date_fin"), fin});
    const ReponseApi r = co_await ApiHttp::instance().postLecture(chemin, champs, std::chrono::seconds(120));
    if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
    if (r.statutHttp != 200) co_return;
    if (!r.jsonValide) throw std::runtime_error(r.erreurJson.isEmpty() ? "réponse illisible" : r.erreurJson.toStdString());
    if (!r.succes() || !r.json.value(cleListe).isArray()) co_return;
    QList<QVariantMap> lignes;
    for (const QJsonValue& v : r.json.value(cleListe).toArray())
        if (v.isObject()) lignes.append(v.toObject().toVariantMap());
    if (lignes.isEmpty()) co_return;
    auto& db = _db();
    co_await db.init();
    QStringList cles;
    for (const QVariantMap& l : lignes) {
        const QString k = l.value(QStringLiteral("iu")).toString();
        if (!k.isEmpty() && !cles.contains(k)) cles.append(k);
    }
    // The rows already here, and among them those changed here that wait to go up: such a row
    // keeps its change, which the server receives with the next upload.
    QSet<QString> presentes, enAttente;
    for (qsizetype i = 0; i < cles.size(); i += 500) {
        const QStringList morceau = cles.mid(i, 500);
        QVariantList args;
        for (const QString& k : morceau) args << k;
        args << idm << idSuc;
        QStringList marques(morceau.size(), QStringLiteral("?"));
        for (const QVariantMap& t : db.rawQuery(QStringLiteral("SELECT iu, etat FROM %1 WHERE iu IN (%2) AND idm=? AND id_suc=?").arg(table, marques.join(QLatin1Char(','))), args)) {
            presentes.insert(t.value(QStringLiteral("iu")).toString());
            if (t.value(QStringLiteral("etat")).toString() == QLatin1String("no")) enAttente.insert(t.value(QStringLiteral("iu")).toString());
        }
    }
    db.transaction([&](Transaction& t) {
        for (QVariantMap l : lignes) {
            l.remove(QStringLiteral("id"));
            l.insert(QStringLiteral("etat"), QStringLiteral("ok"));
            l.insert(QStringLiteral("status_sync"), QStringLiteral("ok"));
            const QString k = l.value(QStringLiteral("iu")).toString();
            // A row without its key is none of the server's rows that a later change could find.
            if (k.isEmpty() || enAttente.contains(k)) continue;
            // The transaction's writes keep only the table's own columns; the server's rows are
            // written as sent.
            if (presentes.contains(k)) t.updateRecu(table, l, QStringLiteral("iu=? AND idm=? AND id_suc=? AND etat IS NOT 'no'"), {k, idm, idSuc});
            else t.insertRecu(table, l, Conflit::Remplacer);
        }
    });
}

QCoro::Task<bool> AbonnesService::_exportTable(QString champ, QString idSuc, QString idm, QString table, QString chemin, QString debut, QString fin)
{
    // Only the rows waiting to go up, within the table's turn of the uploads: a second export
    // asked meanwhile reads them once this one marked them, and sends none of them again.
    co_await _db().init();
    EnvoiEnAttente envoi;
    envoi.table = table;
    envoi.condition = QStringLiteral("idm = ? AND id_suc = ?");
    envoi.arguments = {idm, idSuc};
    if (!debut.isEmpty() && !fin.isEmpty()) {
        envoi.condition += QStringLiteral(" AND date(date_operation) BETWEEN date(?) AND date(?)");
        envoi.arguments << debut << fin;
    }
    // Only the rows still as they were sent are marked: a change made meanwhile goes next time.
    const ResultatEnAttente r = co_await envoyerEnAttente(envoi, [champ, idm, idSuc, table, chemin](Lignes& lignes) -> QCoro::Task<QString> {
        // The hash written in place of a clear code is what goes up, and what the mark compares.
        if (table == QLatin1String("abonnes_service"))
            for (QVariantMap& l : lignes) l = proteger(l);
        for (qsizetype i = 0; i < lignes.size(); i += 400) {
            const QList<QVariantMap> lot = lignes.mid(i, 400);
            const QString corps = QString::fromUtf8(QJsonDocument(enJson(lot)).toJson(QJsonDocument::Compact));
            const ChampsFormulaire champs = champsDe(champ, corps, QStringLiteral("idm"), idm, QStringLiteral("id_suc"), idSuc);
            const ReponseApi rep = co_await ApiHttp::postUnique(chemin, champs, std::chrono::seconds(90));
            if (!rep.ok) throw std::runtime_error(rep.erreur.toStdString());
            if (rep.statutHttp == 200 && !rep.jsonValide)
                throw std::runtime_error(rep.erreurJson.isEmpty() ? "réponse illisible" : rep.erreurJson.toStdString());
            if (rep.statutHttp != 200 || !rep.succes()) co_return QStringLiteral("refus");
        }
        co_return QString();
    });
    co_return r.lignes > 0 && r.refus.isEmpty();
}

QCoro::Task<> AbonnesService::importAll(QWidget* contexte, std::optional<QDate> debut, std::optional<QDate> fin)
{
    QPointer<QWidget> ecran(contexte);
    const auto& p = prefs();
    const QString idm = p.texte(QStringLiteral("idm")), idSuc = p.texte(QStringLiteral("idsuc"));
    try {
        auto abonnes = _importTable(idSuc, idm, QStringLiteral("abonnes_service"), QStringLiteral("abonnes_service"),
                                    QStringLiteral("/zolt/mob/recuperer_abonnes_service.php"), QString(), QString());
        co_await std::move(abonnes);
        auto prestations = _importTable(idSuc, idm, QStringLiteral("prestation_abonnes"), QStringLiteral("prestation_abonnes"),
                                        QStringLiteral("/zolt/mob/recuperer_prestation_abonnes.php"), jour(debut), jour(fin));
        co_await std::move(prestations);
        dire(ecran, QStringLiteral("Importation des abonnés terminée."), BarreMessage::vert());
    } catch (const SqliteErreur& e) {
        dire(ecran, messageEchecBase(e, QStringLiteral("L'import des abonnés n'a pas abouti.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        dire(ecran, QStringLiteral("Erreur importation: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
    }
}

QCoro::Task<> AbonnesService::exportAll(QWidget* contexte, std::optional<QDate> debut, std::optional<QDate> fin)
{
    QPointer<QWidget> ecran(contexte);
    const auto& p = prefs();
    const QString idm = p.texte(QStringLiteral("idm")), idSuc = p.texte(QStringLiteral("idsuc"));
    try {
        auto abonnes = _exportTable(QStringLiteral("abonnes_service"), idSuc, idm, QStringLiteral("abonnes_service"),
                                    QStringLiteral("/zolt/mob/sync_abonnes_service.php"), QString(), QString());
        const bool a = co_await std::move(abonnes);
        auto prestations = _exportTable(QStringLiteral("prestation_abonnes"), idSuc, idm, QStringLiteral("prestation_abonnes"),
                                        QStringLiteral("/zolt/mob/sync_prestation_abonnes.php"), jour(debut), jour(fin));
        const bool b = co_await std::move(prestations);
        if (a || b) dire(ecran, QStringLiteral("Exportation des abonnés terminée avec succès."), BarreMessage::vert());
        else dire(ecran, QStringLiteral("Aucune donnée à synchroniser pour la période choisie."), BarreMessage::orange());
    } catch (const SqliteErreur& e) {
        dire(ecran, messageEchecBase(e, QStringLiteral("L'export des abonnés n'a pas abouti.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        dire(ecran, QStringLiteral("Erreur exportation: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
    }
}
}

