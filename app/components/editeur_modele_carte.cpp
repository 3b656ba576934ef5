/*
 * Edits a card template through widgets that write straight into a private copy, `_m`, and then
 * call `rafraichir`, which brings the widgets and both previews back in line with it. The
 * constructor builds the rows from top to bottom, and settings add a function to `_misesAJour`
 * that copies their value from the model to their widget. Data thus goes from widget to model to
 * all widgets, and the updates are written so that they don't set off the handlers again. The name
 * field stays out of this loop: it is read once more when the caller asks for the result.
 */
#include "components/editeur_modele_carte.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "components/interrupteur.h"
#include "services/paquet_modeles_carte.h"
#include "plateforme/canaux.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include <QButtonGroup>
#include <QCborMap>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace zolt::cartes {

namespace {
const char* const styleChoisi = "background:#002060;color:white;border-radius:12px;padding:4px 10px;";
const char* const styleLibre = "border:1px solid #BDBDBD;border-radius:12px;padding:4px 10px;";

// Rounds to a whole percentage, so 0.85 gives "85". Cutting instead would go wrong on values such
// as 1.15, whose product with 100 falls just under 115 in binary.
QString pourcent(double v) { return QString::number(std::llround(v * 100)); }

// Reads the file at each call. The result is null both when the path is refused and when the
// picture can't be decoded, so a single null test covers both.
QImage imageSi(const QString& chemin) { return fichierUtilisable(chemin) ? QImage(chemin) : QImage(); }
}

// The order of the calls is the order on screen, since the helpers append to the same column. The
// first `rafraichir` has to stay at the end: it uses `_police`, `_resetMarges` and the updates
// registered along the way.
EditeurModeleCarte::EditeurModeleCarte(const ModeleCarte& modele, bool nouveau, const DonneesCarte& titulaire, const Libelles& libelles,
                                       Compresseur compresser, QWidget* parent)
    : DialogueCarte(QStringLiteral("editeurModeleCarte"), nouveau ? QStringLiteral("Nouveau modèle personnalisé") : QStringLiteral("Modifier le modèle"),
                    QStringLiteral("Enregistrer"), parent),
      _m(modele), _titulaire(titulaire), _libelles(libelles), _compresser(std::move(compresser))
{
    // The local variable hides the method of the same name, hence the explicit `this->`.
    QWidget* contenu = this->contenu();
    QVBoxLayout* lignes = colonne();
    auto* libNom = new QLabel(QStringLiteral("Nom du modèle"), contenu);
    _nom = new QLineEdit(_m.name, contenu);
    _nom->setObjectName(QStringLiteral("Nom du modèle"));
    _nom->setAccessibleName(QStringLiteral("Nom du modèle"));
    libNom->setBuddy(_nom);
    // The text is kept as typed, spaces included, and no refresh follows; `modele` does the
    // trimming.
    connect(_nom, &QLineEdit::textEdited, this, [this](const QString& t) { _m.name = t; });
    lignes->addWidget(libNom);
    lignes->addWidget(_nom);

    section(QStringLiteral("Image de fond"));
    lignes->addWidget(ligneFond(true));
    lignes->addWidget(ligneFond(false));

    section(QStringLiteral("Police"));
    _police = new QComboBox(contenu);
    _police->setObjectName(QStringLiteral("Police"));
    _police->setAccessibleName(QStringLiteral("Police"));
    // This entry must stay at index 0, the row that `rafraichir` falls back to when the template's
    // font is not in the list.
    _police->addItem(QStringLiteral("Défaut"), QString());
    for (const QString& f : famillesModele()) {
        _police->addItem(f, f);
        // The row is displayed in its own typeface, while its data remains the name that the
        // template stores.
        QFont police(familleModele(f));
        police.setPointSizeF(14);
        _police->setItemData(_police->count() - 1, police, Qt::FontRole);
    }
    // `activated` answers to the user's choice only, unlike `currentIndexChanged`, which would
    // also follow changes made by code.
    connect(_police, &QComboBox::activated, this, [this](int i) {
        _m.font = _police->itemData(i).toString();
        rafraichir();
    });
    lignes->addWidget(_police);

    // Each division count gives a step of 0.05: (1.35 - 0.85) / 10, (1.3 - 0.7) / 12, (1.5 - 0.7)
    // / 16, and below (1.8 - 0.6) / 24. Change a range and its count together, because `curseur`
    // rounds values to hundredths and a finer step would come out uneven.
    curseur(QStringLiteral("Taille du texte : "), &ModeleCarte::fontScale, 0.85, 1.35, 10, false);
    curseur(QStringLiteral("Taille du QR (verso) : "), &ModeleCarte::qrScale, 0.7, 1.3, 12, false);
    curseur(QStringLiteral("Taille de la photo (recto) : "), &ModeleCarte::photoScale, 0.7, 1.5, 16, false);
    section(QStringLiteral("Tailles détaillées (par élément)"), QStringLiteral("Réglez la taille de chaque texte séparément."));
    curseur(QStringLiteral("Nom (recto)"), &ModeleCarte::rectoNameScale, 0.6, 1.8, 24, true);
    curseur(QStringLiteral("Infos (recto)"), &ModeleCarte::rectoInfoScale, 0.6, 1.8, 24, true);
    curseur(QStringLiteral("Nom (verso)"), &ModeleCarte::versoNameScale, 0.6, 1.8, 24, true);
    curseur(_libelles.numeroVerso, &ModeleCarte::versoMatriculeScale, 0.6, 1.8, 24, true);
    curseur(QStringLiteral("Texte scan (verso)"), &ModeleCarte::versoScanScale, 0.6, 1.8, 24, true);

    // Chips acting as radio buttons: the one of the value is checked.
    const auto puces = [this, contenu, lignes](const QStringList& textes, std::function<int()> lire, std::function<void(int)> ecrire) {
        auto* ligne = new QHBoxLayout;
        QList<QPushButton*> boutons;
        for (int i = 0; i < textes.size(); ++i) {
            auto* b = new QPushButton(textes.at(i), contenu);
            b->setObjectName(textes.at(i));
            b->setAccessibleName(textes.at(i));
            b->setCheckable(true);
            // The chip's position is the value written, so the order of `textes` must match the
            // numbers the model uses. A click first flips the checkable button; clicking the chip
            // already chosen would leave it unchecked if the refresh didn't check it again.
            connect(b, &QPushButton::clicked, this, [this, i, ecrire] {
                ecrire(i);
                rafraichir();
            });
            ligne->addWidget(b);
            boutons << b;
        }
        ligne->addStretch();
        lignes->addLayout(ligne);
        // `boutons` and `lire` are copied, because this function runs long after the constructor's
        // locals are gone. A value that matches no index leaves all the chips unchecked.
        _misesAJour << [boutons, lire] {
            for (int i = 0; i < boutons.size(); ++i) {
                boutons[i]->setChecked(i == lire());
                boutons[i]->setStyleSheet(QString::fromLatin1(i == lire() ? styleChoisi : styleLibre));
            }
        };
    };
    section(QStringLiteral("Casse du nom (recto & verso)"));
    puces({QStringLiteral("Normal"), QStringLiteral("MAJUSCULES"), QStringLiteral("minuscules"), QStringLiteral("Première Lettre")},
          [this] { return _m.nameCase; }, [this](int i) { _m.nameCase = i; });

    section(QStringLiteral("Éléments affichés"));
    // Pointers to members let one loop body serve both flags: each row carries the field it edits,
    // its title and its note.
    for (auto [champ, texte, sous] :
         {std::tuple{&ModeleCarte::showHeader, QStringLiteral("En-tête (école, logo, année)"), QStringLiteral("Masquez-le si votre image de fond le contient déjà.")},
          std::tuple{&ModeleCarte::showBottomMatricule, _libelles.numeroBas,
                     QStringLiteral("Le matricule figure déjà dans les infos ; laissez masqué pour éviter le doublon.")}}) {
        auto* h = new QHBoxLayout;
        auto* v = new QVBoxLayout;
        v->addWidget(new QLabel(texte, contenu));
        auto* note = new QLabel(sous, contenu);
        note->setWordWrap(true);
        note->setStyleSheet(QStringLiteral("color:#757575;font-size:11px;"));
        v->addWidget(note);
        h->addLayout(v, 1);
        auto* inter = new Interrupteur(contenu);
        inter->setObjectName(texte);
        inter->setAccessibleName(texte);
        h->addWidget(inter);
        lignes->addLayout(h);
        // `champ = champ` makes a real copy of the structured binding, which a lambda could not
        // capture by its plain name before C++20.
        connect(inter, &QAbstractButton::toggled, this, [this, champ = champ](bool oui) {
            _m.*champ = oui;
            rafraichir();
        });
        _misesAJour << [this, inter, champ = champ] {
            // `toggled` also fires when code changes the state; without the blocker this update
            // would start a second refresh inside the first.
            const QSignalBlocker b(inter);
            inter->setChecked(_m.*champ);
        };
    }

    section(QStringLiteral("Ajuster le bloc du verso"), QStringLiteral("Décalez le contenu (QR, nom, matricule…) pour l'accorder à votre fond."));
    // Here 40 divisions over 0 to 40 make steps of one unit, so the value is shown as a whole
    // number and not as a percentage.
    curseur(QStringLiteral("Marge haut"), &ModeleCarte::vTop, 0, 40, 40, true, true);
    curseur(QStringLiteral("Marge bas"), &ModeleCarte::vBottom, 0, 40, 40, true, true);
    curseur(QStringLiteral("Marge gauche"), &ModeleCarte::vLeft, 0, 40, 40, true, true);
    curseur(QStringLiteral("Marge droite"), &ModeleCarte::vRight, 0, 40, 40, true, true);
    _resetMarges = new QPushButton(QStringLiteral("Réinitialiser les marges"), contenu);
    _resetMarges->setObjectName(QStringLiteral("Réinitialiser les marges"));
    _resetMarges->setFlat(true);
    connect(_resetMarges, &QPushButton::clicked, this, [this] {
        // The refresh moves the four sliders back to zero and then hides this button, as no margin
        // is left to reset.
        _m.vTop = _m.vBottom = _m.vLeft = _m.vRight = 0;
        rafraichir();
    });
    lignes->addWidget(_resetMarges, 0, Qt::AlignLeft);

    section(QStringLiteral("Couleur du texte"));
    puces({QStringLiteral("Texte sombre"), QStringLiteral("Texte clair")}, [this] { return _m.lightText ? 1 : 0; },
          [this](int i) { _m.lightText = i == 1; });

    section(QStringLiteral("Couleur d'accent"));
    auto* nuancier = new QHBoxLayout;
    QList<QPushButton*> teintes;
    // The model keeps the position in `palettes()`, not the colours, so reordering that list would
    // change the look of existing templates.
    for (int i = 0; i < int(palettes().size()); ++i) {
        auto* s = new QPushButton(contenu);
        s->setObjectName(QStringLiteral("accent_%1").arg(i));
        s->setAccessibleName(QString::fromUtf8(palettes().at(i).nom));
        s->setFixedSize(40, 32);
        connect(s, &QPushButton::clicked, this, [this, i] {
            _m.paletteIndex = i;
            rafraichir();
        });
        nuancier->addWidget(s);
        teintes << s;
    }
    nuancier->addStretch();
    lignes->addLayout(nuancier);
    _misesAJour << [this, teintes] {
        for (int i = 0; i < teintes.size(); ++i) {
            const Palette& p = palettes().at(i);
            // The accent shows as a dot in the lower right corner of the primary tile.
            teintes[i]->setStyleSheet(QStringLiteral("background:qradialgradient(cx:0.8,cy:0.78,radius:0.2,fx:0.8,fy:0.78,stop:0 %2,stop:0.68 %2,"
                                                     "stop:0.7 %1,stop:1 %1);border:%3;border-radius:8px;")
                                          .arg(QColor::fromRgba(p.primaire).name(), QColor::fromRgba(p.accent).name(),
                                               i == _m.paletteIndex ? QStringLiteral("2.5px solid black") : QStringLiteral("none")));
        }
    };
    lignes->addStretch();

    rafraichir();
}

// Works on another copy, so the fallback name appears neither in the field nor in `_m`. Reading
// the field directly also takes in text set by code, for which `textEdited` stays silent.
ModeleCarte EditeurModeleCarte::modele() const
{
    ModeleCarte m = _m;
    m.name = _nom->text().trimmed();
    if (m.name.isEmpty()) m.name = QStringLiteral("Mon modèle");
    return m;
}

// Ties a slider with positions 0 to `divisions` to one field of the model, in both directions.
// Position i stands for min + i * pas: with 0.6, 1.8 and 24, `pas` is 0.05 and position 8 means
// 1.0. `divisions` must be above zero and `max` above `min`, since both enter a division. In the
// non-compact form a label above the slider holds the name and the value together, which is why
// those names end with a colon and a space.
void EditeurModeleCarte::curseur(const QString& nom, double ModeleCarte::* champ, double min, double max, int divisions, bool compact, bool entier)
{
    const double pas = (max - min) / divisions;
    QSlider* s = nullptr;
    QLabel* valeur = nullptr;
    if (compact) {
        const Curseur c = curseurCompact(nom, divisions);
        s = c.curseur;
        valeur = c.valeur;
    } else {
        s = new QSlider(Qt::Horizontal, contenu());
        s->setObjectName(nom.trimmed());
        s->setAccessibleName(nom.trimmed());
        s->setRange(0, divisions);
        s->setPageStep(1);
        valeur = new QLabel(contenu());
        valeur->setObjectName(nom.trimmed() + QStringLiteral(" valeur"));
        valeur->setBuddy(s);
        colonne()->addWidget(valeur);
        colonne()->addWidget(s);
    }
    connect(s, &QSlider::valueChanged, this, [this, champ, min, pas](int i) {
        // Snapped to the step (0.05 or 1), without the binary remainder of the sum.
        _m.*champ = std::round((min + i * pas) * 100) / 100;
        rafraichir();
    });
    _misesAJour << [this, s, valeur, champ, min, max, pas, nom, compact, entier] {
        const double v = _m.*champ;
        // Without the blocker, a position that was clamped or snapped would be written back, and
        // merely opening a template could alter it.
        const QSignalBlocker b(s);
        // The reverse of the position formula: 1.0 between 0.6 and 1.8 gives 0.4 / 0.05 = 8. A
        // value beyond the range, such as 2.0, puts the knob at the last position, 24, but stays
        // 2.0 in the model until the user moves the slider.
        s->setValue(int(std::lround((std::clamp(std::isfinite(v) ? v : min, min, max) - min) / pas)));
        // `entier` is tested first because the margin sliders are compact too.
        if (entier) valeur->setText(QString::number(std::llround(v)));
        else if (compact) valeur->setText(pourcent(v) + QStringLiteral("%"));
        else valeur->setText(nom + pourcent(v) + QStringLiteral(" %"));
        s->setToolTip(entier ? QString::number(std::llround(v)) : pourcent(v) + QStringLiteral(" %"));
    };
}

// Builds the row for one side; `recto` is captured by the handlers, which pick the matching path
// in `_m` each time they run. The row is a child of `contenu()`, and the caller only has to place
// it.
QWidget* EditeurModeleCarte::ligneFond(bool recto)
{
    auto* ligne = new QWidget(contenu());
    auto* h = new QHBoxLayout(ligne);
    h->setContentsMargins(0, 0, 0, 0);
    const QString libelle = recto ? QStringLiteral("Fond recto") : QStringLiteral("Fond verso");
    auto* vignette = new QLabel(ligne);
    vignette->setObjectName(libelle + QStringLiteral(" vignette"));
    vignette->setFixedSize(44, 28);
    vignette->setAlignment(Qt::AlignCenter);
    h->addWidget(vignette);
    auto* choisir = new QPushButton(libelle, ligne);
    choisir->setObjectName(libelle);
    choisir->setAccessibleName(libelle);
    poserIcone(choisir, QStringLiteral("photo_library"), QColor(0x00, 0x20, 0x60));
    connect(choisir, &QPushButton::clicked, this, [this, recto] { choisirFond(recto); });
    h->addWidget(choisir, 1);
    auto* retirer = new QToolButton(ligne);
    retirer->setObjectName(libelle + QStringLiteral(" retirer"));
    retirer->setToolTip(QStringLiteral("Retirer"));
    retirer->setAccessibleName(QStringLiteral("Retirer"));
    poserIcone(retirer, QStringLiteral("close"), QColor(0x61, 0x61, 0x61));
    // Only the path is forgotten. The copied file stays on disk, as the caller's template may
    // still name it if the edit is cancelled.
    connect(retirer, &QToolButton::clicked, this, [this, recto] {
        (recto ? _m.rectoBg : _m.versoBg).clear();
        rafraichir();
    });
    h->addWidget(retirer);
    _misesAJour << [this, recto, vignette, retirer] {
        const QString& chemin = recto ? _m.rectoBg : _m.versoBg;
        const QImage image = imageSi(chemin);
        if (image.isNull()) {
            vignette->setPixmap(pixmapIcone(QStringLiteral("image"), 20, QColor(0x9E, 0x9E, 0x9E)));
            vignette->setStyleSheet(QStringLiteral("background:#EEEEEE;border-radius:4px;"));
        } else {
            vignette->setStyleSheet(QString());
            // Scales until the thumbnail is covered, then keeps the top left 44 by 28 pixels. A
            // 1600 by 900 picture becomes about 49 by 28 and loses a strip on its right.
            vignette->setPixmap(QPixmap::fromImage(image.scaled(QSize(44, 28), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation).copy(0, 0, 44, 28)));
        }
        // This depends on the path, not on the image: a background whose file can't be read shows
        // the placeholder icon and can still be removed.
        retirer->setVisible(!chemin.isEmpty());
    };
    return ligne;
}

QCoro::Task<> EditeurModeleCarte::choisirFond(bool recto)
{
    // Guards the code after the picker: the pointer turns null if the editor is destroyed in the
    // meantime, and members must not be used from then on.
    QPointer<EditeurModeleCarte> moi(this);
    QWidget* ecran = parentWidget();
    const ReponseCanal r = Canaux::instance().appeler(QString::fromLatin1(canal::images), QStringLiteral("choisir"),
                                                      QCborMap{{QStringLiteral("titre"), recto ? QStringLiteral("Fond recto") : QStringLiteral("Fond verso")},
                                                               {QStringLiteral("largeurMax"), 1600},
                                                               {QStringLiteral("qualite"), 90}});
    if (!moi) co_return;
    // A failed call, an answer that is not text or an empty path ends here without a message, and
    // the current background is kept.
    if (!r.ok || !r.valeur.isString() || r.valeur.toString().isEmpty()) co_return;
    QString erreur;
    const QString choisi = r.valeur.toString();
    // The test is needed because calling an empty `std::function` throws.
    const QString petit = _compresser ? _compresser(choisi) : choisi;
    const QString dossier = Dossiers::documents() + QStringLiteral("/card_bg");
    // Each pick keeps its own file: a name already taken moves to the next millisecond.
    qint64 ms = Horloge::msDepuisEpoque();
    while (QFileInfo::exists(dossier + QStringLiteral("/bg_") + QString::number(ms) + QStringLiteral(".jpg"))) ++ms;
    const QString copie = dossier + QStringLiteral("/bg_") + QString::number(ms) + QStringLiteral(".jpg");
    // The order matters: `QFile::copy` doesn't create the folder, and it refuses to replace an
    // existing file, hence the unused name found above.
    if (!QFileInfo::exists(petit)) erreur = QStringLiteral("fichier introuvable");
    else if (!QDir().mkpath(dossier)) erreur = QStringLiteral("dossier card_bg impossible à créer");
    else if (!QFile::copy(petit, copie)) erreur = QStringLiteral("copie impossible");
    // The model changes only after this block, so a failed copy leaves the previous background in
    // place.
    if (!erreur.isEmpty()) {
        BarreMessage::afficher(ecran ? ecran : this, QStringLiteral("Erreur image : ") + erreur, QColor::fromRgba(0xFFF44336));
        co_return;
    }
    (recto ? _m.rectoBg : _m.versoBg) = copie;
    rafraichir();
}

// Called after the handlers change `_m`. It only reads the model; an update that wrote to it could
// undo what the user has just set.
void EditeurModeleCarte::rafraichir()
{
    for (const auto& f : _misesAJour) f();
    _resetMarges->setVisible(_m.vTop != 0 || _m.vBottom != 0 || _m.vLeft != 0 || _m.vRight != 0);
    // A font that is not in the list shows as the first row, but `_m.font` keeps its name until
    // the user picks another.
    const int i = _police->findData(_m.font);
    {
        const QSignalBlocker b(_police);
        _police->setCurrentIndex(i < 0 ? 0 : i);
    }
    apercuRecto()->setFace(rectoModele(_m, _titulaire, imageSi(_m.rectoBg), CibleFace::Ecran, 210));
    apercuVerso()->setFace(versoModele(_m, _titulaire, imageSi(_m.versoBg), CibleFace::Ecran));
}
}
