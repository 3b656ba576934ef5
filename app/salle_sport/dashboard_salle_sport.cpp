/*
 * Builds the home screen of a gym branch: counters, peak hours, most regular subscribers, dormant
 * subscribers and income per currency, for a chosen branch and period. The constructor reads the
 * preferences and lays out empty widgets; _loadAll then fetches one set of figures into _chiffres,
 * online or from the local database, and afficher redraws the whole page from it. Changes of
 * period or branch, F5, the refresh button and the closing of a screen opened through _go all lead
 * back to _loadAll. placer alone decides the number of columns, from the current width. The last
 * methods read the shown texts back out of the widgets.
 */
#include "salle_sport/dashboard_salle_sport.h"
#include "components/vider_disposition.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "comptes/email_verification_service.h"
#include "comptes/logout_service.h"
#include "notifications/notification_bell.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "salle_sport/abonnes_salle_service.h"
#include "salle_sport/salle_sport_api.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "ecrans_secteur/accueil_secteur.h"
#include "services/preferences_service.h"
#include "stock/stock_ecarts_screen.h"
#include "synchronisation/choix_date.h"
#include "utilisateurs/succursale_picker.h"
#include "utilisateurs/succursale_switcher.h"
#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

// Builds the card with a figure of 0; setValeur replaces it once there is something to count. The
// title is kept in a label because setValeur and titre() read it back from there.
_CountCard::_CountCard(const QString& titre, const QString& icone, const QColor& accent, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("carteSalle"));
    setAccessibleName(titre);
    // The #carteSalle selector keeps the border and background on the card itself. Without it the
    // rule would also reach the labels inside.
    setStyleSheet(QStringLiteral("#carteSalle{background:white;border:1px solid #E5E7EB;border-radius:12px;}"));
    auto* l = new QHBoxLayout(this);
    auto* carre = etiquetteIcone(icone, 22, accent, this);
    carre->setFixedSize(40, 40);
    carre->setAlignment(Qt::AlignCenter);
    QColor fond = accent;
    fond.setAlphaF(0.12);
    // The accent at 12 % opacity makes a pale square behind the full-strength icon. HexArgb is
    // needed because the default colour name drops the alpha, which would give a solid square
    // hiding an icon of the same colour.
    carre->setStyleSheet(QStringLiteral("background:%1;border-radius:8px;").arg(fond.name(QColor::HexArgb)));
    l->addWidget(carre);
    auto* textes = new QVBoxLayout;
    _valeur = new QLabel(QStringLiteral("0"), this);
    QFont f = _valeur->font();
    f.setBold(true);
    f.setPointSize(20);
    _valeur->setFont(f);
    _titre = new QLabel(titre, this);
    QFont ft = _titre->font();
    ft.setPointSize(11);
    _titre->setFont(ft);
    _titre->setStyleSheet(QStringLiteral("color:#6B7280;"));
    _titre->setWordWrap(true);
    // Caps the title at two lines plus 2 pixels of slack: with a line spacing of 15 the limit is
    // 32 pixels. Longer titles are cut rather than making one card taller than its neighbours.
    _titre->setMaximumHeight(QFontMetrics(ft).lineSpacing() * 2 + 2);
    textes->addWidget(_valeur);
    textes->addWidget(_titre);
    l->addLayout(textes, 1);
    // A Tab stop heard as it is seen: what it counts, then the figure.
    accueil::carteAuClavier(this);
    accueil::nommerCarte(this, {titre, _valeur->text()});
}

// The card must be named again after each change, since its spoken name contains the figure;
// otherwise a screen reader would go on announcing the previous number.
void _CountCard::setValeur(int n)
{
    _valeur->setText(QString::number(n));
    accueil::nommerCarte(this, {_titre->text(), _valeur->text()});
}

QString _CountCard::titre() const { return _titre->text(); }
QString _CountCard::valeur() const { return _valeur->text(); }

// ---------------------------------------------------------------------------------------------

namespace {
// The date format of the two period buttons, shared by setPeriode and afficher so that both write
// the same text.
const QString jourSalle = QStringLiteral("yyyy-MM-dd");

// One counter's fixed look. The titles hold accented characters and must be read as UTF-8; the
// icon names are plain ASCII. The accents carry no alpha byte, which is fine because
// QColor::fromRgb ignores it and gives an opaque colour.
struct DefTuile {
    const char* titre;
    const char* icone;
    QRgb accent;
};
// The order here is a contract with the valeurs array in afficher: card i shows valeurs[i]. A tile
// added, removed or moved here needs the same change there, or figures land under the wrong title
// or the loop reads past the array.
const DefTuile defsTuiles[] = {
    {"Abonnés actifs", "groups", 0x2563EB},
    {"Présences aujourd'hui", "how_to_reg", 0x16A34A},
    {"Coaching", "sports", 0xD97706},
    {"Coachs présents", "badge", 0x7C3AED},
    {"Renouvellements ≤ 7j", "event_repeat", 0xDC2626},
};

// The menu: who sees each entry and the screen it opens (none when the home handles it).
const QList<accueil::EntreeMenu> entreesMenuSalle = accueil::avecEntreesPied({
    {.libelle = "Abonnés", .valeur = "abonnes", .ecran = "AbonnesSalleScreen"},
    {.libelle = "Pointage / Présences", .valeur = "presences", .ecran = "PresencesGymScreen"},
    {.libelle = "Coachs", .valeur = "coachs", .ecran = "CoachsSalleScreen"},
    {.libelle = "Tests & évolution", .valeur = "tests", .ecran = "TestsNiveauSalleScreen"},
    {.libelle = "Abonnés coaching", .valeur = "coaching", .ecran = "AbonnesSalleScreen", .arguments = {{"coachingSeulement", true}}},
    {.libelle = "-"},
    {.libelle = "Dépenses", .valeur = "depenses", .ecran = "DepensesScreen"},
    {.libelle = "Rapport de trésorerie", .valeur = "tresorerie", .ecran = "RapportCaisseScreen"},
    {.libelle = "Succursales", .valeur = "Succursales", .admin = true, .ecran = "SuccursalPage"},
    {.libelle = "Travailleurs", .valeur = "travailleurs", .admin = true, .ecran = "GestionPersonnel"},
    {.libelle = "Transactions Mobile Money", .valeur = "mobilemoney", .admin = true, .ecran = "TransactionMobileMoneyScreen"},
});

void vider(QVBoxLayout* l) { viderDisposition(l); }

// Creates a text label named "ligne". That name is the mark lignesPanneau looks for, so a panel
// text made without this helper is left out of what it returns.
QLabel* ligneTexte(const QString& t, QWidget* parent, const QString& style = {})
{
    auto* l = new QLabel(t, parent);
    l->setObjectName(QStringLiteral("ligne"));
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}

// A missing or null name becomes "Abonné", so the row still has something to show. A name that is
// present but empty is returned as it is.
QString nomAbonne(const QVariantMap& l)
{
    const QVariant v = l.value(QStringLiteral("nom_abonne"));
    return v.isNull() || !v.isValid() ? QStringLiteral("Abonné") : v.toString();
}
}

// Preferences are read first because the title bar, the admin button and the first load depend on
// them. The widgets must all exist before afficher and placer run at the end, as both use them
// without checking for null.
DashboardSalleSportScreen::DashboardSalleSportScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DashboardSalleSportScreen"));
    auto& p = prefs();
    _idm = p.texte(QStringLiteral("idm"));
    _idSucStocke = p.texte(QStringLiteral("idsuc"));
    _internetOnly = p.texte(QStringLiteral("internet_only"));
    // With no stored choice the screen works from the local database: _loadAll goes online only
    // when this value is exactly "oui".
    if (_internetOnly.isEmpty()) _internetOnly = QStringLiteral("non");
    _role = p.texte(QStringLiteral("role"));
    _nom = p.texte(QStringLiteral("nom"));
    _nomSuccursale = p.texte(QStringLiteral("nomsuccursale"));
    // The filter starts on the stored branch but is a separate field, so _pickSuccursale can
    // change what is shown without touching _idSucStocke. An empty filter is what that method
    // labels "Toutes les succursales".
    _filtreSuc = _idSucStocke;
    _nomAffiche = _nomSuccursale.isEmpty() ? QStringLiteral("Ma succursale") : _nomSuccursale;
    // The first period is a single day, today, with both ends equal.
    _debut = _fin = Horloge::maintenant().date();

    const accueil::BarreAccueil barre = accueil::barre(
        this, {.nom = QStringLiteral("barreSalle"), .fond = QStringLiteral("#1E3A8A"), .styleEnfants = QStringLiteral(" #barreSalle QLabel{color:white;}"),
               .titre = {_nomAffiche, QStringLiteral("titreSalle"), QStringLiteral("font-size:17px;font-weight:bold;")},
               .succursaleChangee = [this] { _loadAll(); }, .nomBoutonMenu = QStringLiteral("menuSalle"),
               .avantMenu = [this] { reconstruireMenu(); }});
    _titre = barre.titre;
    // A screen reader names the screen by the title it shows, never by its class.
    setAccessibleName(_nomAffiche);
    _menu = barre.menu;
    QVBoxLayout* l = barre.racine;
    if (_isAdmin()) {
        auto* suc = new QToolButton(barre.barre);
        suc->setObjectName(QStringLiteral("boutonSuccursale"));
        suc->setToolTip(QStringLiteral("Succursale"));
        suc->setAccessibleName(QStringLiteral("Succursale"));
        suc->setAutoRaise(true);
        poserIcone(suc, QStringLiteral("store"), Qt::white);
        connect(suc, &QToolButton::clicked, this, [this] { _pickSuccursale(); });
        // Puts the button just after the logo. indexOf gives -1 when the logo is not directly in
        // this row, and the +1 then turns that into position 0, the start of the row.
        barre.ligne->insertWidget(barre.ligne->indexOf(barre.logo) + 1, suc);
    }

    auto* defil = new QScrollArea(this);
    // The controls inside are the stops; the pane around them says nothing.
    defil->setFocusPolicy(Qt::NoFocus);
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(defil);
    page->setObjectName(QStringLiteral("pageSalle"));
    page->setStyleSheet(QStringLiteral("#pageSalle{background:#F3F4F6;}"));
    auto* lp = new QVBoxLayout(page);
    lp->setContentsMargins(16, 16, 16, 80);
    lp->setSpacing(12);

    // Banner.
    auto* banniere = new QFrame(page);
    banniere->setObjectName(QStringLiteral("banniereSalle"));
    banniere->setStyleSheet(QStringLiteral("#banniereSalle{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #2563EB,stop:1 #7C3AED);"
                                           "border-radius:14px;} #banniereSalle QLabel{color:white;}"));
    auto* lbn = new QVBoxLayout(banniere);
    auto* nomEcran = new QLabel(QStringLiteral("Salle de Sport"), banniere);
    nomEcran->setStyleSheet(QStringLiteral("font-size:20px;font-weight:bold;"));
    lbn->addWidget(nomEcran);
    _utilisateur = new QLabel(_nom, banniere);
    _utilisateur->setObjectName(QStringLiteral("utilisateurSalle"));
    _utilisateur->setVisible(!_nom.isEmpty());
    lbn->addWidget(_utilisateur);
    lp->addWidget(banniere);

    // Period bar.
    auto* periode = new QHBoxLayout;
    // Makes one end of the period: debut is true for the start button and false for the end
    // button. The button has no text yet; afficher writes it, before the constructor ends.
    const auto puce = [this, page, periode](const QString& nom, bool debut) {
        auto* b = new QPushButton(page);
        b->setObjectName(nom);
        // Announced as it shows ("Du 2026-12-18").
        b->setAccessibleDescription(nom);
        b->setStyleSheet(QStringLiteral("QPushButton{background:white;border:1px solid #D1D5DB;border-radius:14px;padding:4px 12px;}"));
        // The lambda is a coroutine, and its captures live in the connection, not in the
        // coroutine's frame. They vanish with the button if the screen closes while the date
        // dialog is open, so moi, a local, must be tested before this or debut is used again.
        connect(b, &QPushButton::clicked, this, [this, debut]() -> QCoro::Task<> {
            QPointer<DashboardSalleSportScreen> moi(this);
            const QString aide = debut ? QStringLiteral("Du") : QStringLiteral("Au");
            const QDate initiale = debut ? _debut : _fin, premier(2020, 1, 1), dernier(2100, 1, 1);
            const auto d = co_await choisirDate(this, aide, initiale, premier, dernier);
            // A cancelled dialog gives no date and leaves the period as it was. Otherwise only the
            // chosen end moves: with 2026-12-01 to 2026-12-18, picking 2026-12-10 under "Du" gives
            // 2026-12-10 to 2026-12-18.
            if (!moi || !d) co_return;
            if (debut) setPeriode(*d, _fin);
            else setPeriode(_debut, *d);
        });
        periode->addWidget(b);
        return b;
    };
    _du = puce(QStringLiteral("Du"), true);
    _au = puce(QStringLiteral("Au"), false);
    periode->addStretch();
    auto* actualiser = new QToolButton(page);
    actualiser->setObjectName(QStringLiteral("Actualiser"));
    actualiser->setToolTip(QStringLiteral("Actualiser"));
    actualiser->setAccessibleName(QStringLiteral("Actualiser"));
    poserIcone(actualiser, QStringLiteral("refresh"));
    connect(actualiser, &QToolButton::clicked, this, [this] { _loadAll(); });
    periode->addWidget(actualiser);
    lp->addLayout(periode);

    // Counters.
    _tuiles = new QWidget(page);
    _grilleTuiles = new QGridLayout(_tuiles);
    _grilleTuiles->setContentsMargins(0, 0, 0, 0);
    _grilleTuiles->setSpacing(10);
    // The cards are created in table order but not yet put in the grid; placer does that once it
    // knows the number of columns.
    for (const auto& d : defsTuiles) _cartes << new _CountCard(QString::fromUtf8(d.titre), QString::fromLatin1(d.icone), QColor::fromRgb(d.accent), _tuiles);
    lp->addWidget(_tuiles);

    // Quick buttons.
    auto* rapides = new QHBoxLayout;
    const QList<std::tuple<const char*, const char*, const char*>> defsRapides = {
        {"Abonnés", "groups", "AbonnesSalleScreen"}, {"Pointage", "qr_code_scanner", "PresencesGymScreen"},
        {"Coachs", "sports", "CoachsSalleScreen"}, {"Évolution", "insights", "TestsNiveauSalleScreen"}};
    for (const auto& [libelle, ic, ecran] : defsRapides) {
        auto* b = new QPushButton(QString::fromUtf8(libelle), page);
        b->setObjectName(QStringLiteral("rapide_") + QString::fromLatin1(ecran));
        poserIcone(b, QString::fromLatin1(ic), QColor(0x1E3A8A));
        b->setMinimumHeight(40);
        // A copy of its own for the lambda, which runs long after this loop is over.
        const QString e = QString::fromLatin1(ecran);
        connect(b, &QPushButton::clicked, this, [this, e] { _go(e); });
        rapides->addWidget(b);
    }
    lp->addLayout(rapides);

    // Panels.
    _zonePanneaux = new QWidget(page);
    _grillePanneaux = new QGridLayout(_zonePanneaux);
    _grillePanneaux->setContentsMargins(0, 0, 0, 0);
    _grillePanneaux->setSpacing(12);
    // panneau parents its frames to _zonePanneaux, so that widget has to exist first. Each call
    // hands back the frame and fills in the layout that afficher empties and refills; only the
    // dormant panel asks for a badge.
    _pHeures = panneau(QStringLiteral("heures"), QStringLiteral("Heures de pointe"), &_lHeures);
    _pAssidus = panneau(QStringLiteral("assidus"), QStringLiteral("Abonnés les plus assidus"), &_lAssidus);
    _pDormants = panneau(QStringLiteral("dormants"), QStringLiteral("Abonnés dormants (≥ 14 j sans venue)"), &_lDormants, &_badgeDormants);
    _pRevenus = panneau(QStringLiteral("revenus"), QStringLiteral("Revenus par devise"), &_lRevenus);
    auto* centre = new QHBoxLayout;
    centre->addStretch();
    // The large stretch lets the panels take all the width up to the maximum set by placer. Past
    // that, the two side stretches share what is left, which keeps the panels centred.
    centre->addWidget(_zonePanneaux, 100);
    centre->addStretch();
    lp->addLayout(centre);

    _attente = new QLabel(QStringLiteral("Chargement…"), page);
    _attente->setObjectName(QStringLiteral("attenteSalle"));
    _attente->setAlignment(Qt::AlignCenter);
    _attente->hide();
    lp->addWidget(_attente);
    lp->addStretch();
    defil->setWidget(page);
    l->addWidget(defil, 1);

    _flottant = new QPushButton(QStringLiteral("Abonnés"), this);
    _flottant->setObjectName(QStringLiteral("flottantAbonnes"));
    poserIcone(_flottant, QStringLiteral("person_add"), Qt::white);
    _flottant->setStyleSheet(QStringLiteral("QPushButton{background:#2563EB;color:white;border-radius:22px;padding:10px 18px;font-weight:bold;}"));
    connect(_flottant, &QPushButton::clicked, this, [this] { _go(QStringLiteral("AbonnesSalleScreen")); });
    accueil::rangeeBas(l, _flottant, QMargins(12, 4, 20, 12));

    // Draws the initial figures and sets the columns, so the page is complete before any load has
    // answered. Later changes of width come through resizeEvent.
    afficher();
    placer();

    // Start: none of these waits for another.
    accueil::demarrer(this);
    // A QCoro task starts at once and goes on after its result is dropped, so nothing needs to
    // wait for it here. In local mode it never suspends, and the figures are in place before the
    // constructor returns.
    _loadAll();
}

// Makes a titled frame and returns it; the layout for its rows comes back through contenu, and the
// counter label through badge when the caller passes one. Rows get a layout separate from the
// heading, so emptying a panel leaves its title and badge alone.
QFrame* DashboardSalleSportScreen::panneau(const QString& nom, const QString& titre, QVBoxLayout** contenu, QLabel** badge)
{
    auto* f = new QFrame(_zonePanneaux);
    f->setObjectName(QStringLiteral("panneau_") + nom);
    f->setAccessibleName(titre);
    f->setStyleSheet(QStringLiteral("#panneau_%1{background:white;border-radius:12px;border:1px solid #E5E7EB;}").arg(nom));
    auto* l = new QVBoxLayout(f);
    auto* tete = new QHBoxLayout;
    auto* t = new QLabel(titre, f);
    t->setStyleSheet(QStringLiteral("font-weight:bold;font-size:15px;"));
    t->setWordWrap(true);
    tete->addWidget(t, 1);
    if (badge) {
        *badge = new QLabel(f);
        (*badge)->setObjectName(QStringLiteral("badge_") + nom);
        (*badge)->setStyleSheet(QStringLiteral("background:#DC2626;color:white;border-radius:9px;padding:1px 8px;font-weight:bold;"));
        (*badge)->hide();
        tete->addWidget(*badge);
    }
    l->addLayout(tete);
    *contenu = new QVBoxLayout;
    l->addLayout(*contenu);
    // Takes up the spare height below the rows, so a short panel beside a tall one keeps its
    // content at the top.
    l->addStretch();
    return f;
}

// The buttons are rewritten right away rather than left to afficher, which in online mode runs
// only once the answer is in. The new period is thus visible while the old figures are still on
// screen.
void DashboardSalleSportScreen::setPeriode(const QDate& debut, const QDate& fin)
{
    _debut = debut;
    _fin = fin;
    _du->setText(QStringLiteral("Du ") + _debut.toString(jourSalle));
    _au->setText(QStringLiteral("Au ") + _fin.toString(jourSalle));
    _loadAll();
}

// Fetches the figures for the current branch and period, then redraws. Several loads may overlap,
// for example F5 during an online request, so a counter rather than a flag tells when the waiting
// label can go.
QCoro::Task<> DashboardSalleSportScreen::_loadAll()
{
    QPointer<DashboardSalleSportScreen> moi(this);
    ++_enCours;
    _attente->show();
    // The filter is a snapshot taken before any wait: a period changed meanwhile affects the next
    // load, not this one. Today's date is passed apart from the period and read from the clock
    // again each time, so a screen left open past midnight follows the new day.
    salle::FiltreAccueil f{_idm, _filtreSuc, _debut, _fin, Horloge::maintenant().date()};
    std::optional<salle::ChiffresAccueil> c;
    try {
        if (_internetOnly == QLatin1String("oui")) c = co_await salle::chiffresEnLigne(f);
        else c = salle::chiffresLocaux(DatabaseService::instance(), f);
    } catch (const std::exception& e) {
        // A failure is only logged. c stays empty, so the figures of the last successful load
        // remain and the code below still runs to lower the counter.
        journal(QStringLiteral("Dashboard salle: ") + QString::fromUtf8(e.what()));
    }
    // The screen may have been closed during an online request. From here on members are used, so
    // this test has to come first.
    if (!moi) co_return;
    if (c) _chiffres = *c;
    // With two loads running, the first to end brings the counter from 2 to 1 and the label stays;
    // the second brings it to 0 and hides it.
    if (--_enCours == 0) _attente->hide();
    afficher();
}

// Redraws everything from _chiffres, the period and nothing else, so it can be called at any time
// once the widgets exist. Each panel is emptied and rebuilt, with a hint line when it has no data.
void DashboardSalleSportScreen::afficher()
{
    _du->setText(QStringLiteral("Du ") + _debut.toString(jourSalle));
    _au->setText(QStringLiteral("Au ") + _fin.toString(jourSalle));
    // Same order as defsTuiles, one value per card.
    const int valeurs[] = {_chiffres.abonnes, _chiffres.presencesJour, _chiffres.coaching, _chiffres.coachsPresents, _chiffres.echeances7j};
    for (int i = 0; i < _cartes.size(); ++i) _cartes.at(i)->setValeur(valeurs[i]);

    const auto indice = [](QVBoxLayout* l, const char* texte) {
        auto* h = ligneTexte(QString::fromUtf8(texte), l->parentWidget(), QStringLiteral("color:#6B7280;"));
        l->addWidget(h);
    };

    vider(_lHeures);
    if (_chiffres.heures.isEmpty()) indice(_lHeures, "Aucune présence sur la période.");
    // A first pass finds the busiest hour, because each bar is drawn relative to it and not to the
    // total.
    int max = 0;
    for (const QVariant& v : _chiffres.heures) max = qMax(max, SalleSportApi::entier(v.toMap().value(QStringLiteral("n"))));
    for (const QVariant& v : _chiffres.heures) {
        const QVariantMap r = v.toMap();
        const int n = SalleSportApi::entier(r.value(QStringLiteral("n")));
        auto* ligne = new QHBoxLayout;
        auto* h = ligneTexte(r.value(QStringLiteral("h")).toString() + QStringLiteral("h"), _pHeures);
        h->setFixedWidth(36);
        auto* barre = new QProgressBar(_pHeures);
        barre->setTextVisible(false);
        barre->setMaximumHeight(10);
        barre->setRange(0, 1000);
        // The busiest hour fills the bar. With a peak of 30, an hour with 12 visits gets 1000 * 12
        // / 30 = 400, or 40 % of the bar. When all counts are 0 the test avoids dividing by zero
        // and leaves the bars empty.
        barre->setValue(max == 0 ? 0 : int(1000.0 * n / max));
        auto* compte = ligneTexte(QStringLiteral("  ") + QString::number(n), _pHeures);
        compte->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        compte->setMinimumWidth(40);
        ligne->addWidget(h);
        ligne->addWidget(barre, 1);
        ligne->addWidget(compte);
        _lHeures->addLayout(ligne);
    }

    vider(_lAssidus);
    if (_chiffres.assidus.isEmpty()) indice(_lAssidus, "Aucune donnée de fréquentation.");
    for (const QVariant& v : _chiffres.assidus) {
        const QVariantMap r = v.toMap();
        auto* ligne = new QHBoxLayout;
        ligne->addWidget(etiquetteIcone(QStringLiteral("emoji_events"), 18, QColor(0xD97706), _pAssidus));
        ligne->addWidget(ligneTexte(nomAbonne(r), _pAssidus), 1);
        ligne->addWidget(ligneTexte(QString::number(SalleSportApi::entier(r.value(QStringLiteral("visites")))) + QStringLiteral(" visites"), _pAssidus));
        _lAssidus->addLayout(ligne);
    }

    vider(_lDormants);
    // The badge counts all the dormant subscribers while the list below stops at 15: with 23 of
    // them it reads "23" over 15 rows. It is hidden at zero.
    _badgeDormants->setText(QString::number(_chiffres.dormants.size()));
    _badgeDormants->setVisible(!_chiffres.dormants.isEmpty());
    if (_chiffres.dormants.isEmpty()) indice(_lDormants, "Aucun abonné dormant 🎉");
    for (const QVariant& v : _chiffres.dormants.mid(0, 15)) {
        const QVariantMap r = v.toMap();
        auto* ligne = new QHBoxLayout;
        ligne->addWidget(etiquetteIcone(QStringLiteral("bedtime"), 18, QColor(0x6B7280), _pDormants));
        auto* textes = new QVBoxLayout;
        const QString nom = nomAbonne(r);
        textes->addWidget(ligneTexte(nom, _pDormants));
        // A missing, null or empty date becomes an empty text here, and the row then says "Jamais
        // venu".
        const QString derniere = r.value(QStringLiteral("derniere_visite")).toString();
        textes->addWidget(ligneTexte(derniere.isEmpty() ? QStringLiteral("Jamais venu") : QStringLiteral("Dernière venue : ") + derniere, _pDormants,
                                     QStringLiteral("color:#6B7280;font-size:11px;")));
        ligne->addLayout(textes, 1);
        auto* relancer = new QToolButton(_pDormants);
        relancer->setObjectName(QStringLiteral("relancer"));
        relancer->setToolTip(QStringLiteral("Relancer"));
        relancer->setAccessibleName(QStringLiteral("Relancer"));
        relancer->setAutoRaise(true);
        poserIcone(relancer, QStringLiteral("notifications_active"), QColor(0x2563EB));
        const QString tel = r.value(QStringLiteral("telephone")).toString();
        // Name and number are captured by value, as the row's data is gone by the time of the
        // click. The button only displays whom to contact and at which number; it places no call
        // and sends no message itself.
        connect(relancer, &QToolButton::clicked, this, [this, nom, tel] {
            BarreMessage::afficher(this, tel.isEmpty() ? QStringLiteral("Aucun numéro pour cet abonné.")
                                                       : QStringLiteral("Relancer ") + nom + QStringLiteral(" au ") + tel);
        });
        ligne->addWidget(relancer);
        _lDormants->addLayout(ligne);
    }

    vider(_lRevenus);
    // One block per currency, so amounts in different currencies are never added together.
    const auto blocs = salle::revenusParDevise(_chiffres.revenus);
    if (blocs.isEmpty()) indice(_lRevenus, "Aucun encaissement sur la période.");
    for (const auto& b : blocs) {
        _lRevenus->addWidget(ligneTexte(b.devise, _pRevenus, QStringLiteral("font-weight:bold;color:#1E3A8A;")));
        // Adds one label and amount row to the current block. Capturing by reference is fine
        // because it is called only within this turn of the loop.
        const auto montant = [&](const QString& libelle, double v, bool gras) {
            auto* ligne = new QHBoxLayout;
            const QString style = gras ? QStringLiteral("font-weight:bold;") : QString();
            ligne->addWidget(ligneTexte(libelle, _pRevenus, style), 1);
            ligne->addWidget(ligneTexte(salle::montantAffiche(v) + QLatin1Char(' ') + b.devise, _pRevenus, style));
            _lRevenus->addLayout(ligne);
        };
        montant(QStringLiteral("Accès salle"), b.acces, false);
        montant(QStringLiteral("Coaching"), b.coaching, false);
        auto* trait = new QFrame(_pRevenus);
        trait->setFrameShape(QFrame::HLine);
        trait->setStyleSheet(QStringLiteral("color:#E5E7EB;"));
        _lRevenus->addWidget(trait);
        // The total is computed here from the two rows above it: 120 for access and 30 for
        // coaching give 150, in the block's own currency.
        montant(QStringLiteral("Total"), b.acces + b.coaching, true);
    }
}

// Called from the constructor and on every resize. The grids are rebuilt only when a column count
// really changes, so dragging the window edge does not lay out everything again at each step.
void DashboardSalleSportScreen::placer()
{
    // The 32 pixels are the page's left and right margins of 16. A window 852 wide leaves 820 and
    // gets four columns of cards; at 851 it gets two. The panels below compare the full width
    // instead.
    const int largeur = width() - 32;
    const int nTuiles = largeur >= 820 ? 4 : 2;
    if (nTuiles != _colonnesTuiles) {
        _colonnesTuiles = nTuiles;
        accueil::placerCartes(_grilleTuiles, _cartes, nTuiles);
    }
    const int nPanneaux = width() >= 900 ? 2 : 1;
    _zonePanneaux->setMaximumWidth(nPanneaux == 2 ? 1200 : 700);
    if (nPanneaux != _colonnesPanneaux) {
        _colonnesPanneaux = nPanneaux;
        // The panels leave the grid before going back in at their new cells. On the first call
        // they are not in it yet and the removal does nothing.
        for (auto* p : {_pHeures, _pAssidus, _pDormants, _pRevenus}) _grillePanneaux->removeWidget(p);
        // On two columns, hours and dormant subscribers go on the left, regulars and income on the
        // right. On one column they follow in the order hours, regulars, dormant, income.
        if (nPanneaux == 2) {
            _grillePanneaux->addWidget(_pHeures, 0, 0);
            _grillePanneaux->addWidget(_pDormants, 1, 0);
            _grillePanneaux->addWidget(_pAssidus, 0, 1);
            _grillePanneaux->addWidget(_pRevenus, 1, 1);
        } else {
            int i = 0;
            for (auto* p : {_pHeures, _pAssidus, _pDormants, _pRevenus}) _grillePanneaux->addWidget(p, i++, 0);
        }
        _grillePanneaux->setColumnStretch(0, 1);
        // The grid remembers a column's stretch even when the column is empty. Without the return
        // to 0, a single column of panels would share the width with an empty one.
        _grillePanneaux->setColumnStretch(1, nPanneaux == 2 ? 1 : 0);
        _grillePanneaux->setAlignment(Qt::AlignTop);
    }
}

void DashboardSalleSportScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    placer();
}

void DashboardSalleSportScreen::keyPressEvent(QKeyEvent* e)
{
    // The desktop's pull-to-refresh.
    if (e->key() == Qt::Key_F5) _loadAll();
    else QWidget::keyPressEvent(e);
}

// Opens a screen and reloads the figures when it closes, since what was done there may have
// changed them. When nothing was opened there is no closing to wait for, and nothing is reloaded.
void DashboardSalleSportScreen::_go(const QString& ecran, const QVariantMap& args)
{
    QWidget* w = accueil::ouvrirEcran(this, ecran, args);
    if (!w) return;
    QPointer<DashboardSalleSportScreen> moi(this);
    apresFermeture(w, this, [moi] {
        if (moi) moi->_loadAll();
    });
}

QCoro::Task<> DashboardSalleSportScreen::_pickSuccursale()
{
    QPointer<DashboardSalleSportScreen> moi(this);
    const bool enLigne = _internetOnly == QLatin1String("oui");
    // A local copy lives in the coroutine's frame, so it stays valid during the wait even if the
    // screen is destroyed.
    const QString idm = _idm;
    const auto choix = co_await showSuccursalePicker(this, DatabaseService::instance(), idm, enLigne);
    // A cancelled choice leaves the filter, the title and the figures unchanged.
    if (!moi || !choix) co_return;
    _filtreSuc = choix->id;
    // An empty id means all branches, so it gets a fixed label rather than the name that came with
    // the choice.
    _nomAffiche = choix->id.isEmpty() ? QStringLiteral("Toutes les succursales") : choix->nom;
    _titre->setText(_nomAffiche);
    setAccessibleName(_nomAffiche);
    co_await _loadAll();
}

QCoro::Task<> DashboardSalleSportScreen::checkAndDownloadLogo()
{
    accueil::OptionsLogo o;
    o.dossier = Dossiers::donnees() + QStringLiteral("/img");
    o.delai = std::chrono::seconds(20);
    o.sansAdresse = QStringLiteral("Aucun logo configuré");
    o.erreur.clear();   // a failure goes to the log only
    // The options are a local of this coroutine and stay alive until the download ends. Nothing of
    // the screen is used after the wait, so no check that it still exists is needed.
    co_await accueil::rafraichirLogo(this, o);
}

// Fills the menu again before reading it, so the texts match the user's role even if the menu was
// never opened.
QStringList DashboardSalleSportScreen::entreesMenu()
{
    reconstruireMenu();
    return accueil::textesMenu(_menu, false);
}

// Uses the same list and role test as _onMenu, which receives the key of the chosen entry.
void DashboardSalleSportScreen::reconstruireMenu()
{
    accueil::remplirMenu(_menu, entreesMenuSalle, _isAdmin(), false, QStringLiteral("logout"), [this](const QString& v) { _onMenu(v); });
}

void DashboardSalleSportScreen::_onMenu(const QString& cle)
{
    // The key is looked up again with the user's rights rather than taken as given, so a call with
    // a key that yields no entry stops at the next line.
    const accueil::EntreeMenu* e = accueil::entreePermise(entreesMenuSalle, cle, _isAdmin(), false);
    if (!e) return;
    if (cle == QLatin1String("logo")) checkAndDownloadLogo();
    else if (cle == QLatin1String("logout")) LogoutService::logout(this);
    // The contact page changes none of the home's figures.
    else if (cle == QLatin1String("Contact")) accueil::ouvrirEntree(this, *e);
    else _go(e->ecran, e->arguments);
}

// One text per card in display order, such as "Coaching=12".
QStringList DashboardSalleSportScreen::compteurs() const
{
    QStringList l;
    for (auto* c : _cartes) l << c->titre() + QLatin1Char('=') + c->valeur();
    return l;
}

QString DashboardSalleSportScreen::titre() const { return _titre->text(); }
// isVisibleTo asks whether the badge would show if the dashboard did, so the answer is right even
// before the window is displayed. With no dormant subscriber the result is empty.
QString DashboardSalleSportScreen::badgeDormants() const { return _badgeDormants->isVisibleTo(this) ? _badgeDormants->text() : QString(); }

QStringList DashboardSalleSportScreen::lignesPanneau(const QString& nom) const
{
    // A row's texts joined by " | ", in reading order.
    QFrame* p = findChild<QFrame*>(QStringLiteral("panneau_") + nom);
    QStringList l;
    if (!p) return l;
    // A std::function because the reader calls itself: a dormant subscriber's row holds its name
    // and last visit in a nested layout. Icons are labels too, and the "ligne" test leaves them
    // out.
    const std::function<void(QLayout*, QStringList&)> lire = [&](QLayout* lay, QStringList& acc) {
        for (int i = 0; i < lay->count(); ++i) {
            QLayoutItem* it = lay->itemAt(i);
            if (auto* lab = qobject_cast<QLabel*>(it->widget()); lab && lab->objectName() == QLatin1String("ligne")) acc << lab->text().trimmed();
            else if (it->layout()) lire(it->layout(), acc);
        }
    };
    // The last case can only be "revenus": a name matching no panel has already returned an empty
    // list above.
    QVBoxLayout* contenu = nom == QLatin1String("heures") ? _lHeures : nom == QLatin1String("assidus") ? _lAssidus
                         : nom == QLatin1String("dormants") ? _lDormants : _lRevenus;
    for (int i = 0; i < contenu->count(); ++i) {
        QLayoutItem* it = contenu->itemAt(i);
        QStringList acc;
        // An item is either a lone label, such as a hint or a currency heading, or a layout
        // holding a whole row. An hour "09" with 12 visits reads "09h | 12", the spaces before the
        // count being trimmed.
        if (auto* lab = qobject_cast<QLabel*>(it->widget()); lab && lab->objectName() == QLatin1String("ligne")) acc << lab->text().trimmed();
        else if (it->layout()) lire(it->layout(), acc);
        // Items without marked text, such as the line above a total, add no row.
        if (!acc.isEmpty()) l << acc.join(QStringLiteral(" | "));
    }
    return l;
}
}
