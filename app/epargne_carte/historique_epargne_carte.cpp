/*
 * Shows the card-savings operations of a date range in a bottom sheet, with search and deletion.
 * The period chips, the two date buttons and the search field all end in charger(), which asks
 * EpargneCarteService for the range, filters the rows in memory and stores them in _lignes.
 * afficher() then rebuilds the widgets from the stored state, so state is changed first and drawn
 * afterwards. Loads and deletions are coroutines that may outlive the sheet, hence the guarded
 * pointers checked after each wait.
 */
#include "epargne_carte/historique_epargne_carte.h"
#include "ecrans_secteur/barre_finance.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "epargne_carte/epargne_carte_service.h"
#include "epargne_carte/outils_epargne_carte.h"
#include "epargne_carte/membres_epargne_carte_screen.h"
#include "plateforme/horloge.h"
#include "services/echec_base.h"
#include "services/sqlite_db.h"
#include "synchronisation/choix_date.h"
#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zolt {

using namespace epargne_carte;

namespace {
const QString jourIso = QStringLiteral("yyyy-MM-dd");

// The colour follows the operation code stored in the row; a code outside these four falls back to
// the shared blue.
QColor couleurGenre(const QString& operation)
{
    if (operation == QLatin1String("depot")) return QColor(0x2E, 0x7D, 0x32);
    if (operation == QLatin1String("retrait")) return QColor(0xFF, 0xA0, 0x00);
    if (operation == QLatin1String("frais")) return QColor(0x75, 0x75, 0x75);
    if (operation == QLatin1String("carte")) return QColor(0x19, 0x76, 0xD2);
    return bleu;
}
}

HistoriqueEpargneCarteSheet::HistoriqueEpargneCarteSheet(MembresEpargneCarteScreen* ecran)
    : FeuilleBas(ecran, 0.85, QStringLiteral("HistoriqueEpargneCarteSheet")), _ecran(ecran)
{
    const QDate aujourdhui = Horloge::maintenant().date();
    // The range opens on the current month up to today, the same bounds choisirPeriode() sets for
    // "month".
    _debut = QDate(aujourdhui.year(), aujourdhui.month(), 1);
    _fin = aujourdhui;
    auto* l = enteteFeuille(panneau(), QStringLiteral("Historique des opérations"));
    auto* chips = new QHBoxLayout;
    for (const auto& [texte, valeur] : QList<QPair<QString, QString>>{{QStringLiteral("Aujourd'hui"), "today"}, {QStringLiteral("Semaine"), "week"},
                                                                      {QStringLiteral("Mois"), "month"}, {QStringLiteral("Année"), "year"}}) {
        auto* b = new QPushButton(texte, panneau());
        b->setObjectName(QStringLiteral("periode_") + valeur);
        b->setAccessibleName(texte);
        b->setCheckable(true);
        b->setStyleSheet(QStringLiteral("QPushButton{border:1px solid #002060;border-radius:14px;padding:5px 12px;} QPushButton:checked{background:#002060;color:white;}"));
        connect(b, &QPushButton::clicked, this, [this, v = valeur] { choisirPeriode(v); });
        chips->addWidget(b);
        _chips.append({valeur, b});
    }
    chips->addStretch(1);
    l->addLayout(chips);
    auto* dates = new QHBoxLayout;
    // Builds one date button without text, since afficher() writes the day into it. The inner
    // lambda copies premier because it runs long after this constructor's locals are gone; premier
    // tells choisirJour() which bound to replace.
    const auto boite = [&](const QString& nom, bool premier) {
        auto* b = new QPushButton(panneau());
        b->setObjectName(nom);
        poserIcone(b, QStringLiteral("calendar_today"), bleu);
        connect(b, &QPushButton::clicked, this, [this, premier] { choisirJour(premier); });
        dates->addWidget(b, 1);
        return b;
    };
    _du = boite(QStringLiteral("jourDu"), true);
    _au = boite(QStringLiteral("jourAu"), false);
    l->addLayout(dates);
    _recherche = new QLineEdit(panneau());
    _recherche->setObjectName(QStringLiteral("rechercheHistorique"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher (membre, n° carte, opération)…"));
    _recherche->setAccessibleName(_recherche->placeholderText());
    actionChamp(_recherche, icone(QStringLiteral("search"), bleu), BordChamp::Debut, QStringLiteral("Rechercher"));
    // Each edit of the text starts a new load, so several can be in flight at once; charger()
    // sorts out which one counts.
    connect(_recherche, &QLineEdit::textChanged, this, [this] { charger(); });
    l->addWidget(_recherche);
    _progres = barreProgres(panneau());
    l->addWidget(_progres);
    _vide = new QLabel(QStringLiteral("Aucune opération."), panneau());
    _vide->setObjectName(QStringLiteral("aucuneOperation"));
    _vide->setAlignment(Qt::AlignCenter);
    _vide->setStyleSheet(QStringLiteral("color:grey;"));
    l->addWidget(_vide);
    _liste = new QListWidget(panneau());
    _liste->setObjectName(QStringLiteral("listeOperations"));
    _liste->setAccessibleName(QStringLiteral("Opérations"));
    // With this policy Qt builds the list's context menu from the actions added to it, which is
    // how the QAction below becomes reachable.
    _liste->setContextMenuPolicy(Qt::ActionsContextMenu);
    l->addWidget(_liste, 1);
    // The selected row's deletion, outside the list so that every user reaches it.
    auto* supprimer = new QPushButton(QStringLiteral("Supprimer"), panneau());
    supprimer->setObjectName(QStringLiteral("supprimerOperation"));
    supprimer->setAccessibleName(QStringLiteral("Supprimer"));
    poserIcone(supprimer, QStringLiteral("delete"), QColor(0xC6, 0x28, 0x28));
    const auto action = [this] {
        // Shared by the button and the context menu. An empty list has no current item and nothing
        // happens. The explicit this-> is needed because the local button named supprimer hides
        // the method.
        if (auto* i = _liste->currentItem()) this->supprimer(i->data(Qt::UserRole).toMap());
    };
    connect(supprimer, &QPushButton::clicked, this, action);
    auto* a = new QAction(QStringLiteral("Supprimer"), _liste);
    connect(a, &QAction::triggered, this, action);
    _liste->addAction(a);
    l->addWidget(supprimer, 0, Qt::AlignRight);
    // Must come after all the widgets exist, since it touches the chips, both date buttons, the
    // progress bar, the empty label and the list. It gives them a coherent state before the first
    // rows arrive.
    afficher();
    // The first load waits for the event loop, so it starts only once construction is over.
    QTimer::singleShot(0, this, [moi = QPointer<HistoriqueEpargneCarteSheet>(this)] {
        if (moi) moi->charger();
    });
}

void HistoriqueEpargneCarteSheet::choisirPeriode(const QString& periode)
{
    const QDate j = Horloge::maintenant().date();
    // Each period ends today and only its start differs. Qt numbers Monday 1, so on Thursday the
    // 16th (day 4) "week" goes back 3 days to Monday the 13th. Any value other than the three
    // tested gives the month.
    if (periode == QLatin1String("today")) _debut = j;
    else if (periode == QLatin1String("week")) _debut = j.addDays(-(j.dayOfWeek() - 1));
    else if (periode == QLatin1String("year")) _debut = QDate(j.year(), 1, 1);
    else _debut = QDate(j.year(), j.month(), 1);
    _periode = periode;
    _fin = j;
    charger();
}

void HistoriqueEpargneCarteSheet::setJours(const QDate& debut, const QDate& fin)
{
    // No chip carries the value "custom", so afficher() leaves them all unchecked once a day is
    // picked by hand.
    _periode = QStringLiteral("custom");
    _debut = debut;
    _fin = fin;
    charger();
}

QCoro::Task<> HistoriqueEpargneCarteSheet::choisirJour(bool premier)
{
    QPointer<HistoriqueEpargneCarteSheet> moi(this);
    const auto jour = co_await choisirDate(this, premier ? QStringLiteral("Du") : QStringLiteral("Au"), premier ? _debut : _fin, QDate(2020, 1, 1), QDate(2100, 1, 1));
    // The sheet may have been closed while the picker was open, and no day comes back when none
    // was chosen; either way the range stays as it was.
    if (!moi || !jour) co_return;
    // Only the chosen bound changes; the other is read after the wait, so it is the current one.
    setJours(premier ? *jour : _debut, premier ? _fin : *jour);
}

QCoro::Task<> HistoriqueEpargneCarteSheet::charger()
{
    QPointer<HistoriqueEpargneCarteSheet> moi(this);
    // A copy held by the coroutine itself, so that a failure can still be reported on the screen
    // after the sheet is gone.
    QPointer<MembresEpargneCarteScreen> ecran = _ecran;
    // Numbers this load. If typing "a" starts load 1 and "ab" load 2, load 1 finds _generation at
    // 2 when it returns and its rows are dropped, even if it finishes last.
    const int generation = ++_generation;
    ++_chargement;
    ++_enCours;
    afficher();
    // Read before the wait, so the filter matches the text that started this load.
    const QString q = _recherche->text().trimmed().toLower();
    auto& service = EpargneCarteService::instance();
    try {
        const Lignes toutes = co_await service.getOperationsPeriode(_debut.toString(jourIso), _fin.toString(jourIso));
        if (moi && generation == _generation) {
            Lignes gardees;
            // The service receives only the dates; the search is applied here, ignoring case, on
            // member, card number or operation code. "dep" keeps the "depot" rows, and an empty
            // search keeps everything.
            for (const auto& r : toutes)
                if (q.isEmpty() || s(r.value("membre")).toLower().contains(q) || s(r.value("numero")).toLower().contains(q) ||
                    s(r.value("operation")).toLower().contains(q))
                    gardees << r;
            _lignes = gardees;
        }
    } catch (const SqliteErreur& e) {
        // On a failure _lignes is not touched, so the rows of the last successful load remain
        // listed.
        message(ecran, messageEchecBase(e, QStringLiteral("Les opérations n'ont pas pu être chargées.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        message(ecran, QStringLiteral("Erreur : ") + texteErreurEpargneCarte(e), BarreMessage::rouge());
    }
    --_enCours;
    if (!moi) co_return;
    // A count rather than a flag: with two loads running, the first to end brings it from 2 to 1
    // and the progress bar stays until the second ends.
    --_chargement;
    _demarre = true;
    afficher();
}

void HistoriqueEpargneCarteSheet::afficher()
{
    // A click toggles a checkable button by itself, so clicking the active chip would uncheck it;
    // this sets it back from _periode. setChecked() does not emit clicked, so no new load starts.
    for (const auto& [valeur, b] : _chips) b->setChecked(valeur == _periode);
    _du->setText(QStringLiteral("Du  ") + _debut.toString(jourIso));
    _du->setAccessibleName(QStringLiteral("Du"));
    _au->setText(QStringLiteral("Au  ") + _fin.toString(jourIso));
    _au->setAccessibleName(QStringLiteral("Au"));
    _progres->setVisible(_chargement > 0);
    _liste->clear();
    for (const auto& r : _lignes) {
        const QString op = s(r.value("operation"));
        auto* item = new QListWidgetItem(QStringLiteral("[") + op + QStringLiteral("]  ") + s(r.value("membre")) + QStringLiteral("\nN° ") + s(r.value("numero")) +
                                         QStringLiteral("  •  ") + s(r.value("date_operation")) + QStringLiteral("    ") + money(d(r.value("montant"))) +
                                         QLatin1Char(' ') + s(r.value("devise")));
        item->setForeground(couleurGenre(op));
        // The item carries its whole row, so a deletion gets the key and the texts of its question
        // without looking up an index in _lignes.
        item->setData(Qt::UserRole, r);
        _liste->addItem(item);
    }
    // Clearing the list lost the selection. Selecting the first row gives "Supprimer" a target,
    // which also means a redraw moves the selection back to the top.
    if (!_lignes.isEmpty()) _liste->setCurrentRow(0);
    _vide->setVisible(_lignes.isEmpty());
    _liste->setVisible(!_lignes.isEmpty());
}

// The row is taken by value because the coroutine still needs it after the confirmation, when a
// reload may have cleared the item it came from.
QCoro::Task<> HistoriqueEpargneCarteSheet::supprimer(QVariantMap ligne)
{
    QPointer<HistoriqueEpargneCarteSheet> moi(this);
    QPointer<MembresEpargneCarteScreen> ecran = _ecran;
    // The right is checked before the question, so a user without it is never asked to confirm.
    if (!autorise(ecran, QStringLiteral("ec_supprimer_operation"), QStringLiteral("supprimer une opération"))) co_return;
    const bool oui = co_await barre_finance::confirmer(this, QStringLiteral("Supprimer"),
                                                   QStringLiteral("Supprimer cette opération (") + s(ligne.value("operation")) + QStringLiteral(") de ") +
                                                       s(ligne.value("membre")) + QStringLiteral(" ?"),
                                                   QStringLiteral("Supprimer"));
    if (!moi || !oui) co_return;
    ++_enCours;
    auto& service = EpargneCarteService::instance();
    try {
        co_await service.deleteOperation(s(ligne.value("iu")));
        message(ecran, QStringLiteral("Opération supprimée."), BarreMessage::vert());
        // Reloads from the service instead of removing the row locally. The load is not awaited;
        // it reports its own failures, apart from the handlers below.
        if (moi) charger();
    } catch (const SqliteErreur& e) {
        message(ecran, messageEchecBase(e, QStringLiteral("L'opération n'a pas été supprimée.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        message(ecran, QStringLiteral("Erreur : ") + texteErreurEpargneCarte(e), BarreMessage::rouge());
    }
    --_enCours;
}
}
