/*
 * Shows a button that lets an administrator move the device to another branch. On construction the
 * widget hides itself, reads the role, mode, merchant and current branch from the preferences,
 * then loads the list and shows itself if there is a choice to make. A click opens a sheet built
 * from that list, and the chosen row is stored and announced before the dashboard reopens. The
 * coroutines watch the widget through a QPointer, because it can be destroyed while they wait.
 */
#include "utilisateurs/succursale_switcher.h"
#include "components/icone.h"
#include "services/texte_valeur.h"
#include <QJsonArray>
#include "components/bouton_outil.h"
#include "components/etat_ecran.h"
#include "components/feuille_bas.h"
#include "components/registre_ecrans.h"
#include "components/navigateur.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/travail_pour.h"
#include "services/service_locator.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace zolt {

namespace {
using namespace std::chrono_literals;

// Gives an empty string for a missing or null key, and the text form of a number.
QString texteJson(const QJsonObject& o, const char* cle)
{
    const QJsonValue v = o.value(QLatin1String(cle));
    if (v.isUndefined() || v.isNull()) return {};
    return v.isString() ? v.toString() : v.toVariant().toString();
}
}

SuccursaleSwitcher::SuccursaleSwitcher(Rappel rappel, QWidget* parent)
    : QWidget(parent), _rappel(std::move(rappel)), _db(ServiceLocator().databaseService())
{
    setObjectName(QStringLiteral("SuccursaleSwitcher"));
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    _bouton = boutonOutil(this, QStringLiteral("changerSuccursale"), QStringLiteral("Changer de succursale"), QStringLiteral("store"));
    l->addWidget(_bouton);
    connect(_bouton, &QToolButton::clicked, this, [this] { _ouvrirSelecteur(); });
    // The first call hides the widget, as nothing is loaded yet. The task started next is not
    // awaited: it runs up to its first suspension and finishes later from the event loop.
    actualiser();
    _charger();
}

void SuccursaleSwitcher::actualiser()
{
    // Takes no room until there is something to switch to.
    const bool visible = _charge && _estAdmin && _entrees.size() >= 2;
    _bouton->setVisible(visible);
    setVisible(visible);
}

QCoro::Task<> SuccursaleSwitcher::_charger()
{
    QPointer<SuccursaleSwitcher> moi(this);
    try {
        auto& p = prefs();
        _estAdmin = p.texte(QStringLiteral("role")) == QLatin1String("Admin");
        // An unset preference counts as "non", which selects the local table.
        _enLigne = p.texte(QStringLiteral("internet_only"), QStringLiteral("non")) == QLatin1String("oui");
        _idm = p.texte(QStringLiteral("idm"));
        _idsuc = p.texte(QStringLiteral("idsuc"));
    } catch (const std::exception& e) {
        // The members read before the failure keep their new values and the others their defaults.
        // If idm was not reached it stays empty, and the load below is skipped.
        journal(QStringLiteral("SuccursaleSwitcher._loadSuccursalesList: ") + QString::fromUtf8(e.what()));
    }
    if (_estAdmin && !_idm.isEmpty()) {
        // The result goes to a local first: writing straight into _entrees after the wait could
        // touch a destroyed widget.
        auto liste = co_await _loadSuccursalesList();
        if (!moi) co_return;
        _entrees = liste;
    }
    if (!moi || !ecranToujoursAffiche(this)) co_return;
    // Set before actualiser, which reads it, and before the signal, so that listeners find the
    // widget in its final state.
    _charge = true;
    actualiser();
    emit charged();
}

QCoro::Task<QList<QVariantMap>> listeSuccursalesMarchand(DatabaseService& db, bool enLigne, QString idm, QString etiquette)
{
    QList<QVariantMap> r;
    try {
        if (!enLigne) {
            co_await db.init();
            // The order follows the column's own collation, whereas the picker's query asks for a
            // case-insensitive one.
            co_return db.rawQuery(QStringLiteral("SELECT id_suc, nom_succursal, secteur FROM succursal WHERE idm = ? ORDER BY nom_succursal"),
                                  {idm});
        }
        const ChampsFormulaire champs = {{"action", "get"}, {"idm", idm}};
        const ReponseApi rep = co_await ApiHttp::instance().post(QStringLiteral("/zolt/mob/api_succursal.php"), champs, 10s);
        // A failed request becomes an exception so that it reaches the journal; an answer that is
        // not a success gives an empty list silently.
        if (!rep.ok) throw std::runtime_error(rep.erreur.toStdString());
        if (rep.statutHttp != 200 || !rep.jsonValide || rep.status() != QLatin1String("success")) co_return r;
        for (const auto& v : rep.json.value(QStringLiteral("data")).toArray()) {
            const QJsonObject e = v.toObject();
            QString id = texteJson(e, "id_suc");
            // "id" stands in when id_suc is missing or null: {"id": 7} gives "7". An id_suc that
            // is an empty string is kept empty.
            if (id.isEmpty() && !e.value(QStringLiteral("id_suc")).isString()) id = texteJson(e, "id");
            r.append({{QStringLiteral("id_suc"), id},
                      {QStringLiteral("nom_succursal"), texteJson(e, "nom_succursal")},
                      {QStringLiteral("secteur"), texteJson(e, "secteur")}});
        }
    } catch (const std::exception& e) {
        journal(etiquette + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        r.clear();
    }
    co_return r;
}

// Starts the shared loader with the values _charger has read, so _idm and _enLigne must be set
// before the call.
QCoro::Task<QList<QVariantMap>> SuccursaleSwitcher::_loadSuccursalesList()
{
    return listeSuccursalesMarchand(_db, _enLigne, _idm, QStringLiteral("SuccursaleSwitcher._loadSuccursalesList"));
}

QCoro::Task<> SuccursaleSwitcher::_ouvrirSelecteur()
{
    QPointer<SuccursaleSwitcher> moi(this);
    auto* feuille = new FeuilleBas(this, 0.9, QStringLiteral("FeuilleChangerSuccursale"));
    auto* liste = feuille->listeTitree(QStringLiteral("Choisir une succursale"), QStringLiteral("listeSuccursales"));
    for (const auto& e : _entrees) {
        const QString id = texteOuVide(e.value(QStringLiteral("id_suc")));
        const QString secteur = texteOuVide(e.value(QStringLiteral("secteur")));
        QString t = texteOuVide(e.value(QStringLiteral("nom_succursal")));
        if (!secteur.isEmpty()) t += QStringLiteral("\n") + secteur;
        auto* item = new QListWidgetItem(t, liste);
        // The branch in use is marked by a green tick instead of the shop icon.
        if (id == _idsuc) poserIcone(item, QStringLiteral("check_circle"), QColor(0x2e, 0x7d, 0x32));
        else poserIcone(item, QStringLiteral("store"));
        item->setData(Qt::UserRole, id);
        // The name is stored apart from the row text, which may carry the sector on a second line.
        item->setData(Qt::UserRole + 1, texteOuVide(e.value(QStringLiteral("nom_succursal"))));
        item->setData(Qt::UserRole + 2, secteur);
        if (id == _idsuc) item->setForeground(QColor(0x2e, 0x7d, 0x32));
    }
    // Height follows the rows, up to 90 % of the window.
    const int hf = qMax(1, window()->height());
    // There is no "all branches" row here, so the count is not raised by one: 3 branches in an
    // 800-pixel window give (120 + 168) / 800 = 0.36, and 2 give 0.29, raised to 0.3.
    feuille->setFraction(qBound(0.3, (120.0 + 56.0 * _entrees.size()) / hf, 0.9));
    auto choisi = std::make_shared<std::optional<QStringList>>();
    connect(liste, &QListWidget::itemClicked, feuille, [feuille, choisi](QListWidgetItem* item) {
        *choisi = QStringList{item->data(Qt::UserRole).toString(), item->data(Qt::UserRole + 1).toString(),
                              item->data(Qt::UserRole + 2).toString()};
        feuille->fermer();
    });
    connect(liste, &QListWidget::itemActivated, feuille, [liste](QListWidgetItem* item) { emit liste->itemClicked(item); });
    feuille->ouvrir();
    liste->setFocus();
    co_await FeuilleBas::attendreFermeture(feuille);
    // The list holds identifier, name and sector in the order _appliquer takes them. A dismissed
    // sheet leaves the optional empty and nothing changes.
    if (moi && *choisi) moi->_appliquer((**choisi)[0], (**choisi)[1], (**choisi)[2]);
}

// Choosing the branch already in use skips the account change but still runs the other steps.
void SuccursaleSwitcher::_appliquer(const QString& id, const QString& nom, const QString& secteur)
{
    // The identifier is always written; an empty name or sector is left out, so the value stored
    // before remains.
    QList<QPair<QString, QString>> valeurs = {{QStringLiteral("idsuc"), id}};
    if (!nom.isEmpty()) valeurs.append({QStringLiteral("nomsuccursale"), nom});
    if (!secteur.isEmpty()) valeurs.append({QStringLiteral("secteur"), secteur});
    // The works of the branch left end first: none writes the branch left once it is left.
    if (prefs().texte(QStringLiteral("idsuc")) != id) TravailPour::changerDeCompte();
    prefs().setStrings(valeurs);
    // Keeps the tick on the right row the next time the sheet opens.
    _idsuc = id;
    // Both calls come after the preferences are stored, so that what they start finds the new
    // branch there.
    AutoSyncService::instance().evaluerImportInitial();
    AutoSyncService::instance().kick();
    QPointer<SuccursaleSwitcher> moi(this);
    // The callback may be empty, and calling an empty std::function throws. It may also destroy
    // this widget or leave the screen, hence the test before going to the dashboard.
    if (_rappel) _rappel(id, nom);
    if (!moi || !ecranToujoursAffiche(this)) return;
    allerAccueil(this);
}
}
