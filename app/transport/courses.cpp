/*
 * Shows the seats as a grid of tiles, sells a seat through a bottom sheet and closes the trip.
 * _loadEngins fills _tous and _affiches, _filterEngins narrows _affiches, dessinerGrille turns it
 * into TuileSiege buttons and placerTuiles arranges them. A click on a tile opens a
 * FeuilleVentePassager; its add button leads to CoursesPage::vendre, which records the sale,
 * reloads the seats and opens the ticket screen. The page and the sheet are held by QPointer
 * across calls, as either may be closed while one is pending.
 */
#include "transport/courses.h"
#include "services/echec_base.h"
#include "services/sqlite_db.h"
#include "transport/outils_ecrans_transport.h"
#include "components/bandeau_ecran.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "plateforme/journal.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

using namespace transport;

// Keeps its own copy of the seat, so a tile does not follow later changes; a reload makes new
// tiles. As the tile paints itself, a screen reader learns the seat, its state and its occupant
// from the texts set here.
TuileSiege::TuileSiege(const QVariantMap& siege, QWidget* parent) : QAbstractButton(parent), _siege(siege)
{
    const QString nom = texte(siege.value(QStringLiteral("nom")));
    setText(nom);
    setAccessibleName(QStringLiteral("Siège ") + nom);
    setAccessibleDescription(texte(siege.value(QStringLiteral("etat"))) + QLatin1Char(' ') + texte(siege.value(QStringLiteral("occupant"))));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

// Any state other than "disponible", whatever its case, counts as taken, a missing one included.
bool TuileSiege::libre() const { return texte(_siege.value(QStringLiteral("etat"))).toLower() == QLatin1String("disponible"); }

// Draws from top to bottom: the card, the seat icon, the name, then the occupant on one or two
// lines. Each part starts from the height of the one before, so a change of the icon size moves
// all the text.
void TuileSiege::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor couleur = libre() ? QColor(0x9E, 0x9E, 0x9E) : QColor(0x2E, 0x7D, 0x32);
    // The border is drawn half outside its rectangle, so this inset of one pixel keeps the
    // ordinary 1.5 line inside the widget.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor fond = couleur;
    fond.setAlpha(isDown() ? 90 : 45);
    p.setPen(QPen(couleur, hasFocus() ? 3 : 1.5));
    p.setBrush(fond);
    p.drawRoundedRect(r, 10, 10);
    // The icon takes 35% of the card's shorter side: a tile of 170 by 188 has a card of 168 by 186
    // and an icon of 58.
    const int cote = int(qMin(r.width(), r.height()) * 0.35);
    p.drawPixmap(QPointF(r.center().x() - cote / 2.0, r.top() + 10), pixmapIcone(QStringLiteral("event_seat"), cote, couleur));
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(palette().text().color());
    const QRectF zoneNom(r.left() + 4, r.top() + 14 + cote, r.width() - 8, QFontMetrics(f).height() + 4);
    p.drawText(zoneNom, Qt::AlignCenter, text());
    const QString occupant = texte(_siege.value(QStringLiteral("occupant")));
    if (occupant.isEmpty()) return;
    p.setFont(font());
    const QFontMetrics fm(font());
    // At most two lines, the second cut with an ellipsis.
    const int largeur = int(r.width() - 8);
    QString l1 = occupant, l2;
    if (fm.horizontalAdvance(occupant) > largeur) {
        // Drops characters until the start fits, then goes back to the last space so that no word
        // is split. If 11 characters of "Aaaa Bbbb Cccc" fit, the last space is at 9, and the
        // lines are "Aaaa Bbbb" and "Cccc". Without such a space the word is cut where it stops
        // fitting, and at least one character stays.
        int coupe = occupant.size();
        while (coupe > 1 && fm.horizontalAdvance(occupant.left(coupe)) > largeur) --coupe;
        const int espace = occupant.left(coupe).lastIndexOf(QLatin1Char(' '));
        if (espace > 0) coupe = espace;
        l1 = occupant.left(coupe);
        // The cut leaves the space at the head of the rest; trimming it keeps the second line
        // centred.
        l2 = fm.elidedText(occupant.mid(coupe).trimmed(), Qt::ElideRight, largeur);
    }
    p.drawText(QRectF(r.left() + 4, zoneNom.bottom(), r.width() - 8, fm.height()), Qt::AlignCenter, l1);
    if (!l2.isEmpty()) p.drawText(QRectF(r.left() + 4, zoneNom.bottom() + fm.height(), r.width() - 8, fm.height()), Qt::AlignCenter, l2);
}

// ---------------------------------------------------------------------------------------------

namespace {
// The label doubles as the object name by which champ finds the field, so a label changed here
// must also be changed in CoursesPage::vendre.
QLineEdit* champTexte(QWidget* parent, QFormLayout* form, const QString& libelle)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(libelle);
    e->setAccessibleName(libelle);
    form->addRow(libelle, e);
    return e;
}
}

// Keeps copies of the seat, the trip and the services as they were when the sheet opened, so later
// changes to the preferences do not reach it. The service boxes and the total line are built only
// when there are services.
FeuilleVentePassager::FeuilleVentePassager(QWidget* ecran, const QVariantMap& siege, const CourseEnCours& course, QVariantList services)
    : FeuilleBas(ecran, 0.8, QStringLiteral("FeuilleVentePassager")), _siege(siege), _course(course), _services(std::move(services))
{
    auto* l = new QVBoxLayout(panneau());
    auto* titre = new QLabel(QStringLiteral("Informations passager"), panneau());
    titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    l->addWidget(titre);
    auto* form = new QFormLayout;
    _nom = champTexte(panneau(), form, QStringLiteral("Nom complet"));
    _telephone = champTexte(panneau(), form, QStringLiteral("Téléphone"));
    _telephone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    _adresse = champTexte(panneau(), form, QStringLiteral("Adresse"));
    _montant = new QLineEdit(panneau());
    _montant->setObjectName(QStringLiteral("Montant"));
    _montant->setAccessibleName(QStringLiteral("Montant"));
    _montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* ligneMontant = new QHBoxLayout;
    ligneMontant->addWidget(_montant, 1);
    ligneMontant->addWidget(new QLabel(course.destinationDevise, panneau()));
    form->addRow(QStringLiteral("Montant"), ligneMontant);
    l->addLayout(form);
    _montant->setText(QString::number(qint64(std::llround(course.destinationMontant))));
    const QString occupant = texte(siege.value(QStringLiteral("occupant")));
    // A taken seat can be opened as well; its occupant's name is then proposed.
    if (!occupant.isEmpty()) _nom->setText(occupant);

    if (!_services.isEmpty()) {
        auto* tete = new QLabel(QStringLiteral("Services supplémentaires"), panneau());
        tete->setStyleSheet(QStringLiteral("font-weight:bold;"));
        l->addWidget(tete);
        for (const QVariant& v : std::as_const(_services)) {
            const QVariantMap s = v.toMap();
            auto* ligne = new QHBoxLayout;
            const QString libelle = texte(s.value(QStringLiteral("libelle")));
            const QString description = texte(s.value(QStringLiteral("description")));
            auto* c = new QCheckBox(description.isEmpty() ? libelle : libelle + QStringLiteral("\n") + description, panneau());
            c->setObjectName(QStringLiteral("service_") + texte(s.value(QStringLiteral("iu"))));
            c->setAccessibleName(libelle);
            const QString devise = texte(s.value(QStringLiteral("devise")));
            // A service without a currency is shown in the trip's, the same rule that totaux
            // applies when adding.
            auto* prix = new QLabel(montantCourt(nombre(s.value(QStringLiteral("montant")))) + QLatin1Char(' ') + (devise.isEmpty() ? course.destinationDevise : devise), panneau());
            prix->setStyleSheet(QStringLiteral("font-weight:bold;"));
            ligne->addWidget(c, 1);
            ligne->addWidget(prix);
            l->addLayout(ligne);
            const QString iu = texte(s.value(QStringLiteral("iu")));
            // The choice is kept as a set of keys, from which servicesChoisis finds the full rows
            // again. The key is captured by value because the loop variable is gone when the box
            // is ticked.
            connect(c, &QCheckBox::toggled, this, [this, iu](bool coche) {
                if (coche) _choisis.insert(iu);
                else _choisis.remove(iu);
                redessiner();
            });
            _cases << c;
        }
        auto* trait = new QFrame(panneau());
        trait->setFrameShape(QFrame::HLine);
        l->addWidget(trait);
        auto* ligneTotal = new QHBoxLayout;
        auto* lt = new QLabel(QStringLiteral("TOTAL À PAYER"), panneau());
        lt->setStyleSheet(QStringLiteral("font-weight:bold;"));
        _total = new QLabel(panneau());
        _total->setObjectName(QStringLiteral("totalAPayer"));
        _total->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
        ligneTotal->addWidget(lt);
        ligneTotal->addStretch();
        ligneTotal->addWidget(_total);
        l->addLayout(ligneTotal);
        // Only connected along with the total label, since nothing else on the sheet depends on
        // the typed fare.
        connect(_montant, &QLineEdit::textChanged, this, &FeuilleVentePassager::redessiner);
    }
    auto* boutons = new QHBoxLayout;
    auto* annuler = new QPushButton(QStringLiteral("ANNULER"), panneau());
    annuler->setObjectName(QStringLiteral("ANNULER"));
    connect(annuler, &QPushButton::clicked, this, &FeuilleBas::fermer);
    _ajouter = new QPushButton(QStringLiteral("AJOUTER"), panneau());
    _ajouter->setObjectName(QStringLiteral("AJOUTER"));
    boutons->addWidget(annuler);
    boutons->addWidget(_ajouter);
    l->addLayout(boutons);
    l->addStretch();
    // Gives the first total: the fare was put in its field before textChanged was connected, so no
    // signal has done it yet.
    redessiner();
}

// Finds a field by its object name, which is its French label, and gives null for a name that does
// not exist.
QLineEdit* FeuilleVentePassager::champ(const QString& nom) const { return panneau()->findChild<QLineEdit*>(nom); }

// Goes through _services, not through the set, so the rows come in the order shown and not in the
// order ticked.
QVariantList FeuilleVentePassager::servicesChoisis() const
{
    QVariantList l;
    for (const QVariant& v : _services)
        if (_choisis.contains(texte(v.toMap().value(QStringLiteral("iu"))))) l << v;
    return l;
}

// The trip's currency takes part in reading the amount. The result tests as false when the text is
// refused: CoursesPage::vendre then stops the sale, while totaux goes on with 0.
nombres::Saisie FeuilleVentePassager::montantSaisi() const { return nombres::lireSaisieMontant(_montant->text(), _course.destinationDevise); }

// Adds the fare and the chosen services, one sum per currency. A fare of 10 USD, a service of 2
// without a currency and one of 5000 CDF give 12 for USD and 5000 for CDF.
QMap<QString, double> FeuilleVentePassager::totaux() const
{
    QMap<QString, double> t;
    // While the fare does not read, the total counts it as nothing.
    const nombres::Saisie tarif = montantSaisi();
    t.insert(_course.destinationDevise, tarif ? tarif.valeur : 0.0);
    for (const QVariant& v : servicesChoisis()) {
        const QVariantMap s = v.toMap();
        const QString d = texte(s.value(QStringLiteral("devise")));
        // A currency met for the first time starts at 0, the value QMap gives a new entry.
        t[d.isEmpty() ? _course.destinationDevise : d] += nombre(s.value(QStringLiteral("montant")));
    }
    return t;
}

// Sums only the chosen services in the trip's currency, without the fare; the others are left out,
// not converted. With a USD trip, services of 2 USD and 5000 CDF give 2.
double FeuilleVentePassager::montantServices() const
{
    double somme = 0;
    for (const QVariant& v : servicesChoisis()) {
        const QVariantMap s = v.toMap();
        const QString d = texte(s.value(QStringLiteral("devise")));
        if (d.isEmpty() || d == _course.destinationDevise) somme += nombre(s.value(QStringLiteral("montant")));
    }
    return somme;
}

QString FeuilleVentePassager::texteTotal() const
{
    // One total per currency, the trip's first: amounts of two currencies are never added.
    const QMap<QString, double> t = totaux();
    QStringList parts{montantCourt(t.value(_course.destinationDevise)) + QLatin1Char(' ') + _course.destinationDevise};
    // The map is sorted by key, so the other currencies follow in alphabetical order, whatever the
    // order of ticking.
    for (auto it = t.cbegin(); it != t.cend(); ++it)
        if (it.key() != _course.destinationDevise) parts << montantCourt(it.value()) + QLatin1Char(' ') + it.key();
    return parts.join(QStringLiteral(" + "));
}

void FeuilleVentePassager::redessiner()
{
    // A sheet without services has no total label, and there is nothing to write.
    if (_total) _total->setText(texteTotal());
}

// ---------------------------------------------------------------------------------------------

CoursesPage::CoursesPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CoursesPage"));
    // A screen reader names the screen by the title it shows, never by its class.
    setAccessibleName(QStringLiteral("Courses"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    QHBoxLayout* lb = barreRetourAccueil(this, QStringLiteral("Courses"));
    // The helper returns the bar's layout; its parent widget is the bar itself, which must own the
    // buttons added below.
    QWidget* barre = lb->parentWidget();
    _titre = barre->findChild<QLabel*>(QStringLiteral("titreTransport"));
    _champRecherche = new QLineEdit(barre);
    _champRecherche->setObjectName(QStringLiteral("recherche"));
    _champRecherche->setAccessibleName(QStringLiteral("Rechercher"));
    _champRecherche->setPlaceholderText(QStringLiteral("Rechercher..."));
    _champRecherche->hide();
    lb->addWidget(_champRecherche, 1);
    connect(_champRecherche, &QLineEdit::textChanged, this, &CoursesPage::_filterEngins);
    _boutonRecherche = boutonOutil(barre, QStringLiteral("Rechercher"), QStringLiteral("search"), Qt::white);
    connect(_boutonRecherche, &QToolButton::clicked, this, &CoursesPage::_startSearch);
    lb->addWidget(_boutonRecherche);
    _boutonFermer = boutonOutil(barre, QStringLiteral("Fermer la recherche"), QStringLiteral("close"), Qt::white);
    _boutonFermer->hide();
    connect(_boutonFermer, &QToolButton::clicked, this, &CoursesPage::_cancelSearch);
    lb->addWidget(_boutonFermer);
    auto* logo = new Logo(32, barre);
    lb->addWidget(logo);
    _menuBtn = boutonOutil(barre, QStringLiteral("Menu"), QStringLiteral("more_vert"), Qt::white);
    survolSurBarreSombre(_menuBtn);
    auto* menu = new QMenu(_menuBtn);
    QAction* actualiser = menu->addAction(QStringLiteral("Actualiser"));
    actualiser->setObjectName(QStringLiteral("Actualiser"));
    connect(actualiser, &QAction::triggered, this, [this] { _loadEngins(); });
    _menuBtn->setMenu(menu);
    ouvrirMenuAuClic(_menuBtn);
    lb->addWidget(_menuBtn);

    _corps = new QStackedWidget(this);
    // The order of adding fixes the page numbers that dessinerGrille uses: 0 waiting, 1 no seat, 2
    // grid. A page inserted between them would shift those numbers.
    _corps->addWidget(pageAttente(_corps));
    _vide = new QLabel(_corps);
    _vide->setObjectName(QStringLiteral("aucunSiege"));
    _vide->setAlignment(Qt::AlignCenter);
    auto* pageVide = new QWidget(_corps);
    auto* lv = new QVBoxLayout(pageVide);
    auto* image = new QLabel(pageVide);
    poserIcone(image, QStringLiteral("event_seat"), 96, QColor(0x9E, 0x9E, 0x9E));
    image->setAlignment(Qt::AlignCenter);
    _vide->setText(QStringLiteral("Aucun siège disponible"));
    lv->addStretch();
    lv->addWidget(image);
    lv->addWidget(_vide);
    lv->addStretch();
    _corps->addWidget(pageVide);
    auto* defil = new QScrollArea(_corps);
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    _grilleWidget = new QWidget(defil);
    _grille = new QGridLayout(_grilleWidget);
    // The tall bottom margin lets the last row scroll clear of the closing button that floats over
    // the grid.
    _grille->setContentsMargins(12, 12, 12, 80);
    _grille->setSpacing(10);
    defil->setWidget(_grilleWidget);
    _corps->addWidget(defil);
    l->addWidget(_corps, 1);

    // Child of the page but in no layout; resizeEvent keeps it in the bottom right corner.
    _cloturer = new QPushButton(QStringLiteral("Clôturer la course"), this);
    _cloturer->setObjectName(QStringLiteral("cloturerCourse"));
    _cloturer->setIcon(icone(QStringLiteral("flag"), Qt::white));
    _cloturer->setStyleSheet(QStringLiteral("QPushButton{background:#C62828;color:white;font-weight:bold;border-radius:22px;padding:10px 20px;}"));
    connect(_cloturer, &QPushButton::clicked, this, [this] { _cloturerCourse(); });

    dessinerGrille();
    // Not awaited, as a constructor cannot suspend: the page appears first and the seats follow
    // when they are read.
    _loadInfos();
}

// Moves the floating button to its corner, 20 pixels from both edges, and places the tiles again,
// because their size and the number of columns depend on the width.
void CoursesPage::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    _cloturer->adjustSize();
    _cloturer->move(width() - _cloturer->width() - 20, height() - _cloturer->height() - 20);
    _cloturer->raise();
    placerTuiles();
}

void CoursesPage::retourAccueil() { remplacerParAccueil(this); }

// Reads the context once for the life of the page, and before the seats, which are looked up with
// it. "Actualiser" calls _loadEngins alone and so keeps this context.
QCoro::Task<> CoursesPage::_loadInfos()
{
    _contexte = Contexte::lire();
    co_await _loadEngins();
}

// Loads the seats and draws them, with the waiting page shown meanwhile. Both lists are replaced
// only after a successful read, so a failure brings back the seats shown before.
QCoro::Task<> CoursesPage::_loadEngins()
{
    QPointer<CoursesPage> moi(this);
    _chargement = true;
    dessinerGrille();
    try {
        const QVariantList l = co_await sieges(_contexte);
        if (!moi) co_return;
        _tous = l;
        _affiches = l;
    } catch (const SqliteErreur& e) {
        if (moi) BarreMessage::afficher(moi, messageEchecBase(e, QStringLiteral("Les sièges n'ont pas pu être chargés.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        const QString m = QString::fromUtf8(e.what());
        // Logged before the page is tested, so the failure leaves a trace even when the user has
        // already left.
        journal(QStringLiteral("Erreur chargement sièges: ") + m);
        if (moi) BarreMessage::afficher(moi, QStringLiteral("Erreur de chargement: ") + m, BarreMessage::rouge());
    }
    if (!moi) co_return;
    // Cleared before drawing, because dessinerGrille stays on the waiting page as long as it is
    // set.
    _chargement = false;
    dessinerGrille();
}

// Keeps the seats whose occupant, state or name contains the text, whatever the case. The break
// adds a seat once even if several of its fields match.
void CoursesPage::_filterEngins(const QString& t)
{
    if (t.isEmpty()) {
        _affiches = _tous;
    } else {
        const QString q = t.toLower();
        _affiches.clear();
        for (const QVariant& v : std::as_const(_tous)) {
            const QVariantMap s = v.toMap();
            for (const char* k : {"occupant", "etat", "nom"})
                if (texte(s.value(QString::fromLatin1(k))).toLower().contains(q)) {
                    _affiches << v;
                    break;
                }
        }
    }
    dessinerGrille();
}

void CoursesPage::_startSearch()
{
    _recherche = true;
    _titre->hide();
    _boutonRecherche->hide();
    _menuBtn->hide();
    _champRecherche->show();
    _boutonFermer->show();
    _champRecherche->clear();
    _champRecherche->setFocus();
    // Called directly because clearing a field that is already empty emits no textChanged, and the
    // full grid would then not be ensured.
    _filterEngins({});
}

void CoursesPage::_cancelSearch()
{
    _recherche = false;
    _champRecherche->hide();
    _boutonFermer->hide();
    _titre->show();
    _boutonRecherche->show();
    _menuBtn->show();
    _champRecherche->clear();
    // As at the start of a search, this covers the case where the field was already empty and sent
    // no signal.
    _filterEngins({});
}

QList<TuileSiege*> CoursesPage::tuiles() const { return _tuiles; }

// Picks the page to show and, when there are seats to draw, replaces all the tiles. While loading,
// or with no seat to show, it only switches page.
void CoursesPage::dessinerGrille()
{
    if (_chargement) return _corps->setCurrentIndex(0);
    if (_affiches.isEmpty()) return _corps->setCurrentIndex(1);
    // The tiles are destroyed at once, not later from the event loop, so this must not run inside
    // a tile's own click handler.
    qDeleteAll(_tuiles);
    _tuiles.clear();
    // Forgetting the column count makes placerTuiles lay out the new tiles even when the number of
    // columns is the same as before.
    _colonnes = 0;
    for (const QVariant& v : std::as_const(_affiches)) {
        auto* t = new TuileSiege(v.toMap(), _grilleWidget);
        t->setObjectName(QStringLiteral("siege_") + texte(v.toMap().value(QStringLiteral("id"))));
        const QVariantMap siege = v.toMap();
        connect(t, &QAbstractButton::clicked, this, [this, siege] { _showPassengerForm(siege); });
        _tuiles << t;
    }
    placerTuiles();
    _corps->setCurrentIndex(2);
}

// Sizes the tiles for the current width and moves them in the grid only if the number of columns
// changed. The 24 and the 10 used here match the side margins and the spacing set in the
// constructor, and must follow them.
void CoursesPage::placerTuiles()
{
    // Tiles at most 170 wide, 10 apart, width to height 0.9.
    const int dispo = qMax(200, width() - 24);
    // Divides the width by 180, rounding up. A page 800 wide leaves 776, so n is 955 / 180 = 5;
    // each tile is then (776 - 40) / 5 = 147 wide and 163 high.
    const int n = qMax(1, (dispo + 10 + 169) / 180);
    const int largeur = (dispo - 10 * (n - 1)) / n;
    for (auto* t : std::as_const(_tuiles)) t->setFixedSize(largeur, int(largeur / 0.9));
    // The sizes are already updated; with the same number of columns each tile keeps its cell.
    if (n == _colonnes) return;
    _colonnes = n;
    for (auto* t : std::as_const(_tuiles)) _grille->removeWidget(t);
    for (int i = 0; i < _tuiles.size(); ++i) _grille->addWidget(_tuiles.at(i), i / n, i % n, Qt::AlignTop | Qt::AlignLeft);
    // The row and column just past the last tile take the spare room, which packs the tiles at the
    // top left. Seven tiles in 5 columns fill rows 0 and 1, and row 2 stretches.
    _grille->setRowStretch(int((_tuiles.size() + n - 1) / n), 1);
    _grille->setColumnStretch(n, 1);
}

// Opens the sale sheet for one seat and returns it, or null if the page has gone meanwhile. The
// trip is read from the preferences at each opening, so the proposed fare and currency are the
// current ones.
QCoro::Task<FeuilleVentePassager*> CoursesPage::_showPassengerForm(QVariantMap siege)
{
    QPointer<CoursesPage> moi(this);
    const CourseEnCours course = CourseEnCours::lire(prefs());
    QVariantList services;
    try {
        services = co_await servicesSupplementaires(_contexte);
    } catch (const std::exception& e) {
        // The extra services are optional: if they cannot be read, the failure is logged and the
        // sheet opens without them.
        journal(QStringLiteral("services supplémentaires : ") + QString::fromUtf8(e.what()));
    }
    if (!moi) co_return nullptr;
    auto* feuille = new FeuilleVentePassager(this, siege, course, services);
    QPointer<FeuilleVentePassager> garde(feuille);
    connect(feuille->ajouter(), &QPushButton::clicked, feuille, [moi, garde] {
        if (moi && garde) moi->vendre(garde);
    });
    feuille->ouvrir();
    co_return feuille;
}

// Sells the seat with what the sheet holds. The caller has tested the sheet, so it is used
// directly up to the first suspension; after that the user may have closed it, and it is tested
// before each use.
QCoro::Task<> CoursesPage::vendre(QPointer<FeuilleVentePassager> feuille)
{
    QPointer<CoursesPage> moi(this);
    const nombres::Saisie lu = feuille->montantSaisi();
    // Refused before the button is disabled, so the sheet stays open with its entries and the
    // amount can be corrected.
    if (!lu) {
        BarreMessage::afficher(this, nombres::refusAvecRaison(QStringLiteral("Montant invalide"), lu), BarreMessage::orange(), 4000);
        co_return;
    }
    Vente v;
    v.montant = lu.valeur;
    // All fields are copied out before the sale is awaited, because the sheet may no longer exist
    // afterwards.
    v.nom = feuille->champ(QStringLiteral("Nom complet"))->text();
    v.telephone = feuille->champ(QStringLiteral("Téléphone"))->text();
    v.adresse = feuille->champ(QStringLiteral("Adresse"))->text();
    v.services = feuille->servicesChoisis();
    v.siege = feuille->siege();
    // One sale at a time: a second press waits for the first to end.
    feuille->ajouter()->setEnabled(false);
    Ticket t;
    try {
        // The transport:: prefix is needed: inside the class the plain name finds this member
        // function first.
        t = co_await transport::vendre(_contexte, v);
    } catch (const SqliteErreur& e) {
        // Enabled again only on failure, so that the user can retry; after a success the sheet is
        // closed.
        if (feuille) feuille->ajouter()->setEnabled(true);
        if (moi) BarreMessage::afficher(moi, messageEchecBase(e, QStringLiteral("La vente n'a pas été enregistrée.")), BarreMessage::rouge());
        co_return;
    } catch (const std::exception& e) {
        if (feuille) feuille->ajouter()->setEnabled(true);
        if (moi) BarreMessage::afficher(moi, QStringLiteral("Erreur: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
        co_return;
    }
    if (feuille) feuille->fermer();
    if (!moi) co_return;
    // The sale stands even when some services were not recorded; each of them gets its own
    // message.
    for (const QString& refuse : std::as_const(t.servicesRefuses))
        BarreMessage::afficher(this, QStringLiteral("Service non enregistré : ") + refuse, BarreMessage::orange(), 4000);
    // Not awaited, so the ticket screen opens without waiting for the seats to be read again.
    _loadEngins();
    if (auto* nav = navigateurDe(this)) nav->push(creerEcran(QStringLiteral("ImpressionTransactionTransport"), {{QStringLiteral("ticket"), t.donnees}}));
}

// Asks for the return mileage, then leaves the closing to cloturerAvec. The field is optional:
// left blank, an empty text is passed on.
QCoro::Task<> CoursesPage::_cloturerCourse()
{
    QDialog d(this);
    d.setObjectName(QStringLiteral("dialogueCloture"));
    d.setWindowTitle(QStringLiteral("Clôturer la course"));
    auto* l = new QVBoxLayout(&d);
    auto* titre = new QLabel(QStringLiteral("Clôturer la course"), &d);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    l->addWidget(titre);
    auto* form = new QFormLayout;
    auto* km = new QLineEdit(&d);
    km->setObjectName(QStringLiteral("kilometrageRetour"));
    km->setAccessibleName(QStringLiteral("Kilométrage retour (facultatif)"));
    km->setPlaceholderText(QStringLiteral("Entrez le kilométrage retour"));
    km->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    form->addRow(QStringLiteral("Kilométrage retour (facultatif)"), km);
    l->addLayout(form);
    auto* boutons = new QDialogButtonBox(&d);
    auto* annuler = boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    annuler->setObjectName(QStringLiteral("Annuler"));
    auto* valider = boutons->addButton(QStringLiteral("Clôturer"), QDialogButtonBox::AcceptRole);
    valider->setObjectName(QStringLiteral("Clôturer"));
    connect(boutons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    l->addWidget(boutons);
    // exec waits here in its own event loop, which is why the dialog can be a local object;
    // cancelling ends the coroutine with the trip still open.
    if (d.exec() != QDialog::Accepted) co_return;
    const QString valeur = km->text().trimmed();
    co_await cloturerAvec(valeur);
}

// Closes the trip with a mileage already entered and tells whether it succeeded, even if the page
// has gone meanwhile. The button is disabled first so that a second press cannot start another
// closing.
QCoro::Task<bool> CoursesPage::cloturerAvec(QString kilometre)
{
    QPointer<CoursesPage> moi(this);
    _cloturer->setEnabled(false);
    try {
        co_await cloturer(_contexte, kilometre);
    } catch (const SqliteErreur& e) {
        if (moi) {
            // The trip is still to be closed after a failure, so the button must work again.
            _cloturer->setEnabled(true);
            BarreMessage::afficher(moi, messageEchecBase(e, QStringLiteral("La course n'a pas été clôturée.")), BarreMessage::rouge());
        }
        co_return false;
    } catch (const std::exception& e) {
        const QString m = QString::fromUtf8(e.what());
        journal(QStringLiteral("Erreur lors de la clôture de la course: ") + m);
        if (moi) {
            _cloturer->setEnabled(true);
            BarreMessage::afficher(moi, QStringLiteral("Erreur: ") + m, BarreMessage::rouge());
        }
        co_return false;
    }
    // The button stays disabled here, since the home screen takes the place of this page.
    if (moi) retourAccueil();
    co_return true;
}
}
