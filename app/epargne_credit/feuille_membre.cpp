/*
 * Builds the bottom sheet in which a member is added or edited, and asks for the photo's source
 * and file. The constructor files each line edit in _champs under its column name, then fills the
 * form from the member's map; the date, branch and document pickers write back through setDate(),
 * choisirSuccursale() and choisirPiece(). An empty member map means adding, which changes the
 * titles, the town proposals and the document field. The result is read through valeurs(),
 * idSucChoisi() and photoChoisie(). Code that waits for a dialog holds a QPointer to the sheet,
 * which may be gone by then.
 */
#include "epargne_credit/feuille_membre.h"
#include "components/icone.h"
#include "epargne_credit/photos_membres.h"
#include "plateforme/canaux.h"
#include "plateforme/horloge.h"
#include "services/texte_valeur.h"
#include "synchronisation/choix_date.h"
#include <QCborMap>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace zolt {

// A stored value is matched against these texts letter for letter, and the chosen text itself is
// what valeurs() returns: "Mr" without its full stop finds no entry.
const QStringList FeuilleMembre::civilites{QStringLiteral("Mr."), QStringLiteral("Mme"), QStringLiteral("Mlle")};
const QStringList FeuilleMembre::typesMembre{QStringLiteral("Auxiliaire"), QStringLiteral("Effectif"), QStringLiteral("Autre")};
const QStringList FeuilleMembre::piecesIdentite{QStringLiteral("Passeport"), QStringLiteral("Carte Electeur"), QStringLiteral("Permis de conduire"),
                                                QStringLiteral("Carte Identité Nationale")};

namespace {
// A list picker over the sheet: a tap gives the row's index, closing gives nothing.
void choisirDansListe(QWidget* ecran, const QString& titre, const QString& nom, const QStringList& lignes, std::function<void(int)> choisi)
{
    auto* f = new FeuilleBas(ecran, 0.5, nom);
    QListWidget* l = f->listeTitree(titre, nom + QStringLiteral("Liste"));
    l->addItems(lignes);
    // The callback runs before the list is closed and could itself end the picker, so the guard
    // tells whether there is still something to close.
    QPointer<FeuilleBas> garde(f);
    QObject::connect(l, &QListWidget::itemClicked, f, [garde, l, choisi](QListWidgetItem* item) {
        choisi(l->row(item));
        if (garde) garde->fermer();
    });
    f->ouvrir();
}

// When peindrePhoto() gives false, a camera icon of half the size is drawn a quarter of the way
// in, which centres it: for 72, a 36-pixel icon at (18, 18).
QPixmap avatarRond(const QString& fichier, int taille)
{
    return photos_membres::disque(taille, [&](QPainter& p, const QPainterPath& rond) {
        if (!photos_membres::peindrePhoto(p, rond, taille, fichier, QColor(0xE0, 0xE0, 0xE0)))
            p.drawPixmap(taille / 4, taille / 4, pixmapIcone(QStringLiteral("photo_camera"), taille / 2, QColor(0x75, 0x75, 0x75)));
    });
}
}

// _membre is set before the body runs because estAjout() reads it at many steps below. The widgets
// come first, then their values, then the branch and the photo, since these last two write into
// widgets that must already exist.
FeuilleMembre::FeuilleMembre(QWidget* ecran, const QVariantMap& membre, const Lignes& succursales, const QString& idSucDefaut,
                             std::function<QStringList(const QString&, const QString&)> suggestions)
    : FeuilleBas(ecran, 0.9, QStringLiteral("FeuilleMembre")), _membre(membre), _succursales(succursales)
{
    auto* v = new QVBoxLayout(panneau());
    auto* tete = new QHBoxLayout;
    auto* titre = new QLabel(estAjout() ? QStringLiteral("Ajouter un Membre")
                                        : QStringLiteral("Modifier: ") + texteOuVide(membre.value(QStringLiteral("nom"))) + QLatin1Char(' ') +
                                              texteOuVide(membre.value(QStringLiteral("postnom"))),
                             panneau());
    titre->setObjectName(QStringLiteral("titreFeuilleMembre"));
    titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    tete->addWidget(titre, 1);
    auto* fermerBtn = new QToolButton(panneau());
    fermerBtn->setObjectName(QStringLiteral("fermerFeuilleMembre"));
    fermerBtn->setAccessibleName(QStringLiteral("Fermer"));
    poserIcone(fermerBtn, QStringLiteral("close"));
    connect(fermerBtn, &QToolButton::clicked, this, &FeuilleBas::fermer);
    tete->addWidget(fermerBtn);
    v->addLayout(tete);

    auto* defil = new QScrollArea(panneau());
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    defil->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* contenu = new QWidget(defil);
    auto* g = new QGridLayout(contenu);
    g->setColumnStretch(0, 1);
    g->setColumnStretch(1, 1);

    // Photo row.
    auto* photo = new QHBoxLayout;
    _avatar = new QToolButton(contenu);
    _avatar->setObjectName(QStringLiteral("photoMembreFormulaire"));
    _avatar->setAccessibleName(QStringLiteral("Photo du membre"));
    _avatar->setIconSize(QSize(72, 72));
    _avatar->setAutoRaise(true);
    connect(_avatar, &QToolButton::clicked, this, [this] { choisirPhoto(); });
    photo->addWidget(_avatar);
    auto* textesPhoto = new QVBoxLayout;
    auto* tp = new QLabel(QStringLiteral("Photo du membre"), contenu);
    tp->setStyleSheet(QStringLiteral("font-weight:bold;"));
    textesPhoto->addWidget(tp);
    _legende = new QLabel(contenu);
    _legende->setObjectName(QStringLiteral("legendePhoto"));
    textesPhoto->addWidget(_legende);
    photo->addLayout(textesPhoto, 1);
    g->addLayout(photo, 0, 0, 1, 2);

    // Makes a labelled combo in row 1 of the grid. Unlike ajouterChamp() it does not enter the
    // widget in _champs, so the filling loop skips it and valeurs() reads both combos separately.
    const auto liste = [&](int colonne, const QString& libelle, const QString& nom, const QStringList& valeurs, const QString& courant) {
        auto* boite = new QVBoxLayout;
        auto* l = new QLabel(libelle, contenu);
        boite->addWidget(l);
        auto* c = new QComboBox(contenu);
        c->setObjectName(nom);
        c->setAccessibleName(libelle);
        c->addItems(valeurs);
        // A stored value outside the list shows an empty choice and is written back unchanged.
        c->setCurrentIndex(valeurs.indexOf(courant));
        // Shown while the index is -1, which indexOf() gives for a value missing from the list.
        c->setPlaceholderText(libelle);
        l->setBuddy(c);
        boite->addWidget(c);
        g->addLayout(boite, 1, colonne);
        return c;
    };
    _civilite = liste(0, QStringLiteral("Civilité"), QStringLiteral("civilite"), civilites, texteOuVide(membre.value(QStringLiteral("civilite"))));
    _type = liste(1, QStringLiteral("Type Membre"), QStringLiteral("type_membre"), typesMembre, texteOuVide(membre.value(QStringLiteral("type_membre"))));

    ajouterChamp(g, 2, 0, QStringLiteral("Nom"), QStringLiteral("nom"));
    ajouterChamp(g, 2, 1, QStringLiteral("Postnom"), QStringLiteral("postnom"));
    ajouterChamp(g, 3, 0, QStringLiteral("Prénom"), QStringLiteral("prenom"));
    for (auto [ligne, col, libelle, nom] : {std::tuple{4, 0, "Date Naissance", "date_naissance"}, std::tuple{4, 1, "Date Entrée", "date_entree"}}) {
        QLineEdit* e = ajouterChamp(g, ligne, col, QString::fromUtf8(libelle), QString::fromLatin1(nom));
        // Typing is blocked, so the user picks a date through the calendar action and setDate()
        // checks its range.
        e->setReadOnly(true);
        const QString colonne = QString::fromLatin1(nom);
        QAction* cal = actionChamp(e, icone(QStringLiteral("calendar_today")), BordChamp::Fin, QStringLiteral("Choisir une date"));
        cal->setObjectName(QStringLiteral("calendrier_") + colonne);
        connect(cal, &QAction::triggered, this, [this, colonne] { ouvrirDate(colonne); });
    }
    ajouterChamp(g, 5, 0, QStringLiteral("Téléphone"), QStringLiteral("telephone"))->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    ajouterChamp(g, 6, 0, QStringLiteral("Adresse"), QStringLiteral("adresse"));
    for (auto [col, libelle, nom, aide] : {std::tuple{0, "Commune", "commune", "Saisissez la commune"}, std::tuple{1, "Ville", "ville", "Saisissez la ville"}}) {
        QLineEdit* e = ajouterChamp(g, 7, col, QString::fromUtf8(libelle), QString::fromLatin1(nom));
        if (!estAjout()) continue;
        e->setPlaceholderText(QString::fromUtf8(aide));
        auto* modele = new QStringListModel(e);
        auto* completion = new QCompleter(modele, e);
        completion->setCaseSensitivity(Qt::CaseInsensitive);
        e->setCompleter(completion);
        const QString colonne = QString::fromLatin1(nom);
        // textEdited fires for the user's typing but not for setText(), so filling the form asks
        // for no proposals. The model belongs to the line edit and lives as long as it does.
        connect(e, &QLineEdit::textEdited, this, [modele, suggestions, colonne](const QString& t) { modele->setStringList(suggestions(colonne, t)); });
    }
    QLineEdit* piece = ajouterChamp(g, 8, 0, QStringLiteral("Type Pièce"), QStringLiteral("piece_identite"));
    if (estAjout()) {
        // When adding, the user takes the document type from piecesIdentite. When editing, the
        // field stays open to typing and has no list.
        piece->setReadOnly(true);
        QAction* liste = actionChamp(piece, icone(QStringLiteral("arrow_drop_down")), BordChamp::Fin, QStringLiteral("Choisir dans la liste"));
        liste->setObjectName(QStringLiteral("choisirPiece"));
        connect(liste, &QAction::triggered, this, [this] {
            choisirDansListe(this, QStringLiteral("Sélectionnez une pièce"), QStringLiteral("FeuillePiece"), piecesIdentite,
                             [this](int i) { choisirPiece(piecesIdentite.value(i)); });
        });
    }
    ajouterChamp(g, 8, 1, QStringLiteral("Numéro Pièce"), QStringLiteral("numero_piece"));
    QLineEdit* suc = ajouterChamp(g, 9, 0, QStringLiteral("Succursale"), QStringLiteral("succursale"));
    suc->setReadOnly(true);
    QAction* listeSuc = actionChamp(suc, icone(QStringLiteral("arrow_drop_down")), BordChamp::Fin, QStringLiteral("Choisir dans la liste"));
    listeSuc->setObjectName(QStringLiteral("choisirSuccursale"));
    connect(listeSuc, &QAction::triggered, this, [this] {
        // The names keep the order of _succursales, so the tapped row leads back to the right id
        // even when two branches bear the same name.
        QStringList noms;
        for (const auto& s : _succursales) noms << texteOuVide(s.value(QStringLiteral("nom_succursal")));
        choisirDansListe(this, QStringLiteral("Sélectionnez une succursale"), QStringLiteral("FeuilleSuccursale"), noms,
                         [this](int i) { choisirSuccursale(texteOuVide(_succursales.value(i).value(QStringLiteral("id_suc")))); });
    });

    auto* boutons = new QHBoxLayout;
    _annuler = new QPushButton(QStringLiteral("Annuler"), contenu);
    _annuler->setObjectName(QStringLiteral("annulerMembre"));
    connect(_annuler, &QPushButton::clicked, this, &FeuilleBas::fermer);
    boutons->addWidget(_annuler);
    // Its click is not connected here: the owner of the sheet reaches the button through
    // enregistrer() and attaches the saving.
    _enregistrer = new QPushButton(estAjout() ? QStringLiteral("Enregistrer") : QStringLiteral("Modifier"), contenu);
    _enregistrer->setObjectName(QStringLiteral("enregistrerMembre"));
    _enregistrer->setStyleSheet(QStringLiteral("QPushButton{background:#0D47A1;color:white;padding:8px 16px;border-radius:6px;}"));
    boutons->addWidget(_enregistrer);
    g->addLayout(boutons, 10, 0, 1, 2);
    g->setRowStretch(11, 1);
    defil->setWidget(contenu);
    v->addWidget(defil, 1);

    // The edit sheet starts from the member's values; the add sheet from an empty form.
    for (auto it = _champs.cbegin(); it != _champs.cend(); ++it)
        if (it.key() != QLatin1String("succursale")) it.value()->setText(texteOuVide(membre.value(it.key())));
    // Only a text in the form yyyy-MM-dd enters _dates. A value such as 05/03/1990 still shows in
    // its field, but the picker then opens on the default day of dateDepart().
    for (const char* c : {"date_naissance", "date_entree"}) {
        const QDate d = QDate::fromString(texteOuVide(membre.value(QLatin1String(c))), QStringLiteral("yyyy-MM-dd"));
        if (d.isValid()) _dates.insert(QLatin1String(c), d);
    }
    // The loop above left the branch out because the member holds its id, not its name; this call
    // looks the name up.
    choisirSuccursale(estAjout() ? idSucDefaut : texteOuVide(membre.value(QStringLiteral("id_suc"))));
    montrerPhoto();
}

// Puts a label and its line edit in one grid cell. Apart from "succursale", nom must be the
// member's column name, because the same key serves to fill the field and to read it in valeurs().
// The widgets take the grid's parent, so the grid must already be set on a widget.
QLineEdit* FeuilleMembre::ajouterChamp(QGridLayout* g, int ligne, int colonne, const QString& libelle, const QString& nom)
{
    auto* boite = new QVBoxLayout;
    auto* l = new QLabel(libelle, g->parentWidget());
    boite->addWidget(l);
    auto* e = new QLineEdit(g->parentWidget());
    e->setObjectName(nom);
    e->setAccessibleName(libelle);
    l->setBuddy(e);
    boite->addWidget(e);
    g->addLayout(boite, ligne, colonne);
    _champs.insert(nom, e);
    return e;
}

// Gives a null pointer for a name without a line edit, such as "civilite", which is a combo.
QLineEdit* FeuilleMembre::champ(const QString& colonne) const { return _champs.value(colonne); }

// Clears the id and the name first, so an empty id, or one absent from _succursales, leaves no
// branch chosen. Otherwise the first row with that id wins, and id and name change together.
void FeuilleMembre::choisirSuccursale(const QString& idSuc)
{
    _idSuc.clear();
    _champs.value(QStringLiteral("succursale"))->clear();
    for (const auto& s : _succursales) {
        if (texteOuVide(s.value(QStringLiteral("id_suc"))) != idSuc || idSuc.isEmpty()) continue;
        _idSuc = idSuc;
        _champs.value(QStringLiteral("succursale"))->setText(texteOuVide(s.value(QStringLiteral("nom_succursal"))));
        return;
    }
}

void FeuilleMembre::choisirPiece(const QString& piece) { _champs.value(QStringLiteral("piece_identite"))->setText(piece); }

// Ignores without a message an invalid date, a day before dateMin() or a day after today; both
// limits are themselves accepted. _dates and the visible text are updated together so that the
// picker reopens on the day shown.
void FeuilleMembre::setDate(const QString& colonne, const QDate& d)
{
    if (!d.isValid() || d < dateMin() || d > Horloge::maintenant().date()) return;
    _dates.insert(colonne, d);
    _champs.value(colonne)->setText(d.toString(QStringLiteral("yyyy-MM-dd")));
}

// A date already known wins. Otherwise a birth date starts 567648000 seconds back, which is 6570
// days or 18 times 365; leap days are not counted, so this falls a few days after the exact
// eighteenth anniversary. The other date starts today.
QDate FeuilleMembre::dateDepart(const QString& colonne) const
{
    if (_dates.contains(colonne)) return _dates.value(colonne);
    const QDateTime maintenant = Horloge::maintenant();
    return colonne == QLatin1String("date_naissance") ? maintenant.addSecs(-567648000LL).date() : maintenant.date();
}

void FeuilleMembre::ouvrirDate(const QString& colonne)
{
    QPointer<FeuilleMembre> moi(this);
    // The lambda captures nothing and takes its data as parameters, because parameters are copied
    // into the coroutine's frame while captures would vanish with the temporary lambda at the
    // first wait. The task is not awaited; it goes on by itself.
    [](QPointer<FeuilleMembre> moi, QString colonne) -> QCoro::Task<> {
        const QString aide = moi->champ(colonne)->accessibleName();
        const std::optional<QDate> d = co_await choisirDate(moi, aide, moi->dateDepart(colonne), dateMin(), Horloge::maintenant().date());
        if (moi && d) moi->setDate(colonne, *d);
    }(moi, colonne);
}

// Leaves out the branch and the photo, which have their own getters. The texts are returned as
// typed, without trimming.
QVariantMap FeuilleMembre::valeurs() const
{
    QVariantMap v;
    for (const char* c : {"nom", "postnom", "prenom", "date_naissance", "telephone", "adresse", "commune", "ville", "piece_identite", "numero_piece",
                          "date_entree"})
        v.insert(QLatin1String(c), _champs.value(QLatin1String(c))->text());
    // With no entry selected, the member's own value goes back: a stored "Dr" gives index -1 and
    // returns as "Dr". On the add sheet there is no such value, so the result is an invalid
    // QVariant rather than an empty text.
    const auto choix = [this](QComboBox* c, const char* colonne) {
        return c->currentIndex() >= 0 ? QVariant(c->currentText()) : _membre.value(QLatin1String(colonne));
    };
    v.insert(QStringLiteral("civilite"), choix(_civilite, "civilite"));
    v.insert(QStringLiteral("type_membre"), choix(_type, "type_membre"));
    return v;
}

// An empty path drops the choice and brings the stored photo back.
void FeuilleMembre::setPhotoChoisie(const QString& chemin)
{
    _photoChoisie = chemin;
    montrerPhoto();
}

void FeuilleMembre::montrerPhoto()
{
    const QString stockee = photos_membres::chemin(texteOuVide(_membre.value(QStringLiteral("image_name"))));
    _avatar->setIcon(QIcon(avatarRond(_photoChoisie.isEmpty() ? stockee : _photoChoisie, 72)));
    const bool nouvelle = !_photoChoisie.isEmpty();
    _legende->setText(estAjout() ? (nouvelle ? QStringLiteral("Photo sélectionnée") : QStringLiteral("Appuyez pour ajouter une photo"))
                                 : (nouvelle ? QStringLiteral("Nouvelle photo sélectionnée") : QStringLiteral("Appuyez pour changer la photo")));
}

// Only the save button is blocked. The sheet can still be closed during a save, so whoever waits
// for that save must check that the sheet still exists.
void FeuilleMembre::occupe(bool oui)
{
    _occupe = oui;
    _enregistrer->setEnabled(!oui);
}

// Closing the source dialog or the picker without a choice keeps the photo chosen earlier. The
// guard is tested after each of the two steps, before the sheet is touched again.
QCoro::Task<> FeuilleMembre::choisirPhoto()
{
    QPointer<FeuilleMembre> moi(this);
    const QString source = co_await demanderSourcePhoto(this);
    if (!moi || source.isEmpty()) co_return;
    const QString chemin = choisirImage(source);
    if (moi && !chemin.isEmpty()) moi->setPhotoChoisie(chemin);
}

bool cameraPresente()
{
    // The camera channel answers only where the host has a camera plug-in.
    return Canaux::instance().appeler(QString::fromLatin1(canal::camera), QStringLiteral("disponible")).ok;
}

QCoro::Task<QString> demanderSourcePhoto(QWidget* parent)
{
    auto* d = new QDialog(parent);
    d->setObjectName(QStringLiteral("sourcePhoto"));
    d->setWindowTitle(QStringLiteral("Photo du membre"));
    auto* v = new QVBoxLayout(d);
    v->addWidget(new QLabel(QStringLiteral("Choisissez la source"), d));
    auto* h = new QHBoxLayout;
    // Shared between the buttons and this coroutine, so the answer can still be read whatever
    // becomes of the dialog.
    auto choix = std::make_shared<QString>();
    // These texts are at once button labels, object names and returned values, and choisirImage()
    // compares with them, so a label changed here must change there too.
    QStringList sources{QStringLiteral("Galerie")};
    if (cameraPresente()) sources << QStringLiteral("Appareil photo");
    for (const QString& s : sources) {
        auto* b = new QPushButton(icone(s == QLatin1String("Galerie") ? QStringLiteral("photo_library") : QStringLiteral("photo_camera")), s, d);
        b->setObjectName(s);
        QObject::connect(b, &QPushButton::clicked, d, [d, choix, s] {
            *choix = s;
            // Comes after the choice is stored, because accept() emits finished, which wakes the
            // wait below.
            d->accept();
        });
        h->addWidget(b);
    }
    v->addLayout(h);
    d->open();
    QPointer<QDialog> garde(d);
    co_await qCoro(d, &QDialog::finished);
    // The coroutine may be resumed from within the dialog's own signal, so the deletion is left to
    // the event loop.
    if (garde) garde->deleteLater();
    co_return *choix;
}

// Only the exact text "Appareil photo" leads to the camera; anything else uses the image channel.
// A failed call and a reply that is not a string both become an empty path, which choisirPhoto()
// takes as no choice.
QString choisirImage(const QString& source)
{
    const char* nomCanal = source == QLatin1String("Appareil photo") ? canal::camera : canal::images;
    const ReponseCanal r = Canaux::instance().appeler(QString::fromLatin1(nomCanal), QStringLiteral("choisir"),
                                                      QCborMap{{QStringLiteral("titre"), QStringLiteral("Photo du membre")}, {QStringLiteral("qualite"), 80}});
    if (!r.ok || !r.valeur.isString()) return {};
    return r.valeur.toString();
}
}
