// The tax home's operations sheet: the latest payments of a period and their cancellation.
#include "components/icone.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "taxes/dashboard_taxes.h"
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zolt {

namespace {
// Both ends of the returned pair are included, and the second is today. A key other than "week",
// "month" or "year", such as "today", gives today twice. On 15 March, "month" gives 1 to 15 March
// and "year" gives 1 January to 15 March.
QPair<QString, QString> opsBornes(const QString& cle)
{
    // The clock is read once, so both bounds come from the same instant even when midnight passes
    // during the call.
    const QDateTime maintenant = Horloge::maintenant();
    const QDate auj = maintenant.date();
    QDate du = auj;
    // On 15 March this starts at 8 March; with both ends included, the range spans eight calendar
    // dates.
    if (cle == QLatin1String("week")) du = maintenant.addSecs(-7 * 24 * 3600).date();
    else if (cle == QLatin1String("month")) du = QDate(auj.year(), auj.month(), 1);
    else if (cle == QLatin1String("year")) du = QDate(auj.year(), 1, 1);
    // Zero-padded year-month-day text sorts in date order, which the text comparison of BETWEEN in
    // _loadOps relies on.
    return {du.toString(QStringLiteral("yyyy-MM-dd")), auj.toString(QStringLiteral("yyyy-MM-dd"))};
}
}

// Replaces _ops with the rows of the period in _opsPeriod and touches no widget, so a caller with
// an open sheet follows it with remplirOperations().
QCoro::Task<> DashboardTaxesScreen::_loadOps()
{
    // The screen can be destroyed while the coroutine is suspended. This pointer then turns null,
    // and members may be used after a co_await only once it has been tested.
    QPointer<DashboardTaxesScreen> moi(this);
    const auto [du, au] = opsBornes(_opsPeriod);
    // A copy keeps the merchant, the branch and the online choice the same for the whole load.
    const taxes::Session s = _session;
    // An administrator asks for every branch.
    const ChampsFormulaire champs = champsDe("action", QStringLiteral("list_operations"), "idm", s.idm, "id_suc", taxes::selon(s.admin(), QString(), s.idSuc), "date_from",
                                            du, "date_to", au);
    // Status '0' leaves out the rows that _deleteOp marks '1'. The subquery yields at most one
    // service name, so a payment is never repeated as a join could do, and a payment without a
    // matching service still appears, with a null name. Only the 200 newest rows are kept.
    const QString sql = QStringLiteral("SELECT o.*, (SELECT s.nom_service FROM services_taxes s WHERE s.iu = o.iu_service_taxes LIMIT 1) AS nom_service "
                                       "FROM operations_paiement_taxes o WHERE o.idm = ? AND o.date_operation BETWEEN ? AND ? AND o.status = '0' "
                                       "ORDER BY o.date_operation DESC, o.heure DESC LIMIT 200");
    const QVariantList args{s.idm, du, au};
    const QString cle = QStringLiteral("data");
    try {
        const std::optional<QList<QVariantMap>> lignes = co_await lignesDe(s.enLigne, champs, cle, sql, args);
        // An empty list does replace the rows, and the sheet then shows its empty page; only an
        // absent result leaves _ops as it was.
        if (moi && lignes) _ops = *lignes;
    } catch (const std::exception&) {
        // A failed load keeps the rows shown.
    }
}

// Takes the key by value because the coroutine needs its own copy across the waits. It reports no
// result to its caller and leaves _ops alone: the list changes only at the next load.
QCoro::Task<> DashboardTaxesScreen::_deleteOp(QString iu)
{
    QPointer<DashboardTaxesScreen> moi(this);
    const taxes::Session s = _session;
    try {
        if (s.enLigne) {
            const ChampsFormulaire champs = champsDe("action", QStringLiteral("delete_operation"), "idm", s.idm, "iu", iu);
            co_await taxes::lire(champs, 30);
        } else {
            co_await bdd().database();
            // The row stays in the table and is merely marked, which is enough for _loadOps to
            // skip it. The idm condition limits the change to this merchant, and an unknown key
            // changes nothing without raising an error.
            bdd().execute(QStringLiteral("UPDATE operations_paiement_taxes SET status = '1', etat = 'no' WHERE iu = ? AND idm = ?"), {iu, s.idm});
        }
    } catch (const SqliteErreur& e) {
        // A failed cancellation leaves the row in the list, and says why.
        if (moi) taxes::toast(moi, messageEchecBase(e, QStringLiteral("L'opération n'a pas été supprimée.")), true);
    } catch (const std::exception&) {
        // A failed cancellation leaves the row in the list.
    }
}

// Loads first, then builds, fills and opens the sheet, so it appears with its rows.
// remplirOperations() and supprimerChoisie() find the widgets by object name, so those names must
// match in all three.
QCoro::Task<> DashboardTaxesScreen::_showOpsSheet()
{
    QPointer<DashboardTaxesScreen> moi(this);
    co_await _loadOps();
    if (!moi) co_return;
    // This comes after the wait, so when two calls overlap, the later one closes the sheet opened
    // by the earlier.
    if (_feuilleOps) _feuilleOps->fermer();
    _feuilleOps = new FeuilleBas(this, 0.85, QStringLiteral("feuilleOperations"));
    auto* v = new QVBoxLayout(_feuilleOps->panneau());
    v->addWidget(taxes::poignee(_feuilleOps->panneau()), 0, Qt::AlignHCenter);
    auto* titre = new QLabel(QStringLiteral("Opérations"), _feuilleOps->panneau());
    titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;color:#002060;"));
    v->addWidget(titre);
    auto* puces = new QHBoxLayout;
    for (const auto& [libelle, cle] : QList<QPair<QString, QString>>{{QStringLiteral("Auj."), QStringLiteral("today")},
                                                                     {QStringLiteral("Semaine"), QStringLiteral("week")},
                                                                     {QStringLiteral("Mois"), QStringLiteral("month")},
                                                                     {QStringLiteral("Année"), QStringLiteral("year")}}) {
        auto* b = new QPushButton(libelle, _feuilleOps->panneau());
        b->setObjectName(QStringLiteral("ops_") + cle);
        b->setCheckable(true);
        b->setAutoExclusive(true);
        // The period lives in the screen, so a reopened sheet starts on the last one chosen.
        b->setChecked(cle == _opsPeriod);
        b->setStyleSheet(QStringLiteral("QPushButton{background:white;border:1px solid #CFD8DC;border-radius:14px;padding:4px 12px;}"
                                        "QPushButton:checked{background:#002060;color:white;}"));
        // The click comes after the loop has ended, so the lambda needs its own copy of the key.
        const QString c = cle;
        connect(b, &QPushButton::clicked, this, [this, c] { choisirPeriodeOps(c); });
        puces->addWidget(b);
    }
    puces->addStretch(1);
    v->addLayout(puces);
    // The order of adding fixes the indexes used by remplirOperations(): 0 for the empty message,
    // 1 for the list.
    auto* pages = new QStackedWidget(_feuilleOps->panneau());
    pages->setObjectName(QStringLiteral("pagesOperations"));
    auto* vide = new QWidget(pages);
    auto* lv = new QVBoxLayout(vide);
    lv->addStretch(1);
    lv->addWidget(etiquetteIcone(QStringLiteral("receipt_long"), 72, QColor(0xBD, 0xBD, 0xBD), vide), 0, Qt::AlignHCenter);
    auto* aucune = new QLabel(QStringLiteral("Aucune opération"), vide);
    aucune->setObjectName(QStringLiteral("aucuneOperation"));
    aucune->setAlignment(Qt::AlignCenter);
    lv->addWidget(aucune);
    lv->addStretch(1);
    pages->addWidget(vide);
    auto* liste = new QListWidget(pages);
    liste->setObjectName(QStringLiteral("listeOperations"));
    liste->setAccessibleName(QStringLiteral("Opérations"));
    liste->setIconSize(QSize(28, 28));
    liste->setWordWrap(true);
    pages->addWidget(liste);
    v->addWidget(pages, 1);
    if (_session.admin()) {
        // The bin of a row: a button under the list acting on the chosen row, and the row's menu.
        auto* supprimer = new QPushButton(QStringLiteral("Supprimer"), _feuilleOps->panneau());
        supprimer->setObjectName(QStringLiteral("supprimerOperation"));
        poserIcone(supprimer, QStringLiteral("delete"), QColor(0xD3, 0x2F, 0x2F));
        supprimer->setStyleSheet(QStringLiteral("QPushButton:enabled{color:#D32F2F;}"));
        supprimer->setEnabled(false);
        v->addWidget(supprimer, 0, Qt::AlignRight);
        // The row is -1 when none is current, as after the list is cleared, so a refill disables
        // the button again.
        connect(liste, &QListWidget::currentRowChanged, supprimer, [supprimer](int r) { supprimer->setEnabled(r >= 0); });
        connect(supprimer, &QPushButton::clicked, this, [this] { supprimerChoisie(); });
        liste->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(liste, &QWidget::customContextMenuRequested, this, [liste, supprimer](const QPoint& ou) {
            QListWidgetItem* i = liste->itemAt(ou);
            if (!i) return;
            // Making the row current enables the button, without which click() would do nothing,
            // and gives supprimerChoisie() the row to act on.
            liste->setCurrentItem(i);
            auto* menu = new QMenu(liste);
            // popup() returns at once, so the menu must outlive this lambda and deletes itself
            // when closed.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->addAction(QStringLiteral("Supprimer"), supprimer, &QPushButton::click)->setObjectName(QStringLiteral("Supprimer"));
            menu->popup(liste->viewport()->mapToGlobal(ou));
        });
    }
    remplirOperations();
    _feuilleOps->ouvrir();
}

// Rebuilds the list from _ops without loading anything. The sheet may have gone while a load was
// running, hence the first test.
void DashboardTaxesScreen::remplirOperations()
{
    if (!_feuilleOps) return;
    auto* liste = _feuilleOps->findChild<QListWidget*>(QStringLiteral("listeOperations"));
    auto* pages = _feuilleOps->findChild<QStackedWidget*>(QStringLiteral("pagesOperations"));
    liste->clear();
    for (const QVariantMap& o : std::as_const(_ops)) {
        const auto t = [&o](const char* c) { return taxes::texte(o.value(QLatin1String(c))); };
        QString sous = t("nom_service");
        // The separator is added only with a taxpayer's name: service "A" alone gives "A", and
        // with taxpayer "B" it gives "A • B".
        if (!t("nom_contribuable").isEmpty()) sous += QStringLiteral(" • ") + t("nom_contribuable");
        const QString texte = t("libelle_taxes") + QLatin1Char('\n') + sous + QLatin1Char('\n') + t("date_operation") + QLatin1Char(' ') + t("heure") +
                              QStringLiteral(" — ") + t("mode_paiement") + QLatin1Char('\n') + taxes::montant(taxes::nombre(o.value(QStringLiteral("montant")))) +
                              QLatin1Char(' ') + taxes::devise(o.value(QStringLiteral("devise")));
        auto* i = new QListWidgetItem(icone(QStringLiteral("receipt"), QColor(0x00, 0x20, 0x60)), texte, liste);
        // The row carries its operation's key, so a deletion does not depend on the row's
        // position.
        i->setData(Qt::UserRole, t("iu"));
    }
    pages->setCurrentIndex(_ops.isEmpty() ? 0 : 1);
}

void DashboardTaxesScreen::choisirPeriodeOps(const QString& cle)
{
    // Set before the load starts, because _loadOps() reads the period as it begins.
    _opsPeriod = cle;
    QPointer<DashboardTaxesScreen> moi(this);
    // The pointer is passed as a parameter, which the coroutine frame copies. A capture would live
    // in the temporary lambda, destroyed at the end of this statement while the load may still be
    // waiting.
    [](QPointer<DashboardTaxesScreen> ecran) -> QCoro::Task<> {
        co_await ecran->_loadOps();
        if (ecran) ecran->remplirOperations();
    }(moi);
}

QCoro::Task<> DashboardTaxesScreen::supprimerChoisie()
{
    QPointer<DashboardTaxesScreen> moi(this);
    if (!_feuilleOps) co_return;
    auto* liste = _feuilleOps->findChild<QListWidget*>(QStringLiteral("listeOperations"));
    if (!liste->currentItem()) co_return;
    // The key is read before the confirmation, since a refill during that wait would delete the
    // item.
    const QString iu = liste->currentItem()->data(Qt::UserRole).toString();
    const bool oui = co_await taxes::confirmerSuppression(_feuilleOps, QStringLiteral("Supprimer cette opération ?"));
    if (!moi || !oui) co_return;
    co_await _deleteOp(iu);
    if (!moi) co_return;
    // The reload also runs after a failed cancellation, as _deleteOp() returns normally then; the
    // row simply stays listed.
    co_await _loadOps();
    if (!moi) co_return;
    remplirOperations();
}
}
