/*
 * Lets the user compose a holder's card, previews its two sides and writes it to PDF, for one
 * holder or a whole list. Choices live in members read from the preferences by `_init`; handlers
 * change a member, call `rafraichir` to redraw from it, and save it where it is meant to last. A
 * card is drawn either from a preset with palette and size settings or from a custom template, the
 * latter taking over while its id is selected. `face` gathers the data for both preview and PDF,
 * and the photo is added separately because it may need a download. Coroutines that wait test a
 * `QPointer` before touching the screen again.
 */
#include "cartes/carte_designer_screen.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/interrupteur.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/editeur_modele_carte.h"
#include "impression/impression_routee.h"
#include "medias/photo_picker_avatar.h"
#include "medias/photo_service.h"
#include "services/database_service.h"
#include "services/api_http.h"
#include "services/echec_base.h"
#include "services/envoi_multipart.h"
#include "services/paquet_modeles_carte.h"
#include "impression/lire_pdf.h"
#include "cartes/modeles_carte_serveur.h"
#include "cartes/document_cartes.h"
#include "plateforme/canaux.h"
#include "cartes/reglages_preset_dialog.h"
#include "ecrans_secteur/outils_ecrans.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/preferences_service.h"
#include <qcoro/qcorosignal.h>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QJsonParseError>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCborMap>
#include <QLabel>
#include <QMenu>
#include <QSaveFile>
#include <QToolButton>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace zolt {

using namespace cartes;

namespace {
// Written as alpha, red, green, blue: 0xFF002060 is opaque with green 0x20 and blue 0x60. Style
// sheets below repeat these colours as text such as #002060, so a new shade has to be changed in
// both forms.
const QColor navy = QColor::fromRgba(0xFF002060);
const QColor orangeCarte = QColor::fromRgba(0xFFFF9800);
const QColor rougeCarte = QColor::fromRgba(0xFFF44336);

// A preview face clipped to the card's rounded outline (corner radius 10): what lies outside is cut off.
QPixmap cadreCarte(const QImage& face)
{
    QPixmap pm(face.size());
    // A new pixmap has undefined content; filling it first is what leaves the corners outside the
    // outline transparent.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath contour;
    contour.addRoundedRect(QRectF(pm.rect()), 10, 10);
    p.setClipPath(contour);
    p.drawImage(0, 0, face);
    return pm;
}

// A short window must not squeeze the preview: the whole card stays visible and the page scrolls.
void montrerFace(QLabel* cible, const QImage& face)
{
    const QPixmap pm = cadreCarte(face);
    cible->setPixmap(pm);
    const QMargins m = cible->contentsMargins();
    // The label's own margins come on top of the picture: with 4 left and right, a face 340 wide
    // asks for 348.
    cible->setMinimumSize(pm.width() + m.left() + m.right(), pm.height() + m.top() + m.bottom());
}

// A missing, empty or non-numeric preference gives `repli`; the range is left for the caller to
// limit.
int entierPref(const QString& cle, int repli)
{
    bool ok = false;
    const int n = prefs().texte(cle).toInt(&ok);
    return ok ? n : repli;
}

// A preference that was never stored counts as yes. Otherwise "true", "oui" and "1" mean yes, in
// exactly that spelling, and other texts mean no.
bool boolPref(const QString& cle)
{
    const QString t = prefs().texte(cle);
    return t.isEmpty() ? true : t == QLatin1String("true") || t == QLatin1String("oui") || t == QLatin1String("1");
}

QLabel* note(const QString& t, QWidget* parent)
{
    auto* l = new QLabel(t, parent);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color:#757575;font-size:11px;"));
    return l;
}

}

// Replaces each character other than a letter, digit, hyphen or underscore, so "carte_A/12"
// becomes "carte_A_12". Dots are replaced as well, which is why callers add ".pdf" after the call.
// Accented letters count as letters and stay.
QString CarteDesignerScreen::nomFichier(const QString& base)
{
    QString n = base;
    for (QChar& c : n)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_')) c = QLatin1Char('_');
    return n;
}

// Chooses the texts and the settings key by kind of holder. Profile fields not assigned here keep
// the values `Profil` gives them.
CarteDesignerScreen::Profil CarteDesignerScreen::profil(Genre genre)
{
    const bool abonne = genre == Genre::Abonne;
    Profil p;
    p.genre = genre;
    p.ecran = abonne ? QStringLiteral("CarteAbonneScreen") : QStringLiteral("CarteTravailleurScreen");
    p.titre = abonne ? QStringLiteral("Carte de l'abonné") : QStringLiteral("Carte de service");
    p.titrePhoto = abonne ? QStringLiteral("Photo de l'abonné") : QStringLiteral("Photo de l'agent");
    p.cleReglages = abonne ? QStringLiteral("abonne_card_preset_tweaks") : QStringLiteral("travailleur_card_preset_tweaks");
    return p;
}

// Delegates first, so the preferences are loaded before `construire` creates widgets that show
// them.
CarteDesignerScreen::CarteDesignerScreen(Genre genre, const QVariantMap& titulaire, const QVariantList& liste, QWidget* parent)
    : CarteDesignerScreen(profil(genre), titulaire, liste, parent)
{
    construire();
}

// Reads the state but builds no widget: whoever constructs through a profile has to call
// `construire` afterwards, because `rafraichir` uses the widgets without testing most of them.
CarteDesignerScreen::CarteDesignerScreen(const Profil& profil, const QVariantMap& titulaire, const QVariantList& liste, QWidget* parent)
    : EcranModule(profil.ecran, profil.titre, parent), _profil(profil), _genre(profil.genre), _titulaire(titulaire), _liste(liste)
{
    _init();
}

void CarteDesignerScreen::construire()
{
    QMenu* menu = nullptr;
    QToolButton* bouton = outils_ecrans::boutonMenu(this, &menu);
    bouton->setToolTip(QStringLiteral("Modèles personnalisés"));
    // Takes a pointer to a member function and copies it into the connection. The text is also the
    // object name, so changing a menu label changes the name the entry is found by. The returned
    // tasks are dropped and run on by themselves.
    const auto entree = [menu, this](const QString& texte, auto action) {
        QAction* a = menu->addAction(texte);
        a->setObjectName(texte);
        connect(a, &QAction::triggered, this, [this, action] { (this->*action)(); });
    };
    entree(QStringLiteral("Exporter vers le serveur"), &CarteDesignerScreen::_exportTemplatesServer);
    entree(QStringLiteral("Importer depuis le serveur"), &CarteDesignerScreen::_importTemplatesServer);
    menu->addSeparator();
    entree(QStringLiteral("Exporter dans un fichier"), &CarteDesignerScreen::_exportTemplates);
    entree(QStringLiteral("Importer depuis un fichier"), &CarteDesignerScreen::_importTemplates);
    ajouterAction(bouton);
    ajouterAction(new Logo(32, this));
    QVBoxLayout* l = outils_ecrans::colonneDefilante(corps(), this, 760);
    QWidget* contenu = l->parentWidget();
    l->addWidget(_photoEditor(contenu));
    auto* apercus = new QBoxLayout(QBoxLayout::LeftToRight);
    _apercus = apercus;
    // Loops over the addresses of the two members, so one body creates both labels and assigns
    // them through the pointer.
    for (auto [cible, titre] : {std::pair{&_recto, "Aperçu recto"}, std::pair{&_verso, "Aperçu verso"}}) {
        auto* v = new QVBoxLayout;
        v->addWidget(new QLabel(QString::fromUtf8(titre), contenu));
        *cible = new QLabel(contenu);
        (*cible)->setObjectName(QString::fromUtf8(titre));
        (*cible)->setAccessibleName(QString::fromUtf8(titre));
        // The card frame: a soft shadow under the rounded face, as a printed card lies on the desk.
        auto* ombre = new QGraphicsDropShadowEffect(*cible);
        ombre->setColor(QColor(0, 0, 0, 46));
        ombre->setOffset(0, 3);
        ombre->setBlurRadius(8);
        (*cible)->setGraphicsEffect(ombre);
        (*cible)->setContentsMargins(4, 2, 4, 8);
        v->addWidget(*cible);
        apercus->addLayout(v);
    }
    l->addLayout(apercus);
    l->addWidget(new QLabel(QStringLiteral("<b>Modèle</b>"), contenu));
    auto* grilleModeles = new QGridLayout;
    _grillePerso = grilleModeles;
    for (int i = 0; i < int(styles().size()); ++i) {
        auto* chip = new QPushButton(QString::fromUtf8(styles().at(i).nom), contenu);
        chip->setObjectName(QStringLiteral("modele_%1").arg(i));
        chip->setAccessibleName(QString::fromUtf8(styles().at(i).nom));
        chip->setCheckable(true);
        // Uses `clicked`, not `toggled`: `rafraichir` calls `setChecked` on the chips, which emits
        // `toggled` and would select the preset again. The index is the value stored in `_model`.
        connect(chip, &QPushButton::clicked, this, [this, i] { _selectPreset(i); });
        // Fills row after row: chip 7 lands in row 1, column 2 with five columns, and in row 2,
        // column 1 with three.
        grilleModeles->addWidget(chip, i / colonnesPuces(), i % colonnesPuces());
        _chips << chip;
    }
    l->addLayout(grilleModeles);

    // This row of buttons and the preset settings below exclude each other; `rafraichir` shows one
    // or the other according to whether a custom template is selected.
    _actionsPerso = new QWidget(contenu);
    auto* actions = new QHBoxLayout(_actionsPerso);
    actions->setContentsMargins(0, 0, 0, 0);
    for (auto [nom, icone] : {std::pair{"Modifier", "edit"}, std::pair{"Dupliquer", "content_copy"}, std::pair{"Supprimer", "delete"}}) {
        auto* b = new QPushButton(QString::fromUtf8(nom), _actionsPerso);
        b->setObjectName(QString::fromUtf8(nom));
        // Wrapping the literal in a `QByteArray` compares the characters; comparing the two `const
        // char*` would compare addresses.
        const bool rouge = QByteArray(nom) == "Supprimer";
        poserIcone(b, QString::fromLatin1(icone), rouge ? rougeCarte : navy);
        if (rouge) b->setStyleSheet(QStringLiteral("color:#F44336;"));
        actions->addWidget(b);
        if (QByteArray(nom) == "Modifier")
            connect(b, &QPushButton::clicked, this, [this] {
                if (const ModeleCarte* m = _customSel()) _openTemplateEditor(*m);
            });
        else if (rouge) connect(b, &QPushButton::clicked, this, [this] { _deleteCustom(); });
        else connect(b, &QPushButton::clicked, this, [this] { _dupliquer(); });
    }
    actions->addStretch();
    l->addWidget(_actionsPerso);

    _reglagesPreset = new QWidget(contenu);
    auto* reglages = new QVBoxLayout(_reglagesPreset);
    reglages->setContentsMargins(0, 0, 0, 0);
    auto* tailles = new QHBoxLayout;
    auto* regler = new QPushButton(QStringLiteral("Régler les tailles"), _reglagesPreset);
    regler->setObjectName(QStringLiteral("Régler les tailles"));
    poserIcone(regler, QStringLiteral("tune"), navy);
    connect(regler, &QPushButton::clicked, this, [this] { _openPresetTweakEditor(); });
    tailles->addWidget(regler);
    _reinitialiser = new QPushButton(QStringLiteral("Réinitialiser"), _reglagesPreset);
    _reinitialiser->setObjectName(QStringLiteral("Réinitialiser"));
    _reinitialiser->setStyleSheet(QStringLiteral("color:#FF9800;"));
    connect(_reinitialiser, &QPushButton::clicked, this, [this] { _reinitialiserReglage(); });
    tailles->addWidget(_reinitialiser);
    tailles->addStretch();
    reglages->addLayout(tailles);
    reglages->addWidget(new QLabel(QStringLiteral("<b>Couleurs</b>"), _reglagesPreset));
    auto* ligneCouleurs = new QHBoxLayout;
    // A swatch's position in `_swatches` is its palette index, which both the click handler and
    // the colouring in `rafraichir` rely on.
    for (int i = 0; i < int(palettes().size()); ++i) {
        auto* s = new QPushButton(_reglagesPreset);
        s->setObjectName(QStringLiteral("palette_%1").arg(i));
        s->setAccessibleName(QString::fromUtf8(palettes().at(i).nom));
        s->setFixedSize(40, 40);
        connect(s, &QPushButton::clicked, this, [this, i] { _selectPalette(i); });
        ligneCouleurs->addWidget(s);
        _swatches << s;
    }
    ligneCouleurs->addStretch();
    reglages->addLayout(ligneCouleurs);
    l->addWidget(_reglagesPreset);
    // The two date switches exist for this kind of holder only, so code that uses them tests
    // `_naissance` first, as `rafraichir` does.
    if (_genre == Genre::Travailleur) {
        l->addWidget(new QLabel(QStringLiteral("<b>Informations sur la carte</b>"), contenu));
        for (auto [inter, sous, titre] : {std::tuple{&_naissance, &_sousNaissance, "Date de naissance"}, std::tuple{&_entree, &_sousEntree, "Date d'entrée"}}) {
            auto* h = new QHBoxLayout;
            auto* v = new QVBoxLayout;
            v->addWidget(new QLabel(QString::fromUtf8(titre), contenu));
            *sous = note(QString(), contenu);
            (*sous)->setObjectName(QStringLiteral("sous ") + QString::fromUtf8(titre));
            v->addWidget(*sous);
            h->addLayout(v, 1);
            *inter = new Interrupteur(contenu);
            (*inter)->setObjectName(QString::fromUtf8(titre));
            (*inter)->setAccessibleName(QString::fromUtf8(titre));
            h->addWidget(*inter);
            l->addLayout(h);
        }
        // Reacts to `toggled`, so `rafraichir` has to block the switch's signals when it sets the
        // state itself.
        connect(_naissance, &QAbstractButton::toggled, this, [this](bool oui) {
            _showNaissance = oui;
            rafraichir();
            _saveChoice();
        });
        connect(_entree, &QAbstractButton::toggled, this, [this](bool oui) {
            _showEntree = oui;
            rafraichir();
            _saveChoice();
        });
    }
    if (modeMasse()) {
        _masse = new QPushButton(QStringLiteral("Générer les %1 cartes (1 seul PDF)").arg(_liste.size()), contenu);
        _masse->setObjectName(QStringLiteral("genererMasse"));
        _masse->setStyleSheet(QStringLiteral("background:#388E3C;color:white;padding:8px;"));
        connect(_masse, &QPushButton::clicked, this, [this] { _genererMasse(); });
        l->addWidget(_masse);
        l->addWidget(note(QStringLiteral("Le modèle choisi ci-dessus est appliqué à toutes les cartes. Ensuite : Imprimer / Afficher / Sauvegarder / Partager."),
                          contenu));
    }
    _une = new QPushButton(modeMasse() ? QStringLiteral("Générer seulement la carte affichée") : QStringLiteral("Générer la carte (PDF recto/verso)"), contenu);
    _une->setObjectName(QStringLiteral("genererCarte"));
    _une->setStyleSheet(QStringLiteral("background:#002060;color:white;padding:8px;"));
    connect(_une, &QPushButton::clicked, this, [this] { _genererPdf(); });
    l->addWidget(_une);
    l->addWidget(note(QStringLiteral("Format carte bancaire (85,6 × 54 mm) — imprimable sans réajustement."), contenu));
    l->addStretch();
    // The order matters: the custom chips must exist before `rafraichir` marks them, and every
    // widget it touches has been created by now. The online photo comes last, since it arrives
    // later and triggers its own redraw.
    remplirPuces();
    rafraichir();
    chargerPhotoWeb();
}

void CarteDesignerScreen::_init()
{
    _entreprise = prefs().texte(QStringLiteral("entreprise"));
    _mention = prefs().texte(_profil.cleMention);
    // A stored value out of range is brought back to the nearest end, 42 to 9 for instance, and an
    // unreadable one gives 0. The same bounds return in `_selectPreset` and `_selectPalette`.
    _model = qBound(0, entierPref(_profil.cleModele, 0), 9);
    _palette = qBound(0, entierPref(_profil.clePalette, 0), 5);
    if (_genre == Genre::Travailleur) {
        _showNaissance = boolPref(QStringLiteral("service_card_show_naissance"));
        _showEntree = boolPref(QStringLiteral("service_card_show_entree"));
    }
    _customs = lireModeles(prefs().texte(_profil.cleModeles));
    // The remembered id is taken over only if a loaded template has it; otherwise nothing is
    // selected and the preset `_model` is drawn.
    const QString choisi = prefs().texte(_profil.cleChoix);
    for (const ModeleCarte& m : _customs)
        if (!choisi.isEmpty() && m.id == choisi) _selectedCustomId = choisi;
    // Size settings are an object keyed by preset index as text, such as "3". Unreadable JSON
    // leaves the map empty, and an entry whose key is no number or whose value is no object is
    // skipped without losing the others.
    const QJsonDocument d = QJsonDocument::fromJson(prefs().texte(_profil.cleReglages).toUtf8());
    if (d.isObject()) {
        const QJsonObject o = d.object();
        for (auto it = o.begin(); it != o.end(); ++it) {
            bool ok = false;
            const int index = it.key().toInt(&ok);
            if (!ok || !it.value().isObject()) continue;
            _tweaks.insert(index, ReglagePreset::fromJson(it.value().toObject()));
        }
    }
    // The first file found wins, so a PNG takes precedence over a JPG when both are there.
    for (const char* nom : {"img/logo.png", "img/logo.jpg", "img/logo.jpeg"}) {
        const QString chemin = Dossiers::documents() + QLatin1Char('/') + QString::fromLatin1(nom);
        if (QFile::exists(chemin)) {
            _logo = chemin;
            break;
        }
    }
}

// Stores preset, palette and, for workers, the two date switches. The selected template goes
// through `_persistSelection`, and the photo switch is not stored here.
void CarteDesignerScreen::_saveChoice()
{
    prefs().setString(_profil.cleModele, QString::number(_model));
    prefs().setString(_profil.clePalette, QString::number(_palette));
    if (_genre == Genre::Travailleur) {
        prefs().setString(QStringLiteral("service_card_show_naissance"), _showNaissance ? QStringLiteral("true") : QStringLiteral("false"));
        prefs().setString(QStringLiteral("service_card_show_entree"), _showEntree ? QStringLiteral("true") : QStringLiteral("false"));
    }
}

void CarteDesignerScreen::_selectPreset(int index)
{
    _model = qBound(0, index, 9);
    // Clearing the id is what hands the drawing back to the preset, as a selected template takes
    // precedence. `_persistSelection` then stores the empty id, so the template does not come back
    // at the next start.
    _selectedCustomId.clear();
    rafraichir();
    _saveChoice();
    _persistSelection();
}

// Leaves `_model` alone, so the former preset reappears once the template is deleted.
void CarteDesignerScreen::_selectCustom(const QString& id)
{
    _selectedCustomId = id;
    rafraichir();
    _persistSelection();
}

void CarteDesignerScreen::_saveTemplates() { prefs().setString(_profil.cleModeles, ecrireModeles(_customs)); }

void CarteDesignerScreen::_persistSelection() { prefs().setString(_profil.cleChoix, _selectedCustomId); }

// Returns null when nothing is selected or the id is unknown. The pointer leads into `_customs`:
// adding or removing a template can invalidate it, so callers copy what they need before such a
// change or a wait.
const ModeleCarte* CarteDesignerScreen::_customSel() const
{
    if (_selectedCustomId.isEmpty()) return nullptr;
    for (const ModeleCarte& m : _customs)
        if (m.id == _selectedCustomId) return &m;
    return nullptr;
}

// Rebuilds the custom chips from `_customs`, using the parent of the first preset chip, so
// `_chips` must not be empty. New chips have no style or mark until `rafraichir`, which callers
// run next.
void CarteDesignerScreen::remplirPuces()
{
    for (QPushButton* b : std::as_const(_chipsPerso)) delete b;
    _chipsPerso.clear();
    QWidget* contenu = _chips.first()->parentWidget();
    // Goes one step past the last template: with two templates it makes "perso_0", "perso_1" and
    // then the "Personnalisé" button, which opens the editor for a new one and cannot be checked.
    for (int i = 0; i <= _customs.size(); ++i) {
        const bool plus = i == _customs.size();
        auto* chip = new QPushButton(plus ? QStringLiteral("Personnalisé") : _customs.at(i).name, contenu);
        chip->setObjectName(plus ? QStringLiteral("Personnalisé") : QStringLiteral("perso_%1").arg(i));
        chip->setAccessibleName(chip->text());
        chip->setCheckable(!plus);
        poserIcone(chip, plus ? QStringLiteral("add") : QStringLiteral("brush"), navy);
        if (plus) {
            connect(chip, &QPushButton::clicked, this, [this] { _openTemplateEditor(); });
        } else {
            // The connection keeps the id rather than the position, which would shift when another
            // template is removed.
            const QString id = _customs.at(i).id;
            connect(chip, &QPushButton::clicked, this, [this, id] { _selectCustom(id); });
        }
        _chipsPerso << chip;
    }
    placerPuces();
}

// Returns an empty image when the path has no usable file. Otherwise the image comes from a cache
// that outlives the single card.
QImage CarteDesignerScreen::fondDe(const QString& chemin) const
{
    if (!fichierUtilisable(chemin)) return {};
    // A mass run draws the same two backgrounds on every card: each is decoded once while it
    // stays the template's (a file replaced under the same name is read again).
    const QFileInfo info(chemin);
    // Path, modification time and size together form the key, so a file rewritten under the same
    // name gets a new entry and is decoded again.
    const QString cle = info.absoluteFilePath() + QLatin1Char('|') + QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char('|') +
                        QString::number(info.size());
    if (!_fonds.contains(cle)) {
        // Empties the cache when four images are held. A template needs two, so this bounds the
        // memory without evicting the current pair at each card.
        if (_fonds.size() >= 4) _fonds.clear();
        _fonds.insert(cle, QImage(chemin));
    }
    return _fonds.value(cle);
}

// A width of zero, before the first layout, counts as wide and gives five columns; the limit of
// 740 is the one `resizeEvent` uses to stack the previews.
int CarteDesignerScreen::colonnesPuces() const { return width() > 0 && width() < 740 ? 3 : 5; }

void CarteDesignerScreen::placerPuces()
{
    // The presets, then the custom templates' chips and "Personnalisé", row after row.
    const int n = colonnesPuces();
    QList<QPushButton*> toutes = _chips;
    toutes << _chipsPerso;
    // Taking the chips out of the grid does not delete them; they are put back at the positions
    // that the current number of columns gives.
    for (QPushButton* b : toutes) _grillePerso->removeWidget(b);
    for (int i = 0; i < toutes.size(); ++i) _grillePerso->addWidget(toutes.at(i), i / n, i % n);
}

void CarteDesignerScreen::resizeEvent(QResizeEvent* e)
{
    EcranModule::resizeEvent(e);
    // Narrow windows: the verso under the recto, three chips a row.
    const QBoxLayout::Direction sens = width() < 740 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    // The direction is compared first, so the layout is not disturbed at every step of a window
    // drag.
    if (_apercus->direction() != sens) _apercus->setDirection(sens);
    placerPuces();
    // A narrow window takes previews as wide as it has room for, without a sideways scroll.
    if (const int largeur = qBound(200, width() - 100, 340); largeur != _largeurApercu) {
        // The width follows the window between 200 and 340: a window of 400 gives 300, one of 900
        // gives 340. Faces are redrawn only when this figure changes, since drawing them is the
        // costly part.
        _largeurApercu = largeur;
        rafraichir();
    }
}

// Gives the elements of both sides for the selected template, or an empty pair without one;
// callers check the selection first. They also set the photo beforehand, because `face` leaves it
// empty.
std::pair<FaceElements, FaceElements> CarteDesignerScreen::facesPerso(const FaceCarte& f, CibleFace cible) const
{
    const ModeleCarte* m = _customSel();
    if (!m) return {};
    const DonneesCarte d = donneesCarte(f);
    const QImage recto = fondDe(m->rectoBg), verso = fondDe(m->versoBg);
    return {rectoModele(*m, d, recto, cible, 340), versoModele(*m, d, verso, cible)};
}

namespace {
QString dossierFonds() { return Dossiers::documents() + QStringLiteral("/card_bg"); }
}

QByteArray CarteDesignerScreen::_buildBundleJson() const { return construirePaquet(_customs, _profil.typePaquet); }

// Adds the templates of a package to the present ones and returns how many came, 0 changing
// nothing. The selection stays as it was. Reading can throw, so both import methods call this
// inside a `try` and show the reason.
int CarteDesignerScreen::_applyBundleJson(const QByteArray& texte)
{
    const QList<ModeleCarte> ajoutes = lirePaquet(texte, _profil.typePaquet, dossierFonds());
    if (ajoutes.isEmpty()) return 0;
    _customs << ajoutes;
    remplirPuces();
    rafraichir();
    _saveTemplates();
    return int(ajoutes.size());
}

QCoro::Task<> CarteDesignerScreen::_exportTemplates()
{
    if (_customs.isEmpty()) {
        dire(QStringLiteral("Aucun modèle personnalisé à exporter."), orangeCarte);
        co_return;
    }
    // The package is built before the file dialog, and nothing is written if the dialog fails or
    // returns an empty path.
    const QByteArray paquet = _buildBundleJson();
    const ReponseCanal choix = Canaux::instance().appeler(
        QString::fromLatin1(canal::fichiers), QStringLiteral("enregistrer"),
        QCborMap{{QStringLiteral("titre"), QStringLiteral("Exporter les modèles")},
                 {QStringLiteral("nom"), QStringLiteral("modeles_cartes_") + Horloge::maintenant().toString(QStringLiteral("yyMMdd_HHmm")) + QStringLiteral(".zolt")},
                 {QStringLiteral("filtre"), QStringLiteral("Modèles de cartes ZOLT (*.zolt *.json)")}});
    if (!choix.ok || choix.valeur.toString().isEmpty()) co_return;
    // `QSaveFile` writes beside the target and replaces it only at `commit`. A short write or a
    // failed commit therefore leaves an existing file as it was.
    QSaveFile f(choix.valeur.toString());
    if (!f.open(QIODevice::WriteOnly) || f.write(paquet) != paquet.size() || !f.commit()) {
        dire(QStringLiteral("Export impossible : ") + f.errorString(), rougeCarte);
        co_return;
    }
    dire(QString::number(_customs.size()) + QStringLiteral(" modèle(s) exporté(s) ✔"), navy);
}

QCoro::Task<> CarteDesignerScreen::_importTemplates()
{
    const ReponseCanal choix = Canaux::instance().appeler(QString::fromLatin1(canal::fichiers), QStringLiteral("ouvrir"),
                                                          QCborMap{{QStringLiteral("titre"), QStringLiteral("Importer des modèles")},
                                                                   {QStringLiteral("filtre"), QStringLiteral("Modèles de cartes ZOLT (*.zolt *.json)")}});
    if (!choix.ok || choix.valeur.toString().isEmpty()) co_return;
    QFile f(choix.valeur.toString());
    try {
        // A file that cannot be opened is turned into an exception, so it ends in the same message
        // as a package that cannot be read.
        if (!f.open(QIODevice::ReadOnly)) throw ErreurPaquet(f.errorString().toStdString());
        const int n = _applyBundleJson(f.readAll());
        if (n > 0) dire(QString::number(n) + QStringLiteral(" modèle(s) importé(s) ✔"), navy);
        else dire(QStringLiteral("Aucun modèle trouvé dans le fichier."), navy);
    } catch (const std::exception& e) {
        dire(QStringLiteral("Import impossible : ") + QString::fromUtf8(e.what()), rougeCarte);
    }
}

QCoro::Task<> CarteDesignerScreen::_exportTemplatesServer()
{
    if (_customs.isEmpty()) {
        dire(QStringLiteral("Aucun modèle personnalisé à exporter."), orangeCarte);
        co_return;
    }
    QPointer<CarteDesignerScreen> moi(this);
    dire(QStringLiteral("Envoi des modèles au serveur…"), navy);
    // Read at the first use and kept. A missing preference leaves the string null, so the next
    // call looks it up again.
    if (_idm.isNull()) _idm = PreferencesService::instance().getString(QStringLiteral("idm")).value_or(QString());
    const QString idm = _idm;
    // Counted before the wait, because templates may be added or removed during the upload and the
    // message must state what was sent.
    const int n = int(_customs.size());
    // The failure is kept as text and shown later, after the test that the screen still exists.
    QString erreur;
    try {
        co_await cartes::envoyerModelesCarte(idm, QString::fromUtf8(_buildBundleJson()), _profil.genrePaquet);
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    if (erreur.isEmpty()) dire(QString::number(n) + QStringLiteral(" modèle(s) sauvegardé(s) en ligne ✔"), navy);
    else dire(QStringLiteral("Envoi impossible : ") + erreur, rougeCarte);
}

// Separates three outcomes after the download: a failed request, an empty answer meaning nothing
// is stored online, and a package to read. Reading has its own `try`, since a complete download
// can still hold an unreadable package.
QCoro::Task<> CarteDesignerScreen::_importTemplatesServer()
{
    QPointer<CarteDesignerScreen> moi(this);
    dire(QStringLiteral("Récupération des modèles depuis le serveur…"), navy);
    if (_idm.isNull()) _idm = PreferencesService::instance().getString(QStringLiteral("idm")).value_or(QString());
    const QString idm = _idm;
    QString paquet, erreur;
    try {
        paquet = co_await cartes::telechargerModelesCarte(idm, _profil.genrePaquet);
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    if (!erreur.isEmpty()) {
        dire(QStringLiteral("Import impossible : ") + erreur, rougeCarte);
        co_return;
    }
    if (paquet.trimmed().isEmpty()) {
        dire(QStringLiteral("Aucun modèle enregistré en ligne pour ce compte."), orangeCarte);
        co_return;
    }
    try {
        const int n = _applyBundleJson(paquet.toUtf8());
        if (n > 0) dire(QString::number(n) + QStringLiteral(" modèle(s) importé(s) depuis le serveur ✔"), navy);
        else dire(QStringLiteral("Aucun modèle à importer."), navy);
    } catch (const std::exception& e) {
        dire(QStringLiteral("Import impossible : ") + QString::fromUtf8(e.what()), rougeCarte);
    }
}

// Builds the photo block and keeps the help text and busy bar as members, so that `rafraichir` can
// show a running save. The avatar receives the holder's initials and hands a chosen file to
// `_onPhotoPicked`.
QWidget* CarteDesignerScreen::_photoEditor(QWidget* parent)
{
    const bool abonne = _genre == Genre::Abonne;
    auto* panneau = new QFrame(parent);
    panneau->setObjectName(QStringLiteral("blocPhoto"));
    panneau->setStyleSheet(QStringLiteral("#blocPhoto{background:white;border:1px solid #E3E8F2;border-radius:12px;}"));
    auto* v = new QVBoxLayout(panneau);
    v->setContentsMargins(12, 12, 12, 12);
    auto* ligne = new QHBoxLayout;
    auto* avatar = new PhotoPickerAvatar(valeur(_titulaire.value(QStringLiteral("photo_url"))), valeur(_titulaire.value(QStringLiteral("photo"))),
                                         donneesCarte(face(_titulaire)).initiales, 34, [this](const QString& f) { _onPhotoPicked(f); }, panneau);
    avatar->setObjectName(QStringLiteral("photoTitulaire"));
    ligne->addWidget(avatar);
    ligne->addSpacing(14);
    auto* textes = new QVBoxLayout;
    textes->addWidget(new QLabel(QStringLiteral("<b>") + _profil.titrePhoto + QStringLiteral("</b>"), panneau));
    _aidePhoto = new QLabel(panneau);
    _aidePhoto->setObjectName(QStringLiteral("aidePhoto"));
    _aidePhoto->setWordWrap(true);
    _aidePhoto->setStyleSheet(QStringLiteral("color:#757575;font-size:12px;"));
    textes->addWidget(_aidePhoto);
    ligne->addLayout(textes, 1);
    auto* progres = new QProgressBar(panneau);
    progres->setRange(0, 0);
    progres->setTextVisible(false);
    progres->setFixedSize(18, 18);
    _progresPhoto = progres;
    ligne->addSpacing(8);
    ligne->addWidget(progres);
    v->addLayout(ligne);
    // Only subscribers get the photo switch; for workers `face` turns the photo on whatever
    // `_showPhoto` says.
    if (abonne) {
        auto* h = new QHBoxLayout;
        auto* t = new QVBoxLayout;
        t->addWidget(new QLabel(QStringLiteral("Afficher la photo sur la carte"), panneau));
        t->addWidget(note(QStringLiteral("Si désactivé, aucun cadre photo n'apparaît (infos élargies)."), panneau));
        h->addLayout(t, 1);
        auto* inter = new Interrupteur(panneau);
        inter->setObjectName(QStringLiteral("Afficher la photo sur la carte"));
        inter->setAccessibleName(QStringLiteral("Afficher la photo sur la carte"));
        inter->setChecked(true);
        connect(inter, &QAbstractButton::toggled, this, [this](bool oui) {
            _showPhoto = oui;
            rafraichir();
        });
        h->addWidget(inter);
        v->addLayout(h);
    }
    return panneau;
}

namespace {
// Holders known by a key are the same when their keys are; others only when they are the same row.
bool memeTitulaire(const QVariantMap& a, const QVariantMap& b)
{
    // Keys "12" and "12" match, "12" and an empty key do not. Only when both keys are empty are
    // the whole rows compared, so two holders without key are not taken for one another.
    const QString ia = valeur(a.value(QStringLiteral("iu"))), ib = valeur(b.value(QStringLiteral("iu")));
    return !ia.isEmpty() || !ib.isEmpty() ? ia == ib : a == b;
}

// Keeps the time-out apart from other failures, because a mass run counts time-outs alone; the
// image is null whenever no photo was obtained.
struct PhotoEnLigne {
    QImage image;
    bool delaiDepasse = false;
};

QCoro::Task<PhotoEnLigne> photoEnLigne(QString url)
{
    const ReponseApi r = co_await ApiHttp::getUnique(url, std::chrono::seconds(15));
    PhotoEnLigne p;
    p.delaiDepasse = r.delaiDepasse;
    // The decoding happens inside this condition, and only after a good answer with status 200. On
    // failure the reason is logged and the null image returned, without an exception.
    if (!r.ok || r.statutHttp != 200 || !p.image.loadFromData(r.corps))
        journal(QStringLiteral("⚠️ [cartes] photo en ligne indisponible (") + url + QStringLiteral(") — initiales à la place"));
    co_return p;
}
}

// Finds a photo without waiting, for the screen. For the holder on display, a file just chosen
// comes first, then the downloaded photo, which is null until it arrives; a chosen file that
// cannot be decoded is passed over. Other holders, and those without address, use the local photo.
QImage CarteDesignerScreen::photoDe(const QVariantMap& titulaire) const
{
    if (memeTitulaire(titulaire, _titulaire)) {
        if (!_photoFile.isEmpty()) {
            const QImage choisie(_photoFile);
            if (!choisie.isNull()) return choisie;
        }
        if (!valeur(titulaire.value(QStringLiteral("photo_url"))).isEmpty()) return _photoWeb;
    }
    return photoLocale(titulaire);
}

// The waiting counterpart of `photoDe`, used for PDFs: an online photo is fetched now, where the
// preview would make do with what has arrived. The holder is a by-value parameter, as it is needed
// after the call has been suspended.
QCoro::Task<QImage> CarteDesignerScreen::photoCarte(QVariantMap titulaire)
{
    const QString url = valeur(titulaire.value(QStringLiteral("photo_url")));
    if ((memeTitulaire(titulaire, _titulaire) && !_photoFile.isEmpty()) || url.isEmpty()) co_return photoDe(titulaire);
    // A photo server that no longer answers would cost every remaining holder the whole time-out.
    if (_enMasse && _profil.coupureTelechargements && _delaisDepasses >= 2) co_return photoLocale(titulaire);
    QPointer<CarteDesignerScreen> moi(this);
    const PhotoEnLigne p = co_await photoEnLigne(url);
    // Counts time-outs in a row during a mass run. Two in succession bring the count to 2, and
    // with `coupureTelechargements` set the following holders use their local photo; any other
    // result, even a failed one, sets it back to 0.
    if (moi && _enMasse) _delaisDepasses = p.delaiDepasse ? _delaisDepasses + 1 : 0;
    co_return p.image;
}

// Fetches the displayed holder's photo once, after the screen is built; the first preview is drawn
// without it and redrawn here.
QCoro::Task<> CarteDesignerScreen::chargerPhotoWeb()
{
    QPointer<CarteDesignerScreen> moi(this);
    const QString url = valeur(_titulaire.value(QStringLiteral("photo_url")));
    if (url.isEmpty()) co_return;
    const PhotoEnLigne p = co_await photoEnLigne(url);
    if (!moi) co_return;
    _photoWeb = p.image;
    rafraichir();
}

// Stores a chosen photo in one of two ways and returns its name or path with its web address. In
// online mode the file is uploaded; otherwise it is copied to this device and the holder's row
// updated. Every failure is thrown, so a normal return means the photo was stored.
QCoro::Task<std::pair<QString, QString>> CarteDesignerScreen::stockerPhoto(QString fichier)
{
    const bool abonne = _genre == Genre::Abonne;
    const QString idm = prefs().texte(QStringLiteral("idm"));
    const QString iu = valeur(_titulaire.value(QStringLiteral("iu")));
    QString photo, url;
    if (prefs().texte(QStringLiteral("internet_only")) == QLatin1String("oui")) {
        QFile f(fichier);
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(("fichier illisible : " + f.errorString()).toStdString());
        const PartieMultipart partie{QStringLiteral("photo"), QFileInfo(fichier).fileName(), QByteArrayLiteral("application/octet-stream"), f.readAll()};
        const QString script = abonne ? QStringLiteral("/zolt/mob/api_abonnes.php") : QStringLiteral("/zolt/mob/api_personnel.php");
        const QByteArray corps = co_await envoyerMultipart(
            script, champsDe("action", "upload_photo", "idm", idm, abonne ? "iu" : "matricule", iu), partie, std::chrono::seconds(40));
        QJsonParseError pe{};
        const QJsonDocument d = QJsonDocument::fromJson(corps, &pe);
        if (pe.error != QJsonParseError::NoError) throw std::runtime_error(QStringLiteral("réponse illisible du serveur").toStdString());
        const QJsonObject o = d.object();
        // Valid JSON that is no object, such as a list, is refused here, before any field is
        // trusted to exist.
        if (!d.isObject()) throw std::runtime_error("Exception: Upload échoué");
        if (o.value(QStringLiteral("status")).toString() != QLatin1String("success")) {
            // An answer with the message "X" gives "Exception: X"; without a message, or with a
            // null one, just "Exception".
            const QJsonValue m = o.value(QStringLiteral("message"));
            throw std::runtime_error((m.isUndefined() || m.isNull() ? QStringLiteral("Exception") : QStringLiteral("Exception: ") + m.toString()).toStdString());
        }
        photo = o.value(QStringLiteral("photo")).toString();
        url = ApiHttp::adresse(abonne ? QStringLiteral("/zolt/images_abonnes/") : QStringLiteral("/zolt/images_travailleurs/")).toString() + photo;
    } else {
        const QString dossier = Dossiers::documents() + (abonne ? QStringLiteral("/images_abonnes") : QStringLiteral("/images_travailleurs"));
        if (!QDir().mkpath(dossier)) throw std::runtime_error("dossier des photos impossible à créer");
        // The name comes from the clock in milliseconds and moves on by one while it is taken:
        // `QFile::copy` refuses to overwrite an existing file.
        qint64 ms = Horloge::msDepuisEpoque();
        while (QFileInfo::exists(dossier + QStringLiteral("/trav_%1.jpg").arg(ms))) ++ms;
        photo = dossier + QStringLiteral("/trav_%1.jpg").arg(ms);
        if (!QFile::copy(fichier, photo)) throw std::runtime_error("copie de la photo impossible");
        DatabaseService& base = DatabaseService::instance();
        co_await base.init();
        // The path reaches the table only after the copy has succeeded, so the row does not point
        // to a file that was never written. The address returned stays empty, which makes
        // `photoDe` turn to the local photo for this holder.
        base.update(abonne ? QStringLiteral("abonnes_service") : QStringLiteral("travailleurs"), {{QStringLiteral("photo"), photo}},
                    QStringLiteral("iu = ? AND idm = ?"), {iu, idm});
    }
    co_return std::pair{photo, url};
}

QCoro::Task<> CarteDesignerScreen::_onPhotoPicked(QString fichier)
{
    QPointer<CarteDesignerScreen> moi(this);
    // Set before anything is stored, so the redraw below shows the new photo while the save is
    // still running.
    _photoFile = fichier;
    // One store at a time: two uploads of one holder could reach the server out of order. A photo
    // picked meanwhile is stored once the running store ends (the latest one only).
    if (_savingPhoto) {
        _photoEnAttente = fichier;
        rafraichir();
        co_return;
    }
    _savingPhoto = true;
    rafraichir();
    for (;;) {
        QString erreur, photo, url;
        // Keeps the row as it was before the save: it is needed to recognise the same holder in
        // `_liste` once `_titulaire` has changed.
        const QVariantMap avant = _titulaire;
        try {
            const std::pair<QString, QString> stockee = co_await stockerPhoto(fichier);
            photo = stockee.first;
            url = stockee.second;
        } catch (const SqliteErreur& e) {
            erreur = messageEchecBase(e, QStringLiteral("La photo n'a pas été enregistrée."));
        } catch (const std::exception& e) {
            erreur = QStringLiteral("Photo non enregistrée : ") + QString::fromUtf8(e.what());
        }
        if (!moi) co_return;
        if (erreur.isEmpty()) {
            _titulaire.insert(QStringLiteral("photo"), photo);
            _titulaire.insert(QStringLiteral("photo_url"), url);
            if (!_liste.isEmpty()) {
                QVariantMap premier = _liste.first().toMap();
                // Only the first entry is compared, in full. When it is the displayed holder, it
                // gets the new photo too, so that a mass run draws the same picture as the
                // preview.
                if (premier == avant) {
                    premier.insert(QStringLiteral("photo"), photo);
                    premier.insert(QStringLiteral("photo_url"), url);
                    _liste[0] = premier;
                }
            }
            dire(QStringLiteral("Photo mise à jour ✔"), navy);
        } else {
            dire(erreur, rougeCarte);
        }
        if (_photoEnAttente.isEmpty()) break;
        // Takes the waiting file and clears the slot in one step. If B and then C are chosen while
        // A is being stored, A is finished, C follows and B is skipped.
        fichier = std::exchange(_photoEnAttente, QString());
    }
    // Lowered only after the last waiting file, so a choice made between two saves is still queued
    // rather than starting a second loop.
    _savingPhoto = false;
    rafraichir();
}

void CarteDesignerScreen::_savePresetTweaks() { prefs().setString(_profil.cleReglages, ecrireReglages(_tweaks)); }

// Removing the entry is enough: `face` then reads a default setting for this preset.
void CarteDesignerScreen::_reinitialiserReglage()
{
    _tweaks.remove(_model);
    rafraichir();
    _savePresetTweaks();
}

QCoro::Task<> CarteDesignerScreen::_openPresetTweakEditor()
{
    QPointer<CarteDesignerScreen> moi(this);
    // The dialog works on a snapshot of the card. Its `modele` is used again below, so the result
    // is filed under the preset that was being adjusted.
    FaceCarte f = face(_titulaire, CibleFace::Ecran);
    f.photo = photoDe(_titulaire);
    auto* dialogue = new ReglagesPresetDialog(f, this);
    QPointer<ReglagesPresetDialog> garde(dialogue);
    dialogue->open();
    co_await qCoro(dialogue, &QDialog::finished);
    // The dialog is a child of the screen and can be destroyed with it, so both are tested before
    // its result is read.
    if (!moi || !garde) co_return;
    const bool applique = garde->result() == QDialog::Accepted;
    const ReglagePreset r = garde->reglage();
    garde->deleteLater();
    if (!applique) co_return;
    // Settings that change nothing are removed instead of stored, which keeps the map to real
    // adjustments.
    if (r.neutre()) _tweaks.remove(f.modele);
    else _tweaks.insert(f.modele, r);
    rafraichir();
    _savePresetTweaks();
}

void CarteDesignerScreen::_dupliquer()
{
    const ModeleCarte* m = _customSel();
    if (!m) return;
    // The copy is completed, name included, before the append: `m` leads into `_customs`, which
    // may move its elements when it grows.
    ModeleCarte copie = *m;
    copie.id = nouvelIdModele();
    copie.name = m->name + QStringLiteral(" (copie)");
    _customs << copie;
    _selectedCustomId = copie.id;
    remplirPuces();
    rafraichir();
    _saveTemplates();
    _persistSelection();
}

QCoro::Task<> CarteDesignerScreen::_deleteCustom()
{
    const ModeleCarte* m = _customSel();
    if (!m) co_return;
    QPointer<CarteDesignerScreen> moi(this);
    // From the wait on, only this copied id is used, since the list may have changed and `m` with
    // it.
    const QString id = m->id;
    const bool oui = co_await outils_ecrans::confirmer(this, QStringLiteral("supprimerModele"), QStringLiteral("Supprimer le modèle"),
                                                   QStringLiteral("Supprimer « ") + m->name + QStringLiteral(" » ?"), QStringLiteral("Annuler"),
                                                   QStringLiteral("Supprimer"));
    if (!moi || !oui) co_return;
    _customs.removeIf([&id](const ModeleCarte& t) { return t.id == id; });
    // The selection may have moved to another template while the question was open; it is cleared
    // only if it still names the deleted one.
    if (_selectedCustomId == id) _selectedCustomId.clear();
    remplirPuces();
    rafraichir();
    _saveTemplates();
    _persistSelection();
}

QCoro::Task<> CarteDesignerScreen::_openTemplateEditor(std::optional<ModeleCarte> existing)
{
    QPointer<CarteDesignerScreen> moi(this);
    const bool nouveau = !existing;
    // Works on a copy, taken from the given template or blank in the current palette, so a
    // cancelled edit leaves the list untouched.
    const ModeleCarte m = existing ? *existing : ModeleCarte::blank(_palette);
    FaceCarte f = face(_titulaire, CibleFace::Ecran);
    f.photo = photoDe(_titulaire);
    EditeurModeleCarte::Libelles libelles;
    if (_genre == Genre::Abonne) {
        libelles.numeroVerso = QStringLiteral("N° Abonné (verso)");
        libelles.numeroBas = QStringLiteral("N° Abonné en bas du recto");
    }
    auto* editeur = new EditeurModeleCarte(m, nouveau, donneesCarte(f), libelles,
                                           [](const QString& fichier) { return PhotoService::compressFile(fichier, 1100, 82); }, this);
    // Guards against the editor being destroyed with its parent during the wait; the edited
    // template is copied out before the editor is released.
    QPointer<EditeurModeleCarte> garde(editeur);
    editeur->open();
    co_await qCoro(editeur, &QDialog::finished);
    if (!moi || !garde) co_return;
    const bool enregistre = garde->result() == QDialog::Accepted;
    const ModeleCarte edite = garde->modele();
    garde->deleteLater();
    if (!enregistre) co_return;
    // Looks the template up again by id after the wait. A match is replaced in place and keeps its
    // position; a new template, or one removed meanwhile, is appended, and either way it becomes
    // the selected one.
    bool remplace = false;
    for (ModeleCarte& t : _customs)
        if (t.id == edite.id) {
            t = edite;
            remplace = true;
            break;
        }
    if (!remplace) _customs << edite;
    _selectedCustomId = edite.id;
    remplirPuces();
    rafraichir();
    _saveTemplates();
    _persistSelection();
}

// Applies to presets and to the next blank template; an existing custom template is not changed.
void CarteDesignerScreen::_selectPalette(int index)
{
    _palette = qBound(0, index, 5);
    rafraichir();
    _saveChoice();
}

// Collects the card's data from the current state, with today's date as date of issue. The photo
// is left out on purpose, because the preview takes it at once and the PDF may wait for it;
// callers add it.
FaceCarte CarteDesignerScreen::face(const QVariantMap& titulaire, CibleFace cible) const
{
    FaceCarte f;
    f.genre = _genre;
    f.titulaire = titulaire;
    f.entreprise = _entreprise;
    f.mention = _mention;
    f.afficherNaissance = _showNaissance;
    f.afficherPhoto = _genre == Genre::Travailleur || _showPhoto;
    f.afficherEntree = _showEntree;
    f.modele = _model;
    f.palette = _palette;
    // `value` gives a default setting when this preset was never adjusted.
    f.reglage = _tweaks.value(_model);
    f.delivrance = Horloge::maintenant().date();
    // The file is decoded at each call, one reason why the mass run builds this face once and
    // copies it.
    if (!_logo.isEmpty()) f.logo = QImage(_logo);
    f.donnees = donneesPropres(titulaire, cible);
    return f;
}

// Redraws everything from the members and stores nothing, so it can follow any change of state. It
// expects `construire` to have made the widgets.
void CarteDesignerScreen::rafraichir()
{
    FaceCarte f = face(_titulaire, CibleFace::Ecran);
    f.photo = photoDe(_titulaire);
    const ModeleCarte* perso = _customSel();
    // The two ways of drawing part here: a template is turned into elements first, a preset is
    // drawn straight from the face with its palette and settings.
    if (perso) {
        const auto [recto, verso] = facesPerso(f, CibleFace::Ecran);
        montrerFace(_recto, imageElements(recto, _largeurApercu));
        montrerFace(_verso, imageElements(verso, _largeurApercu));
    } else {
        montrerFace(_recto, imageFace(f, true, _largeurApercu));
        montrerFace(_verso, imageFace(f, false, _largeurApercu));
    }
    const auto marquer = [](QPushButton* chip, bool choisi) {
        chip->setChecked(choisi);
        chip->setStyleSheet(choisi ? QStringLiteral("background:#002060;color:white;border-radius:12px;padding:4px 10px;")
                                   : QStringLiteral("border:1px solid #BDBDBD;border-radius:12px;padding:4px 10px;"));
    };
    for (int i = 0; i < _chips.size(); ++i) marquer(_chips[i], !perso && i == _model);
    // The limit on `_customs.size()` leaves out the last chip, the "Personnalisé" button, which
    // stands for no template.
    for (int i = 0; i < _chipsPerso.size() && i < _customs.size(); ++i) marquer(_chipsPerso[i], perso && _customs.at(i).id == _selectedCustomId);
    _actionsPerso->setVisible(perso != nullptr);
    _reinitialiser->setVisible(_tweaks.contains(_model) && !_tweaks.value(_model).neutre());
    _reglagesPreset->setVisible(perso == nullptr);
    for (int i = 0; i < _swatches.size(); ++i) {
        const Palette& p = palettes().at(i);
        // The stops at 0.7 and 0.71 are so close that the colours meet in a sharp diagonal edge:
        // main colour on one side, accent on the other.
        _swatches[i]->setStyleSheet(QStringLiteral("background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 %1,stop:0.7 %1,stop:0.71 %2,stop:1 %2);border:%3;"
                                                   "border-radius:6px;")
                                        .arg(QColor::fromRgba(p.primaire).name(), QColor::fromRgba(p.accent).name(),
                                             i == _palette ? QStringLiteral("3px solid black") : QStringLiteral("1px solid #BDBDBD")));
    }
    if (_naissance) {
        // Without the blockers, `setChecked` would emit `toggled`, whose handler calls this method
        // again and saves the choice.
        const QSignalBlocker b1(_naissance), b2(_entree);
        _naissance->setChecked(_showNaissance);
        _entree->setChecked(_showEntree);
        const QString naissance = valeur(_titulaire.value(QStringLiteral("date_naissance"))),
                      entree = valeur(_titulaire.value(QStringLiteral("date_entree")));
        _sousNaissance->setText(naissance.isEmpty() ? QStringLiteral("Non renseignée pour ce travailleur") : QStringLiteral("Né(e) le ") + naissance);
        _sousEntree->setText(entree.isEmpty() ? QStringLiteral("Non renseignée pour ce travailleur") : QStringLiteral("Depuis le ") + entree);
    }
    _aidePhoto->setText(_savingPhoto ? QStringLiteral("Enregistrement de la photo…")
                                     : QStringLiteral("Appuyez sur la photo pour la changer (caméra, galerie ou webcam)."));
    _progresPhoto->setVisible(_savingPhoto);
    _une->setEnabled(!_busy);
    if (_masse) _masse->setEnabled(!_busy);
}

// Says nothing when the screen is no longer the one displayed, so a late result does not appear
// over another screen.
void CarteDesignerScreen::dire(const QString& m, const QColor& couleur)
{
    if (ecranToujoursAffiche(this)) BarreMessage::afficher(this, m, couleur);
}

QCoro::Task<> CarteDesignerScreen::_genererPdf()
{
    // One generation at a time, single or mass: both share `_busy`, which also disables the two
    // buttons.
    if (_busy) co_return;
    QPointer<CarteDesignerScreen> moi(this);
    _busy = true;
    rafraichir();
    const QString base = QStringLiteral("carte_") + donneesCarte(face(_titulaire)).numero;
    // The time in milliseconds keeps a new file apart from an earlier one for the same card, which
    // may still be open in the viewer.
    const QString chemin = Dossiers::temporaire() + QLatin1Char('/') + nomFichier(base) + QLatin1Char('_') + QString::number(Horloge::msDepuisEpoque()) +
                           QStringLiteral(".pdf");
    QString erreur;
    QImage photo;
    // No download is made for a photo the card will not show.
    if (_genre == Genre::Travailleur || _showPhoto) {
        photo = co_await photoCarte(_titulaire);
        if (!moi) co_return;
    }
    {
        // The inner block ends the document's life before the file is offered for printing,
        // sharing or copying.
        DocumentCartes doc(chemin);
        FaceCarte f = face(_titulaire);
        f.photo = photo;
        if (_customSel()) {
            const auto [recto, verso] = facesPerso(f, CibleFace::Pdf);
            doc.ajouter(recto, verso);
        } else {
            doc.ajouter(f);
        }
        if (!doc.terminer()) erreur = QStringLiteral("écriture du PDF impossible");
    }
    if (!erreur.isEmpty()) {
        dire(QStringLiteral("Erreur génération : ") + erreur, rougeCarte);
    } else {
        _dernier = chemin;
        co_await _showPdfOptions(chemin, base);
        if (!moi) co_return;
    }
    // Reached after the options have been dealt with, so the buttons stay disabled until then.
    _busy = false;
    rafraichir();
}

// Draws all the holders into one PDF, with a progress window and a way to cancel. The file is
// written under a provisional name, closed, then renamed or removed according to the outcome. Each
// wait is followed by a test that the screen still exists.
QCoro::Task<> CarteDesignerScreen::_genererMasse()
{
    if (_busy || _liste.isEmpty()) co_return;
    QPointer<CarteDesignerScreen> moi(this);
    _busy = true;
    _annule = false;
    rafraichir();
    auto* progres = new QDialog(this);
    progres->setObjectName(QStringLiteral("progresCartes"));
    progres->setWindowTitle(QStringLiteral("Cartes"));
    progres->setModal(true);
    auto* v = new QVBoxLayout(progres);
    auto* barre = new QProgressBar(progres);
    barre->setRange(0, 0);
    v->addWidget(barre);
    auto* texteProgres = new QLabel(QStringLiteral("Préparation…"), progres);
    texteProgres->setObjectName(QStringLiteral("texteProgres"));
    v->addWidget(texteProgres);
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), progres);
    annuler->setObjectName(QStringLiteral("Annuler"));
    // Only raises a flag; the loop reads it before the next holder, so a card already begun is
    // finished.
    connect(annuler, &QPushButton::clicked, this, [this] { _annule = true; });
    v->addWidget(annuler);
    progres->open();
    QPointer<QDialog> gProgres(progres);

    // Switches on the time-out count in `photoCarte`, which starts from zero so that an earlier
    // run has no influence.
    _enMasse = true;
    _delaisDepasses = 0;
    QString erreurPreparation;
    try {
        co_await avantMasse();
    } catch (const std::exception& e) {
        erreurPreparation = QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    // Undoes by hand what was set up above, mode, window and `_busy`, because the method ends
    // before the common closing steps.
    if (!erreurPreparation.isEmpty()) {
        _enMasse = false;
        if (gProgres) gProgres->deleteLater();
        dire(QStringLiteral("Erreur : ") + erreurPreparation, rougeCarte);
        _busy = false;
        rafraichir();
        co_return;
    }
    // A copy, since a photo saved during the run writes into `_liste` while this loop is waiting.
    const QVariantList liste = _liste;
    const QString chemin = Dossiers::temporaire() + QLatin1Char('/') + _profil.baseMasse + QString::number(Horloge::msDepuisEpoque()) + QStringLiteral(".pdf");
    auto doc = std::make_unique<DocumentCartes>(chemin);
    // Common data, logo included, are prepared once; each holder's card starts as a copy and
    // replaces only the holder's own fields.
    FaceCarte modeleFace = face(_titulaire);
    int n = 0;
    for (const QVariant& ligne : liste) {
        if (_annule) break;
        FaceCarte f = modeleFace;
        f.titulaire = ligne.toMap();
        f.donnees = donneesPropres(f.titulaire, CibleFace::Pdf);
        // A photo that cannot be decoded or fetched leaves the initials; the run goes on (the reason is logged).
        if (f.afficherPhoto) {
            QImage photo = co_await photoCarte(f.titulaire);
            if (!moi) co_return;
            f.photo = photo;
        }
        if (_customSel()) {
            const auto [recto, verso] = facesPerso(f, CibleFace::Pdf);
            doc->ajouter(recto, verso);
        } else {
            doc->ajouter(f);
        }
        ++n;
        // The label belongs to the progress window, so the guard on the window covers it too.
        if (gProgres) texteProgres->setText(QStringLiteral("Cartes générées : %1 / %2").arg(n).arg(liste.size()));
        // Lets the cancel button and the screen breathe between two holders.
        QTimer attente;
        attente.setSingleShot(true);
        attente.start(0);
        co_await qCoro(&attente, &QTimer::timeout);
        if (!moi) co_return;
    }
    _enMasse = false;
    // Runs after a cancelled run as well, since the loop merely stops early.
    co_await apresMasse();
    if (!moi) co_return;
    if (gProgres) gProgres->deleteLater();
    // The document is finished and released even when cancelled, so that the file is closed before
    // it is removed or renamed.
    const bool ecrit = doc->terminer();
    doc.reset();
    if (_annule) {
        QFile::remove(chemin);
        dire(QStringLiteral("Génération annulée (%1 carte(s)).").arg(n), navy);
    } else if (!ecrit) {
        dire(QStringLiteral("Erreur : écriture du PDF impossible"), rougeCarte);
    } else {
        // The name carries the number of cards, known only now: 25 cards give `baseMasse` followed
        // by 25, then the time.
        const QString base = _profil.baseMasse + QString::number(n);
        const QString final = Dossiers::temporaire() + QLatin1Char('/') + base + QLatin1Char('_') + QString::number(Horloge::msDepuisEpoque()) + QStringLiteral(".pdf");
        // `QFile::rename` does not replace an existing file, so the target is cleared first.
        QFile::remove(final);
        QFile::rename(chemin, final);
        _dernier = final;
        co_await _showPdfOptions(final, base);
        if (!moi) co_return;
    }
    _busy = false;
    rafraichir();
}

// Path and name are taken by value, as they are used after the wait. The answer is compared with
// the labels themselves, so a label changed in the list must be changed in its branch too; an
// answer matching none does nothing.
QCoro::Task<> CarteDesignerScreen::_showPdfOptions(QString chemin, QString base)
{
    if (!ecranToujoursAffiche(this)) co_return;
    QPointer<CarteDesignerScreen> moi(this);
    const QStringList actions{QStringLiteral("Imprimer"), QStringLiteral("Partager"), QStringLiteral("Afficher"), QStringLiteral("Sauvegarder")};
    const QString choix = co_await outils_ecrans::demanderAction(this, QStringLiteral("carteGeneree"), QStringLiteral("Carte générée"), QStringLiteral("Choisissez une action"), actions);
    if (!moi) co_return;
    if (choix == QLatin1String("Imprimer")) {
        QFile f(chemin);
        QByteArray octets;
        // The whole file is read into memory first, so printing works on these bytes and no longer
        // on the file.
        if (f.open(QIODevice::ReadOnly)) octets = f.readAll();
        OptionsImpression options;
        options.name = base;
        try {
            co_await ImpressionRoutee::layoutPdf(constructeurFixe(octets), UsageImpression::document, options);
        } catch (const std::exception& e) {
            if (moi) dire(QStringLiteral("Impression impossible : ") + QString::fromUtf8(e.what()), rougeCarte);
        }
    } else if (choix == QLatin1String("Partager")) {
        partagerFichier(chemin, QString());
    } else if (choix == QLatin1String("Afficher")) {
        if (auto* nav = navigateurDe(this)) nav->push(new LirePDF(chemin));
    } else if (choix == QLatin1String("Sauvegarder")) {
        const QString dossier = Dossiers::norvanta();
        QDir().mkpath(dossier);
        const QString cible = dossier + QLatin1Char('/') + nomFichier(base) + QLatin1Char('_') + Horloge::maintenant().toString(QStringLiteral("yyMMdd_HHmmss")) +
                              QStringLiteral(".pdf");
        // `QFile::copy` refuses an existing target, so a file saved within the same second is
        // replaced by removing it first.
        QFile::remove(cible);
        if (QFile::copy(chemin, cible)) {
            // From here the saved copy, not the temporary file, counts as the latest document.
            _dernier = cible;
            if (auto* nav = navigateurDe(this)) nav->push(new LirePDF(cible));
        }
    }
}
}
