/*
 * Loads a merchant's branches from the local table or the server and offers them in a bottom
 * sheet. The picker first awaits the list, checks that the calling screen is still displayed, then
 * builds the sheet and waits for it to close. The click handler and the waiting coroutine share
 * one optional value, which stays empty when the sheet is dismissed.
 */
#include "utilisateurs/succursale_picker.h"
#include "components/icone.h"
#include <QJsonArray>
#include "components/etat_ecran.h"
#include "components/feuille_bas.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

namespace zolt {

namespace {
using namespace std::chrono_literals;

// Identifiers may arrive as JSON numbers or strings; both end as text, so 7 and "7" give the same
// identifier.
QString texteJson(const QJsonValue& v) { return v.isString() ? v.toString() : v.toVariant().toString(); }
// An absent key and an explicit null both count as missing. An empty string counts as present and
// so blocks the fallback keys used below.
bool present(const QJsonObject& o, const char* cle)
{
    const QJsonValue v = o.value(QLatin1String(cle));
    return !v.isUndefined() && !v.isNull();
}
}

SuccursaleChoice SuccursaleChoice::toutes() { return {QString(), QStringLiteral("Toutes les succursales")}; }

// idm is taken by value because the coroutine outlives the caller's expression. database is a
// reference and must stay alive until the task ends.
QCoro::Task<QList<QVariantMap>> loadSuccursalesList(DatabaseService& database, QString idm, bool online)
{
    QList<QVariantMap> r;
    try {
        if (!online) {
            co_await database.init();
            RequeteOptions o;
            o.columns = {QStringLiteral("nom_succursal"), QStringLiteral("id_suc")};
            o.where = QStringLiteral("idm=?");
            o.whereArgs = {idm};
            o.orderBy = QStringLiteral("nom_succursal COLLATE NOCASE");
            co_return database.query(QStringLiteral("succursal"), o);
        }
        // A named local lives in the coroutine frame, so the fields last for the whole request.
        const ChampsFormulaire champs1 = {{"action", "get"}, {"idm", idm}};
        const ReponseApi rep = co_await ApiHttp::instance().post(QStringLiteral("/zolt/mob/api_liste_succursale.php"),
                                                                 champs1, 12s);
        // A refused or unreadable reply gives an empty list without a journal line; the journal is
        // written for exceptions.
        if (!rep.jsonValide || rep.status() != QLatin1String("success")) co_return r;
        for (const auto& v : rep.json.value(QStringLiteral("data")).toArray()) {
            const QJsonObject e = v.toObject();
            // {"id": 7, "succursal": "Nord"} gives the identifier "7" and the name "Nord"; an
            // element with none of the keys gives an empty identifier and "Sans nom".
            const QString id = present(e, "id_suc") ? texteJson(e.value(QStringLiteral("id_suc")))
                               : present(e, "id")   ? texteJson(e.value(QStringLiteral("id")))
                                                    : QString();
            const QString nom = present(e, "nom_succursal") ? texteJson(e.value(QStringLiteral("nom_succursal")))
                                : present(e, "succursal")   ? texteJson(e.value(QStringLiteral("succursal")))
                                                            : QStringLiteral("Sans nom");
            r.append({{QStringLiteral("id_suc"), id}, {QStringLiteral("nom_succursal"), nom}});
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ [Succursales] liste: ") + QString::fromUtf8(e.what()));
        // Drops the entries already read, so a failure never gives a partial list.
        r.clear();
    }
    co_return r;
}

QCoro::Task<std::optional<SuccursaleChoice>> showSuccursalePicker(QWidget* context, DatabaseService& database, QString idm,
                                                                  bool online)
{
    // The load may suspend for seconds while the user leaves, so the screen is tracked and tested
    // before it is used again.
    QPointer<QWidget> ecran(context);
    const QList<QVariantMap> entrees = co_await loadSuccursalesList(database, idm, online);
    if (!ecran || !ecranToujoursAffiche(ecran)) co_return std::nullopt;

    const int hauteurFenetre = qMax(1, ecran->window()->height());
    // 140 pixels for the frame and 56 per row, with one more row for "all branches". In an
    // 800-pixel window, 5 branches give (140 + 336) / 800 = 0.595, none gives 0.245 raised to 0.3,
    // and 20 give 1.645 cut to 0.9.
    const double fraction = qBound(0.3, (140.0 + 56.0 * (entrees.size() + 1)) / hauteurFenetre, 0.9);
    auto* feuille = new FeuilleBas(ecran, fraction, QStringLiteral("FeuilleChoixSuccursale"));
    auto* l = new QVBoxLayout(feuille->panneau());
    auto* titre = new QLabel(QStringLiteral("Choisir une succursale"), feuille->panneau());
    titre->setObjectName(QStringLiteral("titreChoixSuccursale"));
    titre->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
    l->addWidget(titre);
    auto* liste = new QListWidget(feuille->panneau());
    liste->setObjectName(QStringLiteral("listeSuccursales"));
    liste->setAccessibleName(QStringLiteral("Choisir une succursale"));
    auto* toutes = new QListWidgetItem(QStringLiteral("Toutes les succursales"), liste);
    poserIcone(toutes, QStringLiteral("public"));
    QFont gras = toutes->font();
    gras.setBold(true);
    toutes->setFont(gras);
    // Each selectable row keeps its identifier in UserRole and its bare name in UserRole + 1,
    // since the visible text of a branch also holds the identifier.
    toutes->setData(Qt::UserRole, QString());
    toutes->setData(Qt::UserRole + 1, SuccursaleChoice::toutes().nom);
    auto* separateur = new QListWidgetItem(liste);
    separateur->setFlags(Qt::NoItemFlags);
    separateur->setSizeHint(QSize(0, 6));
    for (const auto& e : entrees) {
        const QVariant n = e.value(QStringLiteral("nom_succursal"));
        const QString nom = n.isNull() || !n.isValid() ? QStringLiteral("Sans nom") : n.toString();
        const QString id = e.value(QStringLiteral("id_suc")).toString();
        auto* item = new QListWidgetItem(nom + QStringLiteral("\nID: ") + id, liste);
        poserIcone(item, QStringLiteral("store"));
        item->setData(Qt::UserRole, id);
        item->setData(Qt::UserRole + 1, nom);
    }
    l->addWidget(liste, 1);

    auto choix = std::make_shared<std::optional<SuccursaleChoice>>();
    QObject::connect(liste, &QListWidget::itemClicked, feuille, [feuille, choix](QListWidgetItem* item) {
        // The separator has no enabled flag, so it can never become a choice.
        if (!(item->flags() & Qt::ItemIsEnabled)) return;
        *choix = SuccursaleChoice{item->data(Qt::UserRole).toString(), item->data(Qt::UserRole + 1).toString()};
        feuille->fermer();
    });
    // Keyboard activation is sent through the click signal, so both ways of choosing share one
    // handler.
    QObject::connect(liste, &QListWidget::itemActivated, feuille, [liste](QListWidgetItem* item) { emit liste->itemClicked(item); });
    feuille->ouvrir();
    liste->setFocus();
    co_await FeuilleBas::attendreFermeture(feuille);
    // The handler fills the value before it closes the sheet. Nothing else is read after the wait,
    // as the sheet and the screen may be gone.
    co_return *choix;
}
}
