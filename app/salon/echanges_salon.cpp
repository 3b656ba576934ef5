/*
 * Exchanges a salon register with the server and runs the write and delete flows of its screens.
 * An export reads the branch's rows, posts them as JSON and turns the answer into a message; an
 * import fetches a list and gives each element to a merge callback, for which fusionnerElement
 * does the matching. The lower functions throw on failure, while the registre functions catch and
 * turn failures into text. The database must be initialised before a query, so each of them awaits
 * init first. Screens can vanish during an await, hence the guarded pointer in ecrireRegistre.
 */
#include "salon/echanges_salon.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "salon/cadre_salon.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include <QDialog>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolt::salon {

// Takes the clock when it has moved past the last key, else the last key plus one. With 1000
// already given and the clock still at 1000, the result is 1001; a call at 1001 then gives 1002. A
// clock set back also keeps counting up. The last key lives in memory only, so the guarantee
// starts afresh with each run.
QString cleSalon()
{
    // The lock covers both the comparison and the store; without it two threads could read the
    // same last value and return equal keys.
    static QMutex verrou;
    static qint64 derniere = 0;
    QMutexLocker l(&verrou);
    const qint64 ms = Horloge::msDepuisEpoque();
    derniere = ms > derniere ? ms : derniere + 1;
    return QString::number(derniere);
}

QCoro::Task<ReponseApi> exporterSalon(QString chemin, QString champ, QList<QVariantMap> lignes, QString idm, QString idSuc)
{
    // Named first: g++ 12 may destroy a temporary of a co_await expression twice.
    const ChampsFormulaire champs = champsDe(champ, lignesEnJson(lignes), QStringLiteral("idm"), idm, QStringLiteral("id_suc"), idSuc);
    const ReponseApi r = co_await ApiHttp::postUnique(chemin, champs, std::chrono::seconds(30));
    // Only a failed request throws here; the HTTP status is left for exporterRegistre to check.
    if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
    co_return r;
}

QCoro::Task<ReponseApi> importerSalon(QString chemin, ChampsFormulaire champs)
{
    const ReponseApi r = co_await ApiHttp::instance().postLecture(chemin, champs, std::chrono::seconds(20));
    // Tested before the general failure so that a time-out gets its own text rather than the one
    // in erreur.
    if (r.delaiDepasse) throw std::runtime_error("Délai d'attente de la requête dépassé");
    if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
    co_return r;
}

// A value that is not an array gives an empty list, and entries that are not objects are skipped:
// [{"iu":"5"}, 7, null] yields one map.
QList<QVariantMap> elementsDe(const QJsonValue& liste)
{
    QList<QVariantMap> l;
    for (const QJsonValue& v : liste.toArray())
        if (v.isObject()) l.append(v.toObject().toVariantMap());
    return l;
}

// The key is tried first, then the name, so a row entered locally under another key is updated
// instead of duplicated. An update writes only the columns in valeurs; an insert passes the whole
// element without its id. Table and column names go into the SQL text because placeholders can
// only stand for values, so they must come from code.
void fusionnerElement(DatabaseService& db, const QString& table, const QString& colonneNom, const QVariantMap& element,
                      const QVariantMap& valeurs, bool toutesLesLignes)
{
    QVariantMap el = element;
    // The server's row number means nothing locally and could collide with another row's id on
    // insert.
    el.remove(QStringLiteral("id"));
    const QString iu = el.value(QStringLiteral("iu")).toString();
    const QVariant idm = el.value(QStringLiteral("idm")), idSuc = el.value(QStringLiteral("id_suc"));
    Lignes trouvees;
    if (!iu.isEmpty())
        trouvees = db.rawQuery(QStringLiteral("SELECT id FROM %1 WHERE iu=? AND idm=? AND id_suc=? ORDER BY id").arg(table), {iu, idm, idSuc});
    // Reached when the element has no key and also when its key matches no row here.
    if (trouvees.isEmpty())
        trouvees = db.rawQuery(QStringLiteral("SELECT id FROM %1 WHERE %2=? AND idm=? AND id_suc=? ORDER BY id").arg(table, colonneNom),
                               {el.value(colonneNom), idm, idSuc});
    if (!trouvees.isEmpty()) {
        // The queries sort by id, so the first row is the one with the lowest id: from 4, 9 and
        // 12, only 4 is updated.
        if (!toutesLesLignes) trouvees = trouvees.mid(0, 1);
        for (const QVariantMap& t : std::as_const(trouvees)) db.update(table, valeurs, QStringLiteral("id=?"), {t.value(QStringLiteral("id"))});
        return;
    }
    if (iu.isEmpty()) el.insert(QStringLiteral("iu"), cleSalon());
    db.insert(table, el);
}

// Failures end up in the returned message and reussi stays false. Parameters are taken by value,
// apart from the database, because the coroutine outlives the call expression; the database must
// live until it finishes.
QCoro::Task<ResultatEchange> exporterRegistre(DatabaseService& db, QString table, QString chemin, QString champ, TextesEchange t)
{
    const auto& p = prefs();
    const QString idm = p.texte(QStringLiteral("idm")), idSuc = p.texte(QStringLiteral("idsuc"));
    ResultatEchange resultat;
    try {
        co_await db.init();
        const Lignes l = db.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE idm=? AND id_suc=? ORDER BY id").arg(table), {idm, idSuc});
        // Thrown rather than returned so that it passes through the handler below and gets the
        // same prefix as other failures.
        if (l.isEmpty()) throw std::runtime_error(t.aucun.toStdString());
        const ReponseApi r = co_await exporterSalon(chemin, champ, l, idm, idSuc);
        if (r.statutHttp != 200) throw std::runtime_error(t.erreurHttp.arg(r.statutHttp).toStdString());
        resultat.reussi = r.succes();
        // Success uses the fixed text; a refusal shows the server's message, or sansMessage when
        // that is empty.
        resultat.message = resultat.reussi ? t.succes : r.message().isEmpty() ? t.sansMessage : r.message();
    } catch (const SqliteErreur& e) {
        resultat.message = messageEchecBase(e, t.echec);
    } catch (const std::exception& e) {
        resultat.message = t.prefixe + QString::fromUtf8(e.what());
    }
    co_return resultat;
}

// Asks the server before touching the database, so a failed download leaves local rows as they
// were. The caller's fusion decides how each element is stored.
QCoro::Task<ResultatEchange> importerRegistre(DatabaseService& db, QString chemin, ChampsFormulaire champs, QString champ,
                                           std::function<void(const QVariantMap&)> fusion, TextesEchange t)
{
    ResultatEchange resultat;
    try {
        const ReponseApi r = co_await importerSalon(chemin, champs);
        if (r.statutHttp != 200) {
            resultat.message = t.erreurHttp.arg(r.statutHttp);
        } else if (r.succes() && r.json.contains(champ)) {
            co_await db.init();
            // Elements are merged in list order; if one throws, the loop stops there and the
            // outcome is reported as a failure.
            for (const QVariantMap& el : elementsDe(r.json.value(champ))) fusion(el);
            resultat.reussi = true;
            resultat.message = t.succes;
        } else {
            // Also reached when the server reports success but the answer lacks the field champ;
            // nothing is merged and reussi stays false.
            resultat.message = r.message().isEmpty() ? t.sansMessage : r.message();
        }
    } catch (const SqliteErreur& e) {
        resultat.message = messageEchecBase(e, t.echec);
    } catch (const std::exception& e) {
        resultat.message = t.prefixe + QString::fromUtf8(e.what());
    }
    co_return resultat;
}

// Three outcomes exclude one another: an error, a refusal or a success, and only the last reloads
// the list. The write itself is synchronous, once init has completed.
QCoro::Task<> ecrireRegistre(QWidget* ecran, DatabaseService& db, std::function<std::optional<QString>()> ecriture,
                             std::function<QCoro::Task<>()> recharger, QString succes, QString echec)
{
    // The screen may be destroyed while init or the reload is awaited; the pointer then becomes
    // null and no message is attempted.
    QPointer<QWidget> moi(ecran);
    const auto dire = [&moi](const QString& texte, const QColor& fond) {
        if (moi && ecranToujoursAffiche(moi)) BarreMessage::afficher(moi, texte, fond);
    };
    std::optional<QString> refus;
    QString erreur;
    try {
        co_await db.init();
        refus = ecriture();
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, echec);
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur: ") + QString::fromUtf8(e.what());
    }
    // Without a screen there is nothing to reload or report, though the write has already been
    // done.
    if (!moi) co_return;
    if (!erreur.isEmpty()) {
        dire(erreur, BarreMessage::rouge());
        co_return;
    }
    if (refus) {
        dire(*refus, BarreMessage::orange());
        co_return;
    }
    // Runs outside the try block, so an exception from the reload goes to the caller and the green
    // message is not shown.
    co_await recharger();
    dire(succes, BarreMessage::vert());
}

// Returns before the user has answered, so the caller must put whatever follows the deletion
// inside supprimer. Cancelling runs nothing.
void confirmerSuppressionSalon(QWidget* ecran, const QString& texte, std::function<void()> supprimer, const QString& titre)
{
    auto* d = new QDialog(ecran);
    d->setObjectName(QStringLiteral("dialogueConfirmation"));
    d->setWindowTitle(titre);
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(d);
    v->addWidget(new QLabel(texte, d));
    auto* rangee = new QHBoxLayout;
    auto* annuler = bouton(QStringLiteral("Annuler"), d, QStringLiteral("boutonAnnuler"));
    auto* ok = bouton(QStringLiteral("Supprimer"), d, QStringLiteral("boutonConfirmerSuppression"));
    ok->setStyleSheet(QStringLiteral("color:#d32f2f;"));
    rangee->addStretch();
    rangee->addWidget(annuler);
    rangee->addWidget(ok);
    v->addLayout(rangee);
    QObject::connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    // The action is copied into the lambda because the caller's argument is gone by the time of
    // the click. The dialog is accepted first, so it no longer covers the screen when the action
    // shows its message.
    QObject::connect(ok, &QPushButton::clicked, d, [d, supprimer] {
        d->accept();
        supprimer();
    });
    d->setModal(true);
    d->open();
}
}
