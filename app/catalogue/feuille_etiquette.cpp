/*
 * Lets the user compose a barcode label in a bottom sheet with a live preview, then builds the PDF
 * and offers to print, show, share or save it. ProduitsScreen::_genererEtiquette opens the sheet,
 * waits for it to close and reads the choices back through its getters. Inside the sheet, a
 * control changes one field and calls majVue, which refreshes the widgets and the preview from
 * those fields. The sheet itself writes no settings: they are stored after it closes, and only if
 * the user asked for the label.
 */
#include "catalogue/feuille_etiquette.h"
#include "catalogue/produits_screen.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/interrupteur.h"
#include "components/navigateur.h"
#include "impression/dialogue_impression.h"
#include "impression/impression_routee.h"
#include "impression/imprimantes_choisies.h"
#include "impression/lire_pdf.h"
#include "impression/ui_impression.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "services/pdf/codes_pdf.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "stock/outils_stock.h"
#include <QDialog>
#include <QFile>
#include <QGridLayout>
#include <QRegularExpression>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

namespace zolt {

using etiquettes::TexteEtiquette;

// The label drawn to scale, 240 pixels wide.
class ApercuEtiquette : public QWidget {
public:
    // Keeps a pointer to the sheet and reads its state at each paint, so no copy has to be kept in
    // step.
    explicit ApercuEtiquette(FeuilleEtiquette* f) : QWidget(f->panneau()), _f(f)
    {
        setObjectName(QStringLiteral("apercuEtiquette"));
        setAccessibleName(QStringLiteral("Aperçu de l'étiquette"));
        setFixedWidth(240);
    }
    // Pixels per millimetre: 240 / 70 is about 3.43 for a 70 mm label. The floor of 1 avoids a
    // division by zero while a custom width of 0 stands in the field.
    double echelle() const { return 240.0 / std::max(1.0, _f->largeur()); }
    // A 70 × 50 label gives 171 pixels. The bounds keep odd sizes usable at the cost of
    // proportion: 50 × 100 would need 480 and is shown at 320.
    int hauteurApercu() const { return int(std::clamp(_f->hauteur() * echelle(), 70.0, 320.0)); }
    QSize sizeHint() const override { return {240, hauteurApercu()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const double s = echelle();
        // The half-pixel offset puts the one-pixel border on pixel centres, and 239 keeps its
        // right edge inside the widget.
        const QRectF cadre(0.5, 0.5, 239, hauteurApercu() - 1);
        p.fillRect(cadre, Qt::white);
        p.setPen(QColor(0x9E, 0x9E, 0x9E));
        p.drawRect(cadre);
        const double utile = _f->largeurUtile();
        // The same box as in construirePdf: the width the printer cannot reach is taken off on the
        // right, beside the margin.
        const QRectF dedans = cadre.adjusted(_f->marge() * s, _f->margeHaut() * s, -(_f->largeur() - utile + _f->marge()) * s, -_f->marge() * s);
        // Large margins on a tiny label can use up the whole box; the empty frame is then all that
        // is drawn.
        if (dedans.width() <= 2 || dedans.height() <= 2) return;
        p.setClipRect(dedans);
        // The share applies to the preview's height: 0.55 of 171 pixels is about 94. At least 24
        // pixels are kept so the bars can be seen, and 20 are left for the rest.
        const double hCode = std::clamp(_f->fraction() * hauteurApercu(), 24.0, std::max(24.0, hauteurApercu() - 20.0));
        struct Texte {
            QFont police;
            QColor couleur;
            QString texte;
            int lignes;
        };
        QList<Texte> textes;
        double total = hCode + 2;
        for (const auto& l : _f->lignes()) {
            // Hidden or blank lines take no room, as in the PDF.
            if (!l.visible || l.contenu.trimmed().isEmpty()) continue;
            QFont police = font();
            police.setPointSizeF(l.taille);
            police.setBold(l.gras);
            textes.append({police, QColor::fromRgba(l.couleur), l.contenu.trimmed(), l.lignes});
            // Reserves the height of every line the text may use, before it is known how many it
            // fills.
            total += QFontMetricsF(police).height() * l.lignes;
        }
        // Same rule as the PDF: centre when there is room to spare, otherwise start at the top.
        double y = _f->centrer() ? dedans.top() + std::max(0.0, (dedans.height() - total) / 2) : dedans.top();
        CodesPdf::dessiner(p, QRectF(dedans.left(), y, dedans.width(), hCode), TypeCode::Code128, _f->_barcode);
        y += hCode + 2;
        for (const auto& t : textes) {
            p.setFont(t.police);
            p.setPen(t.couleur);
            const QFontMetricsF m(t.police);
            const double h = m.height() * t.lignes;
            // A single-line text that is too wide ends in an ellipsis; a longer allowance is
            // wrapped at words by drawText.
            const QString texte = t.lignes <= 1 ? m.elidedText(t.texte, Qt::ElideRight, dedans.width()) : t.texte;
            p.drawText(QRectF(dedans.left(), y, dedans.width(), h), int(Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap), texte);
            // Moves down by the height the wrapped text really takes, limited to its allowance.
            // The huge rectangle height lets the measure run past that limit before it is capped.
            y += t.lignes <= 1 ? m.height() : std::min(h, m.boundingRect(QRectF(0, 0, dedans.width(), 1e6), Qt::TextWordWrap, texte).height());
        }
    }

private:
    FeuilleEtiquette* _f;
};

namespace {
// The chips belong to no exclusive group, and a click toggles the chip by itself. Each handler
// must therefore end in majVue, which sets the checked state again; otherwise clicking the
// selected chip would clear it.
QPushButton* feChip(const QString& texte, const QString& nom, QWidget* parent)
{
    auto* b = new QPushButton(texte, parent);
    b->setObjectName(nom);
    b->setAccessibleName(texte);
    b->setCheckable(true);
    b->setStyleSheet(QStringLiteral("QPushButton{border:1px solid #B0BEC5;border-radius:14px;padding:4px 12px;}"
                                    "QPushButton:checked{background:#002060;color:white;border-color:#002060;}"));
    return b;
}

QLabel* feTitre(const QString& t, QWidget* parent)
{
    auto* l = new QLabel(t, parent);
    l->setStyleSheet(QStringLiteral("font-weight:bold;margin-top:6px;"));
    return l;
}

// Rounds to whole millimetres: 57.2 reads "57".
QString feMm(double v) { return QString::number(v, 'f', 0); }

// Chips in rows that wrap at the sheet's width.
QWidget* feRangee(const QList<QPushButton*>& chips, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* l = new QGridLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    // Four chips to a row whatever the width: the chip at index 5 goes to row 1, column 1.
    for (int i = 0; i < chips.size(); ++i) l->addWidget(chips[i], i / 4, i % 4);
    return w;
}
}

FeuilleEtiquette::FeuilleEtiquette(QWidget* ecran, const QString& barcode, const QList<TexteEtiquette>& lignes, int format, double largeurPerso,
                                   double hauteurPerso)
    : FeuilleBas(ecran, 0.92, QStringLiteral("feuilleEtiquette")), _barcode(barcode), _lignes(lignes), _format(format)
{
    // These values must be loaded before construire, which sets the bar size slider from
    // _fraction.
    auto& p = PreferencesService::instance().init();
    _marge = p.getDouble(QStringLiteral("etiquette_marge_mm")).value_or(0.5);
    _margeHaut = p.getDouble(QStringLiteral("etiquette_marge_haut_mm")).value_or(0.5);
    _centrer = p.getBool(QStringLiteral("etiquette_centrer_vertical")).value_or(false);
    _fraction = p.getDouble(QStringLiteral("etiquette_codebarres")).value_or(0.55);
    // Creates the fields filled just below. Setting their text calls majVue, which touches nearly
    // every widget of the sheet, so the whole sheet has to exist first.
    construire();
    _largeurPerso->setText(feMm(largeurPerso));
    _hauteurPerso->setText(feMm(hauteurPerso));
    const double utile = p.getDouble(QStringLiteral("etiquette_largeur_utile_mm")).value_or(0);
    // A stored 0 stands for the full label width and is shown as an empty field, which the
    // placeholder then explains.
    _utile->setText(utile > 0 ? QString::number(utile, 'f', 1) : QString());
    majVue();
}

// A format of 0 or more is an index into formats(), and -1 means the custom fields. Text that does
// not read as a length gives 70, so the preview keeps a size while the user is typing.
double FeuilleEtiquette::largeur() const
{
    if (_format >= 0) return etiquettes::formats()[_format].largeur;
    return etiquettes::lireMm(_largeurPerso->text()).value_or(70);
}

// Works like largeur(), with 50 mm when the custom field does not read.
double FeuilleEtiquette::hauteur() const
{
    if (_format >= 0) return etiquettes::formats()[_format].hauteur;
    return etiquettes::lireMm(_hauteurPerso->text()).value_or(50);
}

// The field is bounded by the current label width, so changing the format can change the result
// without a new entry.
double FeuilleEtiquette::largeurUtile() const { return etiquettes::largeurUtile(_utile->text(), largeur()); }

int FeuilleEtiquette::nombre() const { return etiquettes::nombreEtiquettes(_nombre->text()); }

void FeuilleEtiquette::construire()
{
    auto* racine = new QVBoxLayout(panneau());
    racine->setContentsMargins(0, 10, 0, 10);
    auto* defil = new QScrollArea(panneau());
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    defil->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* c = new QWidget(defil);
    auto* l = new QVBoxLayout(c);
    l->setContentsMargins(18, 0, 18, 0);
    auto* titre = new QLabel(QStringLiteral("Étiquette code-barres"), c);
    titre->setObjectName(QStringLiteral("titreFeuille"));
    titre->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
    l->addWidget(titre);
    // majVue later casts _apercu back to ApercuEtiquette, so no other kind of widget may be stored
    // in it.
    _apercu = new ApercuEtiquette(this);
    _apercu->setParent(c);
    l->addWidget(_apercu, 0, Qt::AlignHCenter);

    l->addWidget(feTitre(QStringLiteral("Format"), c));
    for (int i = 0; i < etiquettes::formats().size(); ++i) {
        auto* b = feChip(etiquettes::formats()[i].libelle, QStringLiteral("format%1").arg(i), c);
        // The preset's size is also copied into the custom fields, so switching to "Personnalisé"
        // starts from the last preset chosen.
        connect(b, &QPushButton::clicked, this, [this, i] {
            _format = i;
            _largeurPerso->setText(feMm(etiquettes::formats()[i].largeur));
            _hauteurPerso->setText(feMm(etiquettes::formats()[i].hauteur));
            majVue();
        });
        _chipsFormat << b;
    }
    auto* perso = feChip(QStringLiteral("Personnalisé"), QStringLiteral("formatPersonnalise"), c);
    connect(perso, &QPushButton::clicked, this, [this] {
        _format = -1;
        majVue();
    });
    // The custom chip must stay last: majVue matches the others by index and recognises this one
    // by its position.
    _chipsFormat << perso;
    l->addWidget(feRangee(_chipsFormat, c));
    _zonePerso = new QWidget(c);
    auto* lz = new QHBoxLayout(_zonePerso);
    lz->setContentsMargins(0, 0, 0, 0);
    // Makes one labelled field of the custom size. Each keystroke goes to majVue, so the preview
    // follows the typing.
    const auto champ = [&](const QString& nom, const QString& libelle) {
        auto* lab = new QLabel(libelle, _zonePerso);
        auto* e = new QLineEdit(_zonePerso);
        e->setObjectName(nom);
        e->setAccessibleName(libelle);
        lab->setBuddy(e);
        connect(e, &QLineEdit::textChanged, this, [this] { majVue(); });
        lz->addWidget(lab);
        lz->addWidget(e, 1);
        return e;
    };
    _largeurPerso = champ(QStringLiteral("largeurPerso"), QStringLiteral("Largeur (mm)"));
    _hauteurPerso = champ(QStringLiteral("hauteurPerso"), QStringLiteral("Hauteur (mm)"));
    l->addWidget(_zonePerso);

    l->addWidget(feTitre(QStringLiteral("Taille code-barres"), c));
    auto* curseur = new QSlider(Qt::Horizontal, c);
    curseur->setObjectName(QStringLiteral("tailleCodeBarres"));
    curseur->setAccessibleName(QStringLiteral("Taille code-barres"));
    // The slider works in whole percent, from 35 to 80, while _fraction is a ratio: 55 stands for
    // 0.55.
    curseur->setRange(35, 80);
    // Set before the connection is made, so that building the sheet neither rewrites _fraction nor
    // calls majVue while later widgets are still missing.
    curseur->setValue(int(std::round(_fraction * 100)));
    connect(curseur, &QSlider::valueChanged, this, [this](int v) {
        _fraction = v / 100.0;
        majVue();
    });
    l->addWidget(curseur);

    // Builds one row of margin chips bound to cible. The handlers keep a reference to it after
    // this function has returned, so cible must be a member of the sheet, as _marge and _margeHaut
    // are. The chips follow the order of marges(), which majVue relies on.
    const auto chipsMarge = [&](const QString& prefixe, bool unite, double& cible, QList<QPushButton*>& liste) {
        for (int i = 0; i < etiquettes::marges().size(); ++i) {
            const double v = etiquettes::marges()[i];
            // 0 reads "Aucune" and 0.5 reads "0.5 mm", or "0.5" in the row made without units.
            const QString texte = v == 0 ? QStringLiteral("Aucune") : QString::number(v, 'f', 1) + (unite ? QStringLiteral(" mm") : QString());
            auto* b = feChip(texte, prefixe + QString::number(i), c);
            connect(b, &QPushButton::clicked, this, [this, v, &cible] {
                cible = v;
                majVue();
            });
            liste << b;
        }
    };
    l->addWidget(feTitre(QStringLiteral("Marge"), c));
    chipsMarge(QStringLiteral("marge"), true, _marge, _chipsMarge);
    l->addWidget(feRangee(_chipsMarge, c));

    auto* labUtile = feTitre(QStringLiteral("Largeur imprimable (mm)"), c);
    l->addWidget(labUtile);
    _utile = new QLineEdit(c);
    _utile->setObjectName(QStringLiteral("largeurImprimable"));
    _utile->setAccessibleName(QStringLiteral("Largeur imprimable (mm)"));
    labUtile->setBuddy(_utile);
    connect(_utile, &QLineEdit::textChanged, this, [this] { majVue(); });
    l->addWidget(_utile);
    auto* explication = new QLabel(QStringLiteral("Si le contenu est coupé à droite, la tête de votre imprimante ne commence pas au bord de l'étiquette. "
                                                  "Indiquez ici la largeur qui s'imprime vraiment : le contenu sera composé dedans, aux mêmes proportions."),
                                   c);
    explication->setWordWrap(true);
    explication->setStyleSheet(QStringLiteral("color:grey;font-size:11px;"));
    l->addWidget(explication);

    l->addWidget(feTitre(QStringLiteral("Marge haut"), c));
    chipsMarge(QStringLiteral("margeHaut"), false, _margeHaut, _chipsMargeHaut);
    l->addWidget(feRangee(_chipsMargeHaut, c));

    l->addWidget(feTitre(QStringLiteral("Position"), c));
    // The order matters: majVue treats the first chip as top and the second as centred.
    for (const auto& [nom, texte, centre] : {std::tuple{"positionHaut", "En haut", false}, {"positionCentre", "Centré", true}}) {
        auto* b = feChip(QString::fromUtf8(texte), QString::fromUtf8(nom), c);
        // A structured binding cannot be captured directly in C++17, hence the named copy.
        connect(b, &QPushButton::clicked, this, [this, centre = centre] {
            _centrer = centre;
            majVue();
        });
        _chipsPosition << b;
    }
    l->addWidget(feRangee(_chipsPosition, c));

    l->addWidget(feTitre(QStringLiteral("Textes de l'étiquette"), c));
    auto* explTextes = new QLabel(QStringLiteral("Chaque ligne se règle à part : son contenu, sa taille, sa graisse et sa couleur. Sur une imprimante "
                                                 "thermique tout sort en noir — la couleur ne compte que pour le PDF ou une imprimante couleur."),
                                  c);
    explTextes->setWordWrap(true);
    explTextes->setStyleSheet(QStringLiteral("color:grey;font-size:11px;"));
    l->addWidget(explTextes);
    // The handlers capture the index and not the line, so _lignes must keep its length and order
    // while the sheet is open. Each turn adds one entry to _boutonsGras, _taillesLigne,
    // _detailsLigne and _nuanciers, and majVue reads these lists with the same index.
    for (int i = 0; i < _lignes.size(); ++i) {
        auto* bloc = new QFrame(c);
        bloc->setObjectName(QStringLiteral("bloc_") + _lignes[i].cle);
        // The selector names this frame so that the border does not spread to the labels and
        // buttons inside it. The line's key becomes part of the selector and must stay a plain
        // identifier.
        bloc->setStyleSheet(QStringLiteral("#bloc_%1{border:1px solid #CFD8DC;border-radius:8px;}").arg(_lignes[i].cle));
        auto* lb = new QVBoxLayout(bloc);
        auto* entete = new QHBoxLayout;
        auto* inter = new Interrupteur(bloc);
        inter->setObjectName(QStringLiteral("visible_") + _lignes[i].cle);
        inter->setAccessibleName(_lignes[i].libelle);
        inter->setChecked(_lignes[i].visible);
        connect(inter, &QAbstractButton::toggled, this, [this, i](bool on) {
            _lignes[i].visible = on;
            majVue();
        });
        entete->addWidget(inter);
        auto* nom = new QLabel(_lignes[i].libelle, bloc);
        entete->addWidget(nom, 1);
        auto* gras = new QPushButton(QStringLiteral("B"), bloc);
        gras->setObjectName(QStringLiteral("gras_") + _lignes[i].cle);
        gras->setAccessibleName(QStringLiteral("Gras"));
        gras->setToolTip(QStringLiteral("Gras"));
        gras->setFixedSize(30, 30);
        // This button is not checkable. The state lives in the line, and majVue shows it by the
        // colour of the letter.
        connect(gras, &QPushButton::clicked, this, [this, i] {
            _lignes[i].gras = !_lignes[i].gras;
            majVue();
        });
        _boutonsGras << gras;
        entete->addWidget(gras);
        lb->addLayout(entete);
        auto* details = new QWidget(bloc);
        auto* ld = new QVBoxLayout(details);
        ld->setContentsMargins(0, 0, 0, 0);
        auto* contenu = new QLineEdit(_lignes[i].contenu, details);
        contenu->setObjectName(QStringLiteral("contenu_") + _lignes[i].cle);
        contenu->setAccessibleName(_lignes[i].libelle);
        // The typed text serves this label alone, since enregistrer does not store contents.
        // Editing the "code" line changes the printed digits but not the bars, which are drawn
        // from the barcode itself.
        connect(contenu, &QLineEdit::textChanged, this, [this, i](const QString& t) {
            _lignes[i].contenu = t;
            majVue();
        });
        ld->addWidget(contenu);
        auto* rangTaille = new QHBoxLayout;
        auto* labTaille = new QLabel(QStringLiteral("Taille"), details);
        auto* taille = new QSlider(Qt::Horizontal, details);
        taille->setObjectName(QStringLiteral("taille_") + _lignes[i].cle);
        taille->setAccessibleName(QStringLiteral("Taille"));
        taille->setRange(5, 24);
        // The slider holds whole points, so a stored 9.4 is shown at 9. The line keeps 9.4 until
        // the slider moves, because the connection comes later.
        taille->setValue(int(std::round(_lignes[i].taille)));
        auto* chiffre = new QLabel(details);
        chiffre->setMinimumWidth(24);
        _taillesLigne << chiffre;
        connect(taille, &QSlider::valueChanged, this, [this, i](int v) {
            _lignes[i].taille = v;
            majVue();
        });
        rangTaille->addWidget(labTaille);
        rangTaille->addWidget(taille, 1);
        rangTaille->addWidget(chiffre);
        ld->addLayout(rangTaille);
        auto* rangCouleurs = new QHBoxLayout;
        QList<QPushButton*> nuancier;
        // One button per entry of couleurs(), in the same order; majVue finds the chosen one by
        // that index.
        for (int k = 0; k < etiquettes::couleurs().size(); ++k) {
            auto* b = new QPushButton(details);
            b->setObjectName(QStringLiteral("couleur_%1_%2").arg(_lignes[i].cle).arg(k));
            b->setAccessibleName(QStringLiteral("Couleur %1").arg(k + 1));
            b->setFixedSize(26, 26);
            const quint32 argb = etiquettes::couleurs()[k];
            connect(b, &QPushButton::clicked, this, [this, i, argb] {
                _lignes[i].couleur = argb;
                majVue();
            });
            nuancier << b;
            rangCouleurs->addWidget(b);
        }
        rangCouleurs->addStretch();
        _nuanciers << nuancier;
        ld->addLayout(rangCouleurs);
        lb->addWidget(details);
        _detailsLigne << details;
        l->addWidget(bloc);
    }

    auto* rangNombre = new QHBoxLayout;
    auto* labNombre = new QLabel(QStringLiteral("Nombre d'étiquettes : "), c);
    _nombre = new QLineEdit(QStringLiteral("1"), c);
    _nombre->setObjectName(QStringLiteral("nombreEtiquettes"));
    _nombre->setAccessibleName(QStringLiteral("Nombre d'étiquettes"));
    _nombre->setMaximumWidth(100);
    labNombre->setBuddy(_nombre);
    rangNombre->addWidget(labNombre);
    rangNombre->addWidget(_nombre);
    rangNombre->addStretch();
    l->addLayout(rangNombre);
    auto* generer = bouton(QStringLiteral("Générer l'étiquette"), c, QStringLiteral("genererEtiquette"));
    generer->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;padding:8px;}"));
    connect(generer, &QPushButton::clicked, this, &FeuilleEtiquette::generer);
    l->addWidget(generer);
    auto* fermerB = bouton(QStringLiteral("Fermer"), c, QStringLiteral("fermerEtiquette"));
    // Closing this way leaves the generation flag as it is, so the waiting caller stops without
    // storing or building anything.
    connect(fermerB, &QPushButton::clicked, this, &FeuilleBas::fermer);
    l->addWidget(fermerB);
    defil->setWidget(c);
    racine->addWidget(defil);
}

// Brings each control back in line with the fields. It is called after each change and can run
// several times for one click, as setting a text field also triggers it, so it must not modify the
// fields it reads.
void FeuilleEtiquette::majVue()
{
    // With four presets the custom chip has index 4. It is checked when _format is -1, and a
    // preset chip when its index equals _format.
    for (int i = 0; i < _chipsFormat.size(); ++i) _chipsFormat[i]->setChecked(i == _format || (i == _chipsFormat.size() - 1 && _format < 0));
    _zonePerso->setVisible(_format < 0);
    for (int i = 0; i < _chipsMarge.size(); ++i) {
        // Exact comparison works because a chip assigns the very value from this list. A stored
        // margin that is not in the list leaves the row without a checked chip. Both margin rows
        // have one chip per entry, so one loop serves them.
        _chipsMarge[i]->setChecked(etiquettes::marges()[i] == _marge);
        _chipsMargeHaut[i]->setChecked(etiquettes::marges()[i] == _margeHaut);
    }
    _chipsPosition[0]->setChecked(!_centrer);
    _chipsPosition[1]->setChecked(_centrer);
    // The width depends on the format, so the hint is rebuilt at each refresh.
    _utile->setPlaceholderText(QStringLiteral("vide = ") + feMm(largeur()) + QStringLiteral(" mm"));
    for (int i = 0; i < _lignes.size(); ++i) {
        // Switching a line off hides its settings but keeps their values for when it is switched
        // on again.
        _detailsLigne[i]->setVisible(_lignes[i].visible);
        _boutonsGras[i]->setStyleSheet(QStringLiteral("QPushButton{font-weight:bold;border-radius:15px;color:%1;}")
                                           .arg(_lignes[i].gras ? QStringLiteral("#002060") : QStringLiteral("#9E9E9E")));
        _taillesLigne[i]->setText(QString::number(_lignes[i].taille, 'f', 0));
        for (int k = 0; k < _nuanciers[i].size(); ++k) {
            const bool choisie = etiquettes::couleurs()[k] == _lignes[i].couleur;
            // The chosen colour gets a three-pixel ring and the others none.
            _nuanciers[i][k]->setStyleSheet(QStringLiteral("QPushButton{background:%1;border-radius:13px;border:%2px solid #263238;}")
                                                .arg(QColor::fromRgba(etiquettes::couleurs()[k]).name())
                                                .arg(choisie ? 3 : 0));
        }
    }
    // The height follows the label's proportions, so it is set before the repaint is requested.
    _apercu->setFixedHeight(static_cast<ApercuEtiquette*>(_apercu)->hauteurApercu());
    _apercu->update();
}

void FeuilleEtiquette::generer()
{
    // Also guarantees construirePdf a label wider than the 4 mm it uses as its lower bound.
    // Returning here leaves the sheet open for a correction.
    if (largeur() < 10 || hauteur() < 10) {
        BarreMessage::afficher(this, QStringLiteral("Taille minimale 10 × 10 mm."), BarreMessage::neutre(), 4000);
        return;
    }
    // Must be set before closing: the coroutine waiting for the sheet reads it to tell this from a
    // plain close.
    _genere = true;
    fermer();
}

namespace {
// The bytes and the path are held by value, since the coroutine goes on after its caller's data
// may be gone. The screen is a guarded pointer for the same reason.
QCoro::Task<> feOptions(QPointer<ProduitsScreen> ecran, QString fichier, QByteArray pdf, double W, double H)
{
    auto* d = new QDialog(ecran);
    d->setObjectName(QStringLiteral("etiquetteGeneree"));
    d->setWindowTitle(QStringLiteral("Étiquette générée"));
    d->setAccessibleName(QStringLiteral("Étiquette générée"));
    auto* l = new QVBoxLayout(d);
    l->addWidget(new QLabel(QStringLiteral("<b>Étiquette générée</b>"), d));
    l->addWidget(new QLabel(QStringLiteral("Choisissez une action"), d));
    auto* rang = new QHBoxLayout;
    int code = 1;
    for (const char* libelle : {"Imprimer", "Afficher", "Partager", "Sauvegarder", "Fermer"}) {
        auto* b = bouton(QString::fromUtf8(libelle), d, QString::fromUtf8(libelle).toLower());
        const int c = code++;
        // Results run from 11 to 15, clear of QDialog's own 0 for rejected and 1 for accepted.
        // "Imprimer" gives 11 and becomes 1 after the subtraction below; a dialog that was
        // dismissed gives -10 and matches no action.
        QObject::connect(b, &QPushButton::clicked, d, [d, c] { d->done(10 + c); });
        rang->addWidget(b);
    }
    l->addLayout(rang);
    const int choix = co_await executerPuisDetruire(d) - 10;
    if (!ecran) co_return;
    try {
        if (choix == 1) {
            OptionsImpression o;
            o.format = FormatPdf::millimetres(W, H, 0);
            o.name = QStringLiteral("Étiquette");
            // Printing has its own handler so that its failure is not reported as a saving error
            // by the outer one.
            try {
                co_await ImpressionRoutee::layoutPdf(constructeurFixe(pdf), UsageImpression::etiquette, o);
            } catch (const std::exception& e) {
                // The screen may have closed while printing was awaited, so it is checked again
                // before the message.
                if (ecran) ecran->message(QStringLiteral("Erreur impression : ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
            }
        } else if (choix == 2) {
            // Shows the temporary file already written by the caller; no new copy is made.
            if (auto* nav = navigateurDe(ecran)) nav->push(new LirePDF(fichier));
        } else if (choix == 3) {
            if (const auto erreur = partagerFichier(fichier, QStringLiteral("Étiquette"))) ecran->message(*erreur, BarreMessage::rouge());
        } else if (choix == 4) {
            const QString cible = Dossiers::assurer(Dossiers::norvanta()) + QStringLiteral("/etiquette_") +
                                  Horloge::maintenant().toString(QStringLiteral("yyMMdd_HHmmss")) + QStringLiteral(".pdf");
            // QSaveFile puts the file in place at commit(), so a failed or short write leaves no
            // partial PDF under the final name.
            QSaveFile f(cible);
            if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size() || !f.commit()) throw std::runtime_error(f.errorString().toStdString());
            if (ecran && ecranToujoursAffiche(ecran))
                if (auto* nav = navigateurDe(ecran)) nav->push(new LirePDF(cible));
        }
    } catch (const std::exception& e) {
        if (ecran) ecran->message(QStringLiteral("Erreur sauvegarde : ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
    }
}
}

QCoro::Task<> ProduitsScreen::_genererEtiquette(QVariantMap row)
{
    // Guards the use of members after each wait below.
    QPointer<ProduitsScreen> moi(this);
    const QString barcode = texteOuVide(row.value(QStringLiteral("barcode"))).trimmed();
    const QString nom = texteOuVide(row.value(QStringLiteral("produit"))).trimmed();
    if (barcode.isEmpty()) {
        message(QStringLiteral("Ce produit n'a pas de code-barres."));
        co_return;
    }
    auto& p = PreferencesService::instance().init();
    const QString entreprise = p.texte(QStringLiteral("entreprise"));
    QString devise = texteOuVide(row.value(QStringLiteral("devise"))).trimmed();
    // The product's own currency comes first, then the one in the preferences, then "FC".
    if (devise.isEmpty()) devise = p.texte(QStringLiteral("devise"));
    if (devise.isEmpty()) devise = QStringLiteral("FC");
    const QString prix = etiquettes::textePrix(row.value(QStringLiteral("pv")), devise);
    if (!ecranToujoursAffiche(this)) co_return;
    // Loads the chosen printers before the label printer's size is looked up below.
    ImprimantesChoisies::charger();
    int format = 0;
    double largeurPerso = 70, hauteurPerso = 50;
    if (const auto taille = ImprimantesChoisies::formatDe(ImprimantesChoisies::instance().etiquette())) {
        // A printer size of 50 × 30 selects preset 1. One of 58 × 40 matches none, so format is -1
        // and the custom fields open with 58 and 40.
        format = etiquettes::formatPour(taille->largeur, taille->hauteur);
        largeurPerso = taille->largeur;
        hauteurPerso = taille->hauteur;
    }
    // Also covers the case without a printer size, where format is 0 and the fields take the first
    // preset, 70 × 50.
    if (format >= 0) {
        largeurPerso = etiquettes::formats()[format].largeur;
        hauteurPerso = etiquettes::formats()[format].hauteur;
    }
    auto* feuille = new FeuilleEtiquette(this, barcode, etiquettes::tous(p, barcode, entreprise, nom, prix), format, largeurPerso, hauteurPerso);
    // The sheet may be destroyed while this waits, and its getters are read after it closes, so it
    // is held by a guarded pointer.
    QPointer<FeuilleEtiquette> garde(feuille);
    feuille->ouvrir();
    co_await FeuilleBas::attendreFermeture(feuille);
    // Ends quietly when the screen or the sheet is gone, or when the sheet was closed without
    // asking for a label.
    if (!moi || !garde || !garde->genere()) co_return;
    try {
        etiquettes::Parametres par;
        par.largeur = garde->largeur();
        par.hauteur = garde->hauteur();
        par.nombre = garde->nombre();
        par.largeurUtile = garde->largeurUtile();
        par.lignes = garde->lignes();
        par.fraction = garde->fraction();
        par.marge = garde->marge();
        par.margeHaut = garde->margeHaut();
        par.centrer = garde->centrer();
        // Taken from the product and not from the editable "code" line, so the bars match the
        // product whatever was typed.
        par.barcode = barcode;
        // Stored before the PDF is built, so the choices are kept even if the building or writing
        // fails.
        etiquettes::enregistrer(p, par.lignes, par.fraction, par.marge);
        // Full width is stored as 0 so that it follows the label. Stored as 50 on a 50 mm label,
        // it would later confine a 70 mm label to 50.
        p.setDouble(QStringLiteral("etiquette_largeur_utile_mm"), par.largeurUtile >= par.largeur ? 0 : par.largeurUtile);
        p.setDouble(QStringLiteral("etiquette_marge_haut_mm"), par.margeHaut);
        p.setBool(QStringLiteral("etiquette_centrer_vertical"), par.centrer);
        const QByteArray pdf = etiquettes::construirePdf(par);
        // The barcode names the file: anything but letters, digits, "-" and "_" is replaced, so a
        // code can never lead the file elsewhere.
        QString nomSur = barcode;
        nomSur.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
        // The time in milliseconds keeps successive labels of one product apart, so a viewer still
        // open on an earlier file does not see it replaced.
        const QString fichier = Dossiers::temporaire() + QStringLiteral("/etiquette_") + nomSur + QLatin1Char('_') +
                                QString::number(Horloge::msDepuisEpoque()) + QStringLiteral(".pdf");
        QSaveFile f(fichier);
        // The checks run in this order and stop at the first failure; a write shorter than the
        // document counts as one, and the file is then not committed.
        if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size() || !f.commit()) throw std::runtime_error(f.errorString().toStdString());
        _derniereEtiquette = fichier;
        // The PDF exists by now, but the choice of actions is offered only while the screen is
        // still showing.
        if (ecranToujoursAffiche(this)) co_await feOptions(moi, fichier, pdf, par.largeur, par.hauteur);
    } catch (const std::exception& e) {
        if (moi) message(QStringLiteral("Erreur étiquette : ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
    }
}
}
