/*
 * Draws the grid from the rows its base class hands over, and turns taps on tiles into changes of
 * the stored rows. The constructor builds the fixed widgets once and ends with _init; rows arrive
 * through _recevoir, and afficher rebuilds the tiles from _places, the one list that the counts
 * and the grid share. A tap opens _tileActions, which leads to _changerStatut, _openForm or
 * _confirmDelete. The count labels are found again by object name, so the names given in the
 * constructor must match those looked up in afficher. Tiles and sheets keep copies of their row,
 * not positions in _places.
 */
#include "parking/parking_places.h"
#include "components/vider_disposition.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "services/echec_base.h"
#include "services/sqlite_db.h"
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zolt {

namespace {
// Stored values, not labels. Their order sets the order of the counts, of the actions on a tile
// and of the choices in the form; a value added here also needs a label and a colour below.
const QStringList ppStatuts{QStringLiteral("libre"), QStringLiteral("occupe"), QStringLiteral("reserve"), QStringLiteral("hs")};
const QStringList ppVehicules{QStringLiteral("Moto"), QStringLiteral("Voiture"), QStringLiteral("Camion"), QStringLiteral("Bus"), QStringLiteral("Autre")};

// A row whose status is missing or null counts as free. An empty text is neither, so it goes
// through as it is.
QString ppStatutDe(const QVariantMap& p)
{
    return p.contains(QStringLiteral("statut")) && !p.value(QStringLiteral("statut")).isNull() ? texteParking(p.value(QStringLiteral("statut")))
                                                                                              : QStringLiteral("libre");
}
}

QString ParkingPlacesScreen::_statutLabel(const QString& statut)
{
    if (statut == QLatin1String("libre")) return QStringLiteral("Libre");
    if (statut == QLatin1String("occupe")) return QStringLiteral("Occupé");
    if (statut == QLatin1String("reserve")) return QStringLiteral("Réservé");
    if (statut == QLatin1String("hs")) return QStringLiteral("Hors service");
    // An unknown status is shown as stored instead of being hidden behind a wrong label.
    return statut;
}

QColor ParkingPlacesScreen::_statutColor(const QString& statut)
{
    if (statut == QLatin1String("occupe")) return QColor(0xF5, 0x9E, 0x0B);
    if (statut == QLatin1String("reserve")) return QColor(0x25, 0x63, 0xEB);
    if (statut == QLatin1String("hs")) return QColor(0x6B, 0x72, 0x80);
    // Free and unknown statuses share this green, so the label is what tells them apart.
    return QColor(0x16, 0xA3, 0x4A);
}

// Integer division, then the bounds: 700 gives 4 columns, 200 gives 1 and is raised to 2, 1500
// gives 10 and is cut to 8. The result is never zero, which afficher relies on when it divides by
// it.
int ParkingPlacesScreen::colonnesPour(int largeur) { return qBound(2, largeur / 150, 8); }

ParkingPlacesScreen::ParkingPlacesScreen(QWidget* parent) : EcranParking(QStringLiteral("ParkingPlacesScreen"), QStringLiteral("Emplacements"), parent)
{
    auto* rafraichir = boutonLigneParking(this, QStringLiteral("Rafraîchir"), QStringLiteral("refresh"), Qt::white);
    ajouterAction(rafraichir);
    connect(rafraichir, &QToolButton::clicked, this, [this] { _load(); });
    _pile = new QStackedWidget(this);
    auto* attente = new QLabel(QStringLiteral("Chargement…"), _pile);
    attente->setAlignment(Qt::AlignCenter);
    // First page of the stack, index 0: it shows until afficher switches to index 1, so the two
    // pages must be added in this order.
    _pile->addWidget(attente);
    auto* page = new QWidget(_pile);
    auto* lp = new QVBoxLayout(page);
    lp->setContentsMargins(0, 0, 0, 0);
    auto* defilBarre = new QScrollArea(page);
    defilBarre->setFrameShape(QFrame::NoFrame);
    defilBarre->setWidgetResizable(true);
    // The strip has a fixed height and no vertical bar; when the counts are wider than the screen
    // they scroll sideways.
    defilBarre->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defilBarre->setFixedHeight(48);
    _barre = new QWidget(defilBarre);
    _barre->setObjectName(QStringLiteral("comptesStatuts"));
    auto* lb = new QHBoxLayout(_barre);
    lb->setContentsMargins(0, 0, 0, 0);
    for (const QString& s : ppStatuts) {
        auto* puce = new QLabel(_barre);
        // afficher finds the label again by this name, "compte_" followed by the stored status.
        puce->setObjectName(QStringLiteral("compte_") + s);
        const QColor c = _statutColor(s);
        // The background is the text colour at alpha 40 of 255. HexArgb puts the alpha first, so
        // the amber of "occupe" becomes #28f59e0b.
        puce->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:12px;padding:4px 10px;font-weight:bold;")
                                .arg(c.name(), QColor(c.red(), c.green(), c.blue(), 40).name(QColor::HexArgb)));
        lb->addWidget(puce);
    }
    lb->addStretch();
    defilBarre->setWidget(_barre);
    lp->addWidget(defilBarre);
    auto* vide = new QLabel(QStringLiteral("Aucun emplacement enregistré"), page);
    vide->setObjectName(QStringLiteral("aucunEmplacement"));
    vide->setAlignment(Qt::AlignCenter);
    lp->addWidget(vide, 1);
    auto* defil = new QScrollArea(page);
    defil->setObjectName(QStringLiteral("defilGrille"));
    defil->setFrameShape(QFrame::NoFrame);
    defil->setWidgetResizable(true);
    _grille = new QWidget(defil);
    _grille->setObjectName(QStringLiteral("grillePlaces"));
    _lGrille = new QGridLayout(_grille);
    _lGrille->setSpacing(10);
    _lGrille->setContentsMargins(0, 0, 0, 80);
    defil->setWidget(_grille);
    lp->addWidget(defil, 1);
    _pile->addWidget(page);
    corps()->addWidget(_pile, 1);
    connect(ajouterFlottant(QStringLiteral("Emplacement"), QStringLiteral("add"), QStringLiteral("ajouterEmplacement")), &QPushButton::clicked, this,
            [this] { _openForm(); });
    // Comes last because the drawing that follows a load uses the labels, the grid and the stack
    // built above.
    _init();
}

// Goes through ppStatutDe, so rows without a status are counted under "libre", just as their tiles
// are coloured. Each call walks the whole list.
int ParkingPlacesScreen::_count(const QString& statut) const
{
    int n = 0;
    for (const auto& p : _places)
        if (ppStatutDe(p) == statut) ++n;
    return n;
}

// _aLire asks for one kind of row, so the places are the first list. value(0) gives an empty list
// when nothing was read, where at(0) would need an element.
void ParkingPlacesScreen::_recevoir(const QList<QList<QVariantMap>>& lues) { _places = lues.value(0); }

void ParkingPlacesScreen::afficher()
{
    for (const QString& s : ppStatuts)
        _barre->findChild<QLabel*>(QStringLiteral("compte_") + s)->setText(_statutLabel(s) + QStringLiteral(" : ") + QString::number(_count(s)));
    // The empty notice and the grid exclude each other; both have stretch 1 in the page, so
    // whichever is visible takes the free height.
    findChild<QLabel*>(QStringLiteral("aucunEmplacement"))->setVisible(_places.isEmpty());
    findChild<QWidget*>(QStringLiteral("defilGrille"))->setVisible(!_places.isEmpty());
    // Old tiles leave before new ones are placed, otherwise both would share the same cells.
    viderDisposition(_lGrille);
    // 32 pixels are taken off for the sides. resizeEvent repeats this same expression, and the two
    // must stay alike or a resize would compare different counts.
    _colonnes = colonnesPour(qMax(1, width() - 32));
    for (int i = 0; i < _places.size(); ++i) {
        // A copy, since the click handler keeps it: a later load may replace _places while the
        // tile's action still needs its row.
        const QVariantMap p = _places.at(i);
        const QString statut = ppStatutDe(p);
        const QColor c = _statutColor(statut);
        const QString code = texteParking(p.value(QStringLiteral("code_place")));
        auto* tuile = new QPushButton(_grille);
        tuile->setObjectName(QStringLiteral("place_") + code);
        tuile->setAccessibleName(QStringLiteral("Emplacement ") + code);
        tuile->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:2px solid %2;border-radius:10px;}")
                                 .arg(QColor(c.red(), c.green(), c.blue(), 30).name(QColor::HexArgb), c.name()));
        auto* lt = new QVBoxLayout(tuile);
        // A place without a code still gets a visible mark on its tile.
        auto* lc = new QLabel(code.isEmpty() ? QStringLiteral("—") : code, tuile);
        lc->setObjectName(QStringLiteral("codeTuile"));
        lc->setAlignment(Qt::AlignCenter);
        lc->setStyleSheet(QStringLiteral("font-size:20px;font-weight:bold;color:%1;background:transparent;border:none;").arg(c.name()));
        auto* lv = new QLabel(texteParking(p.value(QStringLiteral("type_vehicule"))), tuile);
        lv->setAlignment(Qt::AlignCenter);
        lv->setStyleSheet(QStringLiteral("font-size:11px;background:transparent;border:none;"));
        auto* ls = new QLabel(_statutLabel(statut), tuile);
        ls->setObjectName(QStringLiteral("statutTuile"));
        ls->setAlignment(Qt::AlignCenter);
        ls->setStyleSheet(QStringLiteral("color:%1;background:transparent;border:none;").arg(c.name()));
        lt->addWidget(lc);
        lt->addWidget(lv);
        lt->addWidget(ls);
        tuile->setMinimumHeight(96);
        connect(tuile, &QPushButton::clicked, this, [this, p] { _tileActions(p); });
        // Fills row by row: with 4 columns, place 6 goes to row 1, column 2.
        _lGrille->addWidget(tuile, i / _colonnes, i % _colonnes);
    }
    // A grid layout remembers column stretches after its items are gone. All 8 possible columns
    // are set again, so going from 6 columns to 4 takes the stretch off columns 4 and 5.
    for (int c = 0; c < 8; ++c) _lGrille->setColumnStretch(c, c < _colonnes ? 1 : 0);
    // Rounds up to the index of the first row under the tiles: 7 places in 3 columns give (7 + 2)
    // / 3 = 3, while the tiles use rows 0 to 2.
    _lGrille->setRowStretch(int(_places.size() + _colonnes - 1) / _colonnes, 1);
    _pile->setCurrentIndex(1);
}

void ParkingPlacesScreen::resizeEvent(QResizeEvent* e)
{
    EcranParking::resizeEvent(e);
    // Tiles are rebuilt when the column count changes, not on each pixel: going from 781 to 782
    // wide moves 749 / 150 = 4 to 750 / 150 = 5. During a load nothing is redrawn here. afficher
    // stores the new count, so the test is false again afterwards.
    if (!_chargement && colonnesPour(qMax(1, width() - 32)) != _colonnes) afficher();
}

// Builds and opens the sheet of actions for one place, and returns it to the caller already open.
FeuilleBas* ParkingPlacesScreen::_tileActions(const QVariantMap& place)
{
    auto* f = new FeuilleBas(this, 0.6, QStringLiteral("ActionsEmplacement"));
    QVBoxLayout* c = formulaire(f, QStringLiteral("Emplacement ") + texteParking(place.value(QStringLiteral("code_place"))));
    QWidget* p = f->panneau();
    const QString actuel = ppStatutDe(place);
    for (const QString& s : ppStatuts) {
        const QString texte = QStringLiteral("Marquer « ") + _statutLabel(s) + QStringLiteral(" »");
        auto* b = new QPushButton(texte, p);
        b->setObjectName(texte);
        b->setAccessibleName(texte);
        b->setIcon(icone(s == actuel ? QStringLiteral("check_circle") : QStringLiteral("circle"), _statutColor(s)));
        // Mirrors the tick of the icon as a property that can be read from outside the drawing.
        // The ticked status stays clickable and is written again if chosen.
        b->setProperty("coche", s == actuel);
        b->setStyleSheet(QStringLiteral("QPushButton{text-align:left;padding:10px;border:none;}"));
        // The sheet is the context object, so the connection ends with it. The row and the status
        // are captured by value, and the sheet is closed before the change starts.
        connect(b, &QPushButton::clicked, f, [this, f, place, s] {
            f->fermer();
            _changerStatut(place, s);
        });
        c->addWidget(b);
    }
    auto* modifier = new QPushButton(QStringLiteral("Modifier"), p);
    modifier->setObjectName(QStringLiteral("Modifier"));
    poserIcone(modifier, QStringLiteral("edit"));
    modifier->setStyleSheet(QStringLiteral("QPushButton{text-align:left;padding:10px;border:none;}"));
    connect(modifier, &QPushButton::clicked, f, [this, f, place] {
        f->fermer();
        _openForm(place);
    });
    auto* supprimer = new QPushButton(QStringLiteral("Supprimer"), p);
    supprimer->setObjectName(QStringLiteral("Supprimer"));
    poserIcone(supprimer, QStringLiteral("delete"), QColor(0xC6, 0x28, 0x28));
    supprimer->setStyleSheet(QStringLiteral("QPushButton{text-align:left;padding:10px;border:none;color:#C62828;}"));
    connect(supprimer, &QPushButton::clicked, f, [this, f, place] {
        f->fermer();
        _confirmDelete(place);
    });
    auto* trait = new QFrame(p);
    trait->setFrameShape(QFrame::HLine);
    c->addWidget(trait);
    c->addWidget(modifier);
    c->addWidget(supprimer);
    c->addStretch();
    f->ouvrir();
    return f;
}

// The parameters are taken by value because a coroutine keeps them across its suspensions; a
// reference could point to a row that is gone by the time the service answers.
QCoro::Task<> ParkingPlacesScreen::_changerStatut(QVariantMap place, QString statut)
{
    // The screen may be destroyed during a wait. This pointer then turns null, and it is tested
    // after each wait before any member is touched.
    QPointer<ParkingPlacesScreen> moi(this);
    // A local copy of the service, so that the awaited call does not run on a member of a screen
    // that may disappear.
    ParkingService s = _service;
    // Counts the work in progress. Both handlers take it back before they show their message, and
    // on success it stays raised until the reload is over.
    ++_travaux;
    try {
        const QString id = texteParking(place.value(QStringLiteral("id")));
        // The row's abonne_id goes back to the service together with the new status.
        const QString abonne = texteParking(place.value(QStringLiteral("abonne_id")));
        co_await s.setPlaceStatut(id, statut, abonne);
    } catch (const SqliteErreur& e) {
        if (!moi) co_return;
        --_travaux;
        // Database failures get a sentence made for the user, while the general handler below
        // shows the text of the exception itself.
        _dire(messageEchecBase(e, QStringLiteral("Le statut de l'emplacement n'a pas été changé.")), true);
        co_return;
    } catch (const std::exception& e) {
        if (!moi) co_return;
        --_travaux;
        _dire(QStringLiteral("Erreur : ") + QString::fromUtf8(e.what()), true);
        co_return;
    }
    if (!moi) co_return;
    co_await _load();
    if (moi) --_travaux;
}

// One form for both cases: an empty map, the default argument, means a new place, anything else an
// edit of that row.
FeuilleBas* ParkingPlacesScreen::_openForm(const QVariantMap& place)
{
    const bool edition = !place.isEmpty();
    auto* f = new FeuilleBas(this, 0.85, QStringLiteral("FeuilleEmplacement"));
    QVBoxLayout* c = formulaire(f, edition ? QStringLiteral("Modifier l'emplacement") : QStringLiteral("Nouvel emplacement"));
    QWidget* p = f->panneau();
    auto* code = champParking(p, c, QStringLiteral("Code (ex: A-01) *"));
    auto* ligne = new QHBoxLayout;
    auto* colZone = new QVBoxLayout;
    auto* colNiveau = new QVBoxLayout;
    auto* zone = champParking(p, colZone, QStringLiteral("Zone"));
    auto* niveau = champParking(p, colNiveau, QStringLiteral("Niveau"));
    ligne->addLayout(colZone);
    ligne->addLayout(colNiveau);
    c->addLayout(ligne);
    auto* vehicule = choixParking(p, c, QStringLiteral("Type de véhicule"), ppVehicules);
    QStringList libelles;
    for (const QString& s : ppStatuts) libelles << _statutLabel(s);
    // The list shows the labels and hands back the stored values; both lists follow ppStatuts, so
    // position n means the same status in each.
    auto* statut = choixParking(p, c, QStringLiteral("Statut"), libelles, ppStatuts);
    auto* enregistrer = boutonEnregistrer(p, c);
    code->setText(texteParking(place.value(QStringLiteral("code_place"))));
    zone->setText(texteParking(place.value(QStringLiteral("zone"))));
    niveau->setText(texteParking(place.value(QStringLiteral("niveau"))));
    const QString v = texteParking(place.value(QStringLiteral("type_vehicule")));
    // A new place has no type and starts on "Voiture"; a type outside the list is shown the same
    // way.
    choisirValeur(vehicule, ppVehicules.contains(v) ? v : QStringLiteral("Voiture"));
    const QString st = texteParking(place.value(QStringLiteral("statut")));
    choisirValeur(statut, ppStatuts.contains(st) ? st : QStringLiteral("libre"));

    QPointer<FeuilleBas> feuille(f);
    // The default capture copies, and for the reference parameter that means the map itself, so
    // the handler can read the row long after _openForm has returned.
    connect(enregistrer, &QPushButton::clicked, f, [=, this] {
        // The code is tested after trimming: spaces alone are refused, and the sheet stays open
        // with what was typed.
        if (code->text().trimmed().isEmpty()) return _dire(QStringLiteral("Le code est obligatoire"), true);
        QVariantMap valeurs;
        valeurs.insert(QStringLiteral("code_place"), code->text().trimmed());
        valeurs.insert(QStringLiteral("zone"), zone->text().trimmed());
        valeurs.insert(QStringLiteral("niveau"), niveau->text().trimmed());
        valeurs.insert(QStringLiteral("type_vehicule"), valeurChoisie(vehicule));
        valeurs.insert(QStringLiteral("statut"), valeurChoisie(statut));
        // Not a field of the form: it is carried over from the row so that the saved values still
        // contain it.
        valeurs.insert(QStringLiteral("abonne_id"), texteParking(place.value(QStringLiteral("abonne_id"))));
        QString id;
        // Runs once the form's values are in the map, and gives the id of the row being edited.
        // For a new place the id stays empty.
        if (edition) id = garderBrancheEtCle(valeurs, place);
        attente(enregistrer, QStringLiteral("Veuillez patienter..."));
        _enregistrerFeuille(feuille, GenreLigne::Place, valeurs, id);
    });
    f->ouvrir();
    code->setFocus();
    return f;
}

// Not a coroutine itself: it builds the question and the error texts, then hands back the task of
// _supprimerLigne, shared with the other kinds of row.
QCoro::Task<> ParkingPlacesScreen::_confirmDelete(QVariantMap place)
{
    return _supprimerLigne(GenreLigne::Place,
                           QStringLiteral("Supprimer l'emplacement « ") + texteParking(place.value(QStringLiteral("code_place"))) + QStringLiteral(" » ?"),
                           texteParking(place.value(QStringLiteral("id"))), QStringLiteral("Erreur : "), QStringLiteral("L'emplacement n'a pas été supprimé."));
}
}
