/*
 * Shows one customer's loyalty history in a bottom sheet, with totals, a period filter, one tab
 * for earned and one for spent points, deletion and PDF export. Tapping a chip runs _applyFilter,
 * which works out the bounds, loads both lists and stores them; rafraichir then redraws the whole
 * sheet from those fields. Deleting removes the row from the stored list and redraws without a new
 * load. The slow steps are coroutines, so after each wait they check that the sheet still exists,
 * and a generation counter lets only the latest load fill it.
 */
#include "clients/fidelite_historique.h"
#include "clients/outils_ecrans_clients.h"
#include "clients/fidelite_rapports.h"
#include "clients/rapport_clients_page.h"
#include "components/barre_message.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zolt {

namespace {
const QColor bleuFh{0x15, 0x65, 0xC0}, orangeFh{0xEF, 0x6C, 0x00}, vertFh{0x2E, 0x7D, 0x32}, rougeFh{0xC6, 0x28, 0x28};
QString nombreFh(double v) { return QLocale(QLocale::French, QLocale::France).toString(v, 'f', 2); }
QString prefFh(const QString& cle)
{
    // A missing key gives an empty text, so a user without a stored role does not get the Admin
    // controls.
    const auto v = PreferencesService::instance().getString(cle);
    return v ? *v : QString();
}
double sommeFh(const Lignes& l)
{
    double t = 0;
    // An absent or unreadable point value counts as 0 instead of stopping the sum.
    for (const auto& r : l) t += fidelite::d(r.value(QStringLiteral("point")));
    return t;
}
// Each pair holds the label shown and the key. The key selects the branch in _applyFilter and ends
// the chip's object name, by which rafraichir finds the chip to check, so these places must agree.
const QList<QPair<QString, QString>> pucesFh{{"Auj.", "today"}, {"Semaine", "semaine"}, {"Mois", "mois"}, {"Année", "annee"}, {"Période", "periode"}};
}

HistoriqueFideliteSheet* HistoriqueFideliteSheet::ouvrir(QWidget* ecran, const QVariantMap& client)
{
    auto* feuille = new FeuilleBas(ecran, 0.92, QStringLiteral("FeuilleHistoriqueFidelite"));
    auto* h = new HistoriqueFideliteSheet(feuille, ecran, client);
    feuille->ouvrir();
    // The first load starts once the sheet is open, on the current month. The task is not awaited:
    // it runs up to its first real wait, then carries on from the event loop while the caller
    // already has the sheet.
    h->_applyFilter(QStringLiteral("mois"));
    return h;
}

HistoriqueFideliteSheet::HistoriqueFideliteSheet(FeuilleBas* feuille, QWidget* ecran, const QVariantMap& client)
    : QWidget(feuille->panneau()), _feuille(feuille), _ecran(ecran)
{
    setObjectName(QStringLiteral("HistoriqueFideliteSheet"));
    _client = fidelite::s(client.value(QStringLiteral("client")));
    _telephone = fidelite::s(client.value(QStringLiteral("tel")));
    // The role must be read before the pages are built, since page uses it to decide whether the
    // deletion controls exist. Role, rates and data mode are read once, so a changed setting shows
    // only when the sheet is opened again.
    _role = prefFh(QStringLiteral("role"));
    _reglages = fidelite::Reglages::lire();
    _contexte = fidelite::Contexte::lire();

    QVBoxLayout* l = colonneFeuille(feuille, this, QMargins(16, 8, 16, 12));
    poigneeFeuille(l, this);

    auto* entete = new QHBoxLayout;
    auto* badge = new QLabel(_client.isEmpty() ? QStringLiteral("?") : _client.left(1).toUpper(), this);
    badge->setObjectName(QStringLiteral("badgeClient"));
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background:#1565C0;color:white;border-radius:22px;font-size:18px;font-weight:bold;"));
    entete->addWidget(badge);
    auto* noms = new QVBoxLayout;
    auto* nom = new QLabel(_client, this);
    nom->setObjectName(QStringLiteral("nomClient"));
    nom->setStyleSheet(QStringLiteral("font-size:16px;font-weight:bold;"));
    noms->addWidget(nom);
    if (!_telephone.isEmpty()) {
        auto* tel = new QLabel(_telephone, this);
        tel->setStyleSheet(QStringLiteral("color:#757575;"));
        noms->addWidget(tel);
    }
    entete->addLayout(noms, 1);
    auto* legende = new QLabel(QStringLiteral("Historique Fidélité"), this);
    legende->setStyleSheet(QStringLiteral("color:#757575;font-weight:bold;"));
    entete->addWidget(legende);
    l->addLayout(entete);

    auto* stats = new QFrame(this);
    stats->setObjectName(QStringLiteral("bandeStatistiques"));
    stats->setStyleSheet(QStringLiteral("QFrame#bandeStatistiques{background:#F5F7FA;border-radius:10px;}"));
    auto* ls = new QHBoxLayout(stats);
    // Builds one column of the strip and returns its value label, left empty here: rafraichir
    // writes the figures through the pointers kept in the fields.
    auto statCol = [&](const QString& legende, const QString& nomObjet, const QColor& couleur) {
        auto* col = new QVBoxLayout;
        auto* c = new QLabel(legende, stats);
        c->setStyleSheet(QStringLiteral("color:#757575;font-size:11px;"));
        c->setAlignment(Qt::AlignCenter);
        auto* v = new QLabel(stats);
        v->setObjectName(nomObjet);
        v->setAlignment(Qt::AlignCenter);
        v->setStyleSheet(QStringLiteral("font-weight:bold;font-size:14px;color:%1;").arg(couleur.name()));
        v->setAccessibleName(legende);
        col->addWidget(c);
        col->addWidget(v);
        ls->addLayout(col, 1);
        return v;
    };
    _cumule = statCol(QStringLiteral("Cumulés"), QStringLiteral("statCumules"), bleuFh);
    _utilise = statCol(QStringLiteral("Utilisés"), QStringLiteral("statUtilises"), orangeFh);
    _solde = statCol(QStringLiteral("Solde"), QStringLiteral("statSolde"), vertFh);
    _equiv = statCol(QStringLiteral("Équiv."), QStringLiteral("statEquivalent"), vertFh);
    l->addWidget(stats);

    auto* lp2 = new QHBoxLayout;
    _puces = new QButtonGroup(this);
    _puces->setExclusive(true);
    for (const auto& [libelle, cle] : pucesFh) {
        auto* b = new QPushButton(libelle, this);
        b->setObjectName(QStringLiteral("puce_") + cle);
        b->setAccessibleName(libelle);
        b->setCheckable(true);
        b->setStyleSheet(QStringLiteral("QPushButton{border:1px solid #B0BEC5;border-radius:14px;padding:5px 14px;}"
                                        "QPushButton:checked{background:#1565C0;color:white;border-color:#1565C0;}"));
        _puces->addButton(b);
        // The click handler runs long after this loop has ended, so it captures its own copy of
        // the key.
        const QString k = cle;
        connect(b, &QPushButton::clicked, this, [this, k] { _applyFilter(k); });
        lp2->addWidget(b);
    }
    lp2->addStretch(1);
    l->addLayout(lp2);

    _corps = new QStackedWidget(this);
    auto* attente = new QWidget(_corps);
    auto* la = new QVBoxLayout(attente);
    auto* barre = new QProgressBar(attente);
    // A range of 0 to 0 makes Qt show a moving busy bar, as the length of the load is unknown.
    barre->setRange(0, 0);
    barre->setTextVisible(false);
    barre->setMaximumWidth(220);
    la->addStretch(1);
    la->addWidget(barre, 0, Qt::AlignHCenter);
    la->addStretch(1);
    // The order of insertion matters: rafraichir shows index 0, this waiting page, during a load
    // and index 1, the tabs, otherwise.
    _corps->addWidget(attente);
    _onglets = new QTabWidget(_corps);
    _onglets->setObjectName(QStringLiteral("ongletsFidelite"));
    // Earned points come first and spent points second, the positions that rafraichir uses when it
    // writes the counts in the tab titles.
    _onglets->addTab(page(QStringLiteral("Entree")), QString());
    _onglets->addTab(page(QStringLiteral("Sortie")), QString());
    _corps->addWidget(_onglets);
    l->addWidget(_corps, 1);
    // Comes last because rafraichir looks up the lists and stacks by name and would find null
    // pointers before both pages exist.
    rafraichir();
}

// Builds the tab of one movement type. The type text, "Entree" or "Sortie", ends the object names
// of the list and its stack, which is how listeDe and rafraichir find them again; renaming one
// side alone would break the lookup.
QWidget* HistoriqueFideliteSheet::page(const QString& type)
{
    const bool entree = type == QLatin1String("Entree");
    auto* p = new QWidget(this);
    p->setObjectName(entree ? QStringLiteral("pageCumul") : QStringLiteral("pageUtilisation"));
    auto* l = new QVBoxLayout(p);
    auto* haut = new QHBoxLayout;
    haut->addStretch(1);
    if (_role == QLatin1String("Admin")) {
        // The bin acts on the selected card, outside the list, so that keyboards reach it.
        auto* sup = new QPushButton(QStringLiteral("Supprimer"), p);
        sup->setObjectName(QStringLiteral("supprimer") + type);
        sup->setAccessibleName(QStringLiteral("Supprimer"));
        poserIcone(sup, QStringLiteral("delete"), rougeFh);
        connect(sup, &QPushButton::clicked, this, [this, type] {
            // With no card selected the current row is -1, and the click does nothing.
            if (auto* liste = listeDe(type); liste && liste->currentRow() >= 0) supprimer(type, liste->currentRow());
        });
        haut->addWidget(sup);
    }
    auto* pdf = new QPushButton(QStringLiteral("PDF"), p);
    pdf->setObjectName(QStringLiteral("pdf") + type);
    pdf->setAccessibleName(QStringLiteral("PDF"));
    poserIcone(pdf, QStringLiteral("picture_as_pdf"), rougeFh);
    connect(pdf, &QPushButton::clicked, this, [this, type] { _exportPdf(type); });
    haut->addWidget(pdf);
    l->addLayout(haut);
    auto* pile = new QStackedWidget(p);
    pile->setObjectName(QStringLiteral("pile") + type);
    auto* liste = new QListWidget(pile);
    liste->setObjectName(QStringLiteral("liste") + type);
    liste->setAccessibleName(entree ? QStringLiteral("Cumul") : QStringLiteral("Utilisation"));
    liste->setSpacing(3);
    if (_role == QLatin1String("Admin")) {
        liste->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(liste, &QListWidget::customContextMenuRequested, this, [this, liste, type](const QPoint& pos) {
            // A click beside the cards finds no item, which gives row -1 and no menu.
            const int rang = liste->row(liste->itemAt(pos));
            if (rang < 0) return;
            QMenu m(liste);
            m.addAction(icone(QStringLiteral("delete"), rougeFh), QStringLiteral("Supprimer"), this, [this, type, rang] { supprimer(type, rang); });
            // The position arrives in the coordinates of the viewport, not of the list's frame, so
            // the viewport does the conversion.
            m.exec(liste->viewport()->mapToGlobal(pos));
        });
    }
    // The list takes index 0 and the "nothing recorded" page index 1, the numbers that rafraichir
    // switches between.
    pile->addWidget(liste);
    pile->addWidget(pageVide(QStringLiteral("inbox"), QStringLiteral("Aucun enregistrement"), QStringLiteral("texteVide") + type, pile));
    l->addWidget(pile, 1);
    return p;
}

QListWidget* HistoriqueFideliteSheet::listeDe(const QString& type) const { return findChild<QListWidget*>(QStringLiteral("liste") + type); }

// The balance covers the loaded period only, not the customer's whole history. It stops at 0: 120
// earned and 45 spent give 75, but 30 earned and 50 spent in the period give 0 rather than -20.
double HistoriqueFideliteSheet::solde() const { return std::max(0.0, sommeFh(_cumuls) - sommeFh(_utilisations)); }

void HistoriqueFideliteSheet::rafraichir()
{
    // In an exclusive group Qt ignores the unchecking of the checked button; checking the one that
    // matches _filtre is what releases the other.
    for (auto* b : _puces->buttons()) b->setChecked(b->objectName() == QStringLiteral("puce_") + _filtre);
    _corps->setCurrentIndex(_chargement ? 0 : 1);
    _cumule->setText(nombreFh(sommeFh(_cumuls)));
    _utilise->setText(nombreFh(sommeFh(_utilisations)));
    _solde->setText(nombreFh(solde()));
    _equiv->setText(nombreFh(fidelite::equivalent(solde(), _reglages)) + QLatin1Char('\n') + _reglages.devise);
    _onglets->setTabText(0, QStringLiteral("Cumul (%1)").arg(_cumuls.size()));
    _onglets->setTabText(1, QStringLiteral("Utilisation (%1)").arg(_utilisations.size()));
    for (const QString type : {QStringLiteral("Entree"), QStringLiteral("Sortie")}) {
        const bool entree = type == QLatin1String("Entree");
        const Lignes& lignes = entree ? _cumuls : _utilisations;
        auto* liste = listeDe(type);
        // The cards are rebuilt in the order of the stored rows, so a card's row number is also
        // its index in _cumuls or _utilisations. supprimer relies on this, and sorting or
        // filtering the widget alone would make it pick another movement.
        liste->clear();
        for (const auto& r : lignes) {
            QString t = nombreFh(fidelite::d(r.value(QStringLiteral("point")))) + QStringLiteral(" pts\n") + fidelite::s(r.value(QStringLiteral("date_operation")));
            const QString facture = fidelite::s(r.value(QStringLiteral("facture")));
            // An invoice stored as "inconnu" is treated like an empty one, and the card then has
            // no invoice line.
            if (!facture.isEmpty() && facture != QLatin1String("inconnu")) t += QStringLiteral("\nFacture: ") + facture;
            auto* item = new QListWidgetItem(t, liste);
            poserIcone(item, entree ? QStringLiteral("add_circle") : QStringLiteral("remove_circle"), entree ? bleuFh : orangeFh);
        }
        findChild<QStackedWidget*>(QStringLiteral("pile") + type)->setCurrentIndex(lignes.isEmpty() ? 1 : 0);
    }
}

// Loads the period named by the key and redraws. Several calls may overlap, as a chip can be
// tapped during a load: each takes a new generation number and, after its waits, compares it with
// the field to learn whether a later call has replaced it.
QCoro::Task<> HistoriqueFideliteSheet::_applyFilter(QString cle)
{
    QPointer<HistoriqueFideliteSheet> moi = this;
    const quint64 generation = ++_generation;
    _filtre = cle;
    _chargement = true;
    // Redraws before any wait, so that the chosen chip and the busy bar show at once.
    rafraichir();
    const QDateTime maintenant = Horloge::maintenant();
    const QDate j = maintenant.date();
    QDate debut, fin;
    if (cle == QLatin1String("today")) {
        debut = fin = j;
    } else if (cle == QLatin1String("semaine")) {
        // Qt numbers the days from Monday = 1 to Sunday = 7. A Wednesday, day 3, goes back 2 days
        // to Monday, and adding 6 gives the Sunday that closes the week.
        debut = j.addDays(-(j.dayOfWeek() - 1));
        fin = debut.addDays(6);
    } else if (cle == QLatin1String("annee")) {
        debut = QDate(j.year(), 1, 1);
        fin = QDate(j.year(), 12, 31);
    } else if (cle == QLatin1String("periode")) {
        const auto p = co_await fidelite::choisirPeriode(this, QDate(2020, 1, 1), QDate(2100, 1, 1));
        if (!moi) co_return;
        if (!p) {
            // A cancelled picker ends the waiting display only if no later filter has started,
            // since that one would still be loading. The lists and their bounds keep their earlier
            // values.
            if (generation == _generation) {
                _chargement = false;
                rafraichir();
            }
            co_return;
        }
        debut = p->first;
        fin = p->second;
    } else {
        // Serves "mois" and any key not matched above. daysInMonth gives the right last day, leap
        // years included.
        debut = QDate(j.year(), j.month(), 1);
        fin = QDate(j.year(), j.month(), j.daysInMonth());
    }
    _debut = debut;
    _fin = fin;
    Lignes cumuls, utilisations;
    QString erreur;
    try {
        cumuls = co_await fidelite::chargerMouvements(_contexte, _client, QStringLiteral("Entree"), debut, fin);
        // The second load starts only after the first has ended. The test comes before _contexte
        // and _client are read, because the sheet may have been destroyed during the first wait.
        if (moi) utilisations = co_await fidelite::chargerMouvements(_contexte, _client, QStringLiteral("Sortie"), debut, fin);
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("L'historique de fidélité n'a pas pu être chargé."));
    } catch (const std::exception& e) {
        journal(QStringLiteral("Historique fidélité: ") + QString::fromUtf8(e.what()));
        erreur = QStringLiteral("Erreur: ") + QString::fromUtf8(e.what());
    }
    // The load started last owns the sheet, whatever chip was tapped in between.
    if (!moi || generation != _generation) co_return;
    if (!erreur.isEmpty()) {
        // After a failure the lists are not replaced, so the cards of the previous load come back
        // under the message.
        BarreMessage::afficher(this, erreur, BarreMessage::rouge());
    } else {
        _cumuls = cumuls;
        _utilisations = utilisations;
    }
    // Reached after success and failure alike; otherwise the busy bar would stay up after an
    // error.
    _chargement = false;
    rafraichir();
}

QCoro::Task<> HistoriqueFideliteSheet::supprimer(QString type, int rang)
{
    QPointer<HistoriqueFideliteSheet> moi = this;
    // The messages go to the screen behind the sheet, so the result is still announced if the
    // sheet is closed while the deletion runs. Each pointer is checked separately, as either
    // widget may go first.
    QPointer<QWidget> ecran = _ecran;
    const Lignes& lignes = type == QLatin1String("Entree") ? _cumuls : _utilisations;
    // The row number and the role are tested again here, whatever control made the call.
    if (rang < 0 || rang >= lignes.size() || _role != QLatin1String("Admin")) co_return;
    // The identifier is copied before the wait, as a new load may replace the list in the
    // meantime.
    const QVariant v = lignes[rang].value(QStringLiteral("id"));
    bool ok = false;
    qint64 id = v.toLongLong(&ok);
    if (!ok) id = v.toString().trimmed().toLongLong(&ok);
    if (!ok) id = 0;
    try {
        co_await fidelite::supprimerMouvement(_contexte, id);
    } catch (const SqliteErreur& e) {
        if (ecran) BarreMessage::afficher(ecran, messageEchecBase(e, QStringLiteral("L'enregistrement n'a pas été supprimé.")), BarreMessage::rouge());
        co_return;
    } catch (const std::exception& e) {
        // The movement is still there: its card stays.
        if (ecran) BarreMessage::afficher(ecran, QStringLiteral("Erreur suppression: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
        co_return;
    }
    if (ecran) BarreMessage::afficher(ecran, QStringLiteral("Enregistrement supprimé."), BarreMessage::vert());
    if (!moi) co_return;
    // The row is searched by its identifier, not by rang, which may point to another movement if a
    // filter was applied during the wait. If the new list does not hold it, nothing is removed.
    // The redraw then brings totals, counts and cards up to date.
    Lignes& liste = type == QLatin1String("Entree") ? _cumuls : _utilisations;
    liste.erase(std::remove_if(liste.begin(), liste.end(), [&](const QVariantMap& r) { return r.value(QStringLiteral("id")) == v; }), liste.end());
    rafraichir();
}

QCoro::Task<> HistoriqueFideliteSheet::_exportPdf(QString type)
{
    QPointer<HistoriqueFideliteSheet> moi = this;
    // Takes a copy, so the export keeps the rows shown at the click even if another filter
    // replaces the list while it waits.
    const Lignes lignes = type == QLatin1String("Entree") ? _cumuls : _utilisations;
    if (lignes.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Aucune donnée à exporter."), BarreMessage::neutre(), 4000);
        co_return;
    }
    try {
        // The document is complete before the wait begins, so the exporter needs only its bytes,
        // the screen and the file-name prefix, and nothing from the sheet.
        const QByteArray pdf = fidelite::documentClient(_client, type, lignes, _debut, _fin);
        if (!moi || !_ecran) co_return;
        co_await rapport_clients::exporter(_ecran, pdf, fidelite::prefixeFichier(_client));
    } catch (const std::exception& e) {
        journal(QStringLiteral("Export fidélité: ") + QString::fromUtf8(e.what()));
        // The log gets the error in any case; the message needs the sheet, which may have closed
        // during the export.
        if (moi) BarreMessage::afficher(this, QStringLiteral("Erreur: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
    }
}
}
