/*
 * Edits the receipt stamp settings with a live preview of a sample ticket. The screen keeps a
 * working copy of the settings: the controls change it, redessiner pushes it to the controls and
 * the preview, and sauver writes it through CachetRecu. The image is the exception, as choosing
 * one copies the file and stores its path at once. After each write CachetRecu::charger is called,
 * because only that call loads the image bytes used by receipts. The preview reads the image file
 * itself and places it with the same alignment function as the receipts.
 */
#include "impression/cachet_recu_screen.h"
#include "components/icone.h"
#include "impression/ui_impression.h"
#include "plateforme/canaux.h"
#include "plateforme/dossiers.h"
#include "services/preferences_service.h"
#include <QButtonGroup>
#include <QCborMap>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace zolt {

// ---- Preview ----------------------------------------------------------------------------------

ApercuCachet::ApercuCachet(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("apercuCachet"));
    setAccessibleName(QStringLiteral("Aperçu du reçu"));
    // The ticket is drawn at fixed coordinates, so the widget must not be stretched or squeezed by
    // its layout.
    setFixedSize(sizeHint());
}

// The extra 8 leaves 4 pixels on each side of the card; paintEvent and rectPour both start from
// that same offset of 4.
QSize ApercuCachet::sizeHint() const { return {largeurCarte + 8, 330}; }

// Replaces the whole displayed state at once and schedules a repaint. The image is passed as a
// path and is not opened here.
void ApercuCachet::definir(bool actif, const QString& image, double taille, double opacite, PositionCachet position,
                           const QString& entreprise)
{
    _actif = actif;
    _image = image;
    _taille = taille;
    _opacite = opacite;
    _position = position;
    _entreprise = entreprise;
    update();
}

// A null image is the single sign for no stamp, whether it is off, has no path, or its file is
// missing or cannot be decoded; rectPour and paintEvent both test for it.
QImage ApercuCachet::imageVisible() const
{
    // The file is looked at when drawing: one removed since shows no stamp.
    if (!_actif || _image.isEmpty() || !QFile::exists(_image)) return {};
    return QImage(_image);
}

// Gives the rectangle the stamp would occupy now, through the same calculation as the painting, so
// the two agree. It is empty when no stamp is visible.
QRectF ApercuCachet::rectCachet() const { return rectPour(imageVisible()); }

QRectF ApercuCachet::rectPour(const QImage& image) const
{
    if (image.isNull()) return {};
    // This must stay the same rectangle as z in paintEvent, otherwise the stamp would no longer
    // line up with the ticket's margins.
    const QRectF zone(4 + marge, 4 + marge, largeurCarte - 2 * marge, height() - 8 - 2 * marge);
    // The percentage applies to the full card width, margins included, just as largeurPour applies
    // it to the full page width.
    const double largeur = _taille / 100.0 * largeurCarte;
    // The huge height leaves the width as the only practical limit, so the height follows the
    // proportions: a 400 by 200 image comes out half as tall as it is wide.
    QSizeF t = QSizeF(image.size()).scaled(QSizeF(largeur, 1e6), Qt::KeepAspectRatio);
    const Qt::Alignment a = alignementDe(_position);
    double x = zone.left(), y = zone.top();
    if (a & Qt::AlignRight) x = zone.right() - t.width();
    else if (a & Qt::AlignHCenter) x = zone.left() + (zone.width() - t.width()) / 2;
    if (a & Qt::AlignBottom) y = zone.bottom() - t.height();
    else if (a & Qt::AlignVCenter) y = zone.top() + (zone.height() - t.height()) / 2;
    return {QPointF(x, y), t};
}

// Uses the same bounds as CachetRecu::opaciteEffective, so the preview is as faint or as solid as
// the receipt.
double ApercuCachet::opaciteCachet() const { return std::clamp(_opacite, 0.1, 1.0); }

// The ticket is laid out from top to bottom with one running position, y, which each helper below
// moves past what it has drawn. The order of the calls is therefore the layout, and the stamp
// comes last so that it lies over the text.
void ApercuCachet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF carte(4, 4, largeurCarte, height() - 8);
    p.setPen(QColor(0, 0, 0, 25));
    // Drawn before the card, whose white fill then covers all but the edge shifted down by 2.
    p.drawRoundedRect(carte.translated(0, 2), 6, 6);   // light shadow
    p.setPen(QPen(QColor(0xbd, 0xbd, 0xbd), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(carte, 6, 6);
    const QRectF z = carte.adjusted(marge, marge, -marge, -marge);
    double y = z.top();
    QFont f = font();
    f.setPointSizeF(8);
    p.setPen(Qt::black);
    auto texte = [&](const QString& t, bool gras, Qt::Alignment a, double taille = 8) {
        QFont g = f;
        g.setBold(gras);
        g.setPointSizeF(taille);
        p.setFont(g);
        // The height comes from the font actually used, so lines do not overlap when the font or
        // the requested size differs.
        const double h = QFontMetricsF(g).height();
        p.drawText(QRectF(z.left(), y, z.width(), h), int(a | Qt::AlignVCenter), t);
        y += h + 1;
    };
    auto carre = [&](double cote, const QString& t) {
        const QRectF r(z.left() + (z.width() - cote) / 2, y, cote, cote);
        p.fillRect(r, QColor(0xe0, 0xe0, 0xe0));
        QFont g = f;
        g.setPointSizeF(6);
        p.setFont(g);
        p.setPen(QColor(0x61, 0x61, 0x61));
        p.drawText(r, Qt::AlignCenter, t);
        // The helpers share one painter, so the pen goes back to black here; otherwise the lines
        // that follow would be grey.
        p.setPen(Qt::black);
        y += cote + 4;
    };
    auto separateur = [&] {
        p.setPen(QColor(0xbd, 0xbd, 0xbd));
        p.drawLine(QPointF(z.left(), y + 2), QPointF(z.right(), y + 2));
        p.setPen(Qt::black);
        y += 5;
    };
    // Both texts use the same rectangle, one aligned left and the other right, so y advances only
    // once for the pair.
    auto ligne = [&](const QString& g, const QString& d, bool gras = false) {
        QFont h = f;
        h.setPointSizeF(7);
        h.setBold(gras);
        p.setFont(h);
        const double ht = QFontMetricsF(h).height();
        p.drawText(QRectF(z.left(), y, z.width(), ht), int(Qt::AlignLeft | Qt::AlignVCenter), g);
        p.drawText(QRectF(z.left(), y, z.width(), ht), int(Qt::AlignRight | Qt::AlignVCenter), d);
        y += ht + 1;
    };
    // The ticket's content is a fixed sample, except for the company name given to definir.
    carre(28, QStringLiteral("LOGO"));
    texte(_entreprise, true, Qt::AlignHCenter, 9);
    texte(QStringLiteral("Reçu de transaction"), false, Qt::AlignHCenter);
    separateur();
    ligne(QStringLiteral("Opération"), QStringLiteral("Envoi"));
    ligne(QStringLiteral("Bénéficiaire"), QStringLiteral("KABILA M."));
    ligne(QStringLiteral("Téléphone"), QStringLiteral("+243 9•• ••• •••"));
    ligne(QStringLiteral("Montant"), QStringLiteral("250,00 USD"));
    ligne(QStringLiteral("Frais"), QStringLiteral("5,00 USD"));
    separateur();
    ligne(QStringLiteral("TOTAL"), QStringLiteral("255,00 USD"), true);
    y += 4;
    carre(34, QStringLiteral("QR"));
    texte(QStringLiteral("Merci de votre confiance"), false, Qt::AlignHCenter, 7);

    const QImage image = imageVisible();
    if (!image.isNull()) {
        // No save and restore is needed, since nothing is drawn after the stamp and the painter
        // ends with this method.
        p.setOpacity(opaciteCachet());
        p.drawImage(rectPour(image), image);
    }
}

// ---- Screen -----------------------------------------------------------------------------------

namespace {
// The order must follow the enum, because redessiner uses the enum value as a button id and a
// click uses the id as an index here. The object names below run in parallel: index 4 is basCentre
// in both.
const PositionCachet toutesPositions[] = {PositionCachet::hautGauche, PositionCachet::hautDroite, PositionCachet::centre,
                                          PositionCachet::basGauche,  PositionCachet::basCentre,  PositionCachet::basDroite};
const char* nomsPositions[] = {"positionHautGauche", "positionHautDroite", "positionCentre",
                               "positionBasGauche",  "positionBasCentre",  "positionBasDroite"};
}

CachetRecuScreen::CachetRecuScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CachetRecuScreen"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    auto* barre = new BarreEcran(QStringLiteral("Cachet sur les reçus"), this);
    barre->ajouterRetour(this);
    racine->addWidget(barre);

    auto* defilement = new QScrollArea(this);
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    auto* corps = new QWidget(defilement);
    auto* l = new QVBoxLayout(corps);
    l->setContentsMargins(16, 12, 16, 12);

    _interrupteur = new QCheckBox(QStringLiteral("Afficher le cachet sur les reçus"), corps);
    _interrupteur->setObjectName(QStringLiteral("interrupteurCachet"));
    _interrupteur->setAccessibleName(QStringLiteral("Afficher le cachet sur les reçus"));
    l->addWidget(_interrupteur);
    l->addWidget(etiquette(QStringLiteral("Reçus de transaction : change, mobile money, opérations."), corps, QStringLiteral("sousTitreInterrupteur"), true));
    auto* trait = new QFrame(corps);
    trait->setFrameShape(QFrame::HLine);
    l->addWidget(trait);
    l->addWidget(etiquette(QStringLiteral("Aperçu"), corps, QStringLiteral("legendeApercu")));
    auto* petit = etiquette(QStringLiteral("Le ticket se redessine à chaque réglage."), corps, QStringLiteral("indiceApercu"), true);
    l->addWidget(petit);
    _apercu = new ApercuCachet(corps);
    l->addWidget(_apercu, 0, Qt::AlignHCenter);

    _boutonImage = bouton(QString(), corps, QStringLiteral("boutonImageCachet"));
    l->addWidget(_boutonImage);
    l->addWidget(etiquette(QStringLiteral("Un PNG à fond transparent donne le meilleur rendu — le tampon se pose alors sans son carré blanc. Un "
                                          "JPEG fonctionne aussi."),
                           corps, QStringLiteral("indiceImage"), true));

    // Sliders move in tenths so that they stay continuous.
    l->addWidget(etiquette(QStringLiteral("Taille"), corps, QStringLiteral("titreTaille")));
    _legendeTaille = etiquette(QString(), corps, QStringLiteral("legendeTaille"), true);
    l->addWidget(_legendeTaille);
    _curseurTaille = new QSlider(Qt::Horizontal, corps);
    _curseurTaille->setObjectName(QStringLiteral("curseurTaille"));
    _curseurTaille->setAccessibleName(QStringLiteral("Taille"));
    // Tenths of a percent: 100 to 800 means 10 % to 80 % of the width, a narrower range than the 5
    // to 90 % that CachetRecu accepts.
    _curseurTaille->setRange(100, 800);
    l->addWidget(_curseurTaille);
    l->addWidget(etiquette(QStringLiteral("Opacité"), corps, QStringLiteral("titreOpacite")));
    _legendeOpacite = etiquette(QString(), corps, QStringLiteral("legendeOpacite"), true);
    l->addWidget(_legendeOpacite);
    _curseurOpacite = new QSlider(Qt::Horizontal, corps);
    _curseurOpacite->setObjectName(QStringLiteral("curseurOpacite"));
    _curseurOpacite->setAccessibleName(QStringLiteral("Opacité"));
    // The same unit for the opacity, from 20 % to 100 %; dividing by 1000 gives the fraction kept
    // in _opacite.
    _curseurOpacite->setRange(200, 1000);
    l->addWidget(_curseurOpacite);

    l->addWidget(etiquette(QStringLiteral("Position"), corps, QStringLiteral("titrePosition")));
    auto* grille = new QGridLayout;
    _positions = new QButtonGroup(this);
    for (int i = 0; i < 6; ++i) {
        auto* b = bouton(libelleDe(toutesPositions[i]), corps, QString::fromLatin1(nomsPositions[i]));
        b->setCheckable(true);
        // The id is the position's index, and the grid has three columns: index 4 goes to row 1,
        // column 1.
        _positions->addButton(b, i);
        grille->addWidget(b, i / 3, i % 3);
    }
    l->addLayout(grille);
    l->addStretch();
    defilement->setWidget(corps);
    racine->addWidget(defilement, 1);
    // Saving stays in reach below the scrolling settings, whatever their length.
    auto* enregistrer = bouton(QStringLiteral("Enregistrer"), this, QStringLiteral("boutonEnregistrer"));
    poserIcone(enregistrer, QStringLiteral("check"));
    racine->addWidget(enregistrer, 0, Qt::AlignRight);

    // This handler and the next three change only the working copy and the display. Nothing
    // reaches the store before the save button is pressed, so leaving the screen drops these
    // changes.
    connect(_interrupteur, &QCheckBox::toggled, this, [this](bool v) {
        _actif = v;
        redessiner();
    });
    connect(_curseurTaille, &QSlider::valueChanged, this, [this](int v) {
        _taille = v / 10.0;
        redessiner();
    });
    connect(_curseurOpacite, &QSlider::valueChanged, this, [this](int v) {
        _opacite = v / 1000.0;
        redessiner();
    });
    // idClicked reports clicks by the user and not setChecked, so redessiner can check a button
    // without coming back here.
    connect(_positions, &QButtonGroup::idClicked, this, [this](int i) {
        _position = toutesPositions[std::clamp(i, 0, 5)];
        redessiner();
    });
    connect(_boutonImage, &QPushButton::clicked, this, [this] { choisirImage(); });
    connect(enregistrer, &QPushButton::clicked, this, [this] { sauver(); });
    // Drawn once with the initial values so that the labels are filled, then again by charger with
    // the stored ones.
    redessiner();
    charger();
}

void CachetRecuScreen::redessiner()
{
    // Controls show the working copy; moving them is what changes it.
    const QSignalBlocker b1(_interrupteur), b2(_curseurTaille), b3(_curseurOpacite);
    _interrupteur->setChecked(_actif);
    // The slider may show a clamped value while _taille keeps the real one. A stored 85 appears as
    // 80 and stays 85 until the slider is moved; without the signal blockers above, this call
    // would overwrite it.
    _curseurTaille->setValue(int(std::lround(std::clamp(_taille, 10.0, 80.0) * 10)));
    // A fraction of 0.85 becomes 85, then 850 on the slider. Rounding before the conversion avoids
    // losing a step to floating-point error.
    _curseurOpacite->setValue(int(std::lround(std::clamp(_opacite * 100, 20.0, 100.0) * 10)));
    _legendeTaille->setText(QString::number(std::lround(_taille)) + QStringLiteral(" % de la largeur du ticket"));
    _legendeOpacite->setText(QString::number(std::lround(_opacite * 100)) +
                             QStringLiteral(" %  ·  en dessous de 100 %, le texte reste lisible sous le tampon"));
    const QString libelle = _chemin.isEmpty() ? QStringLiteral("Choisir l'image du cachet") : QStringLiteral("Changer l'image");
    _boutonImage->setText(libelle);
    poserIcone(_boutonImage, QStringLiteral("image"));
    _boutonImage->setAccessibleName(libelle);
    // The group is exclusive, so checking this button unchecks the previous one.
    if (auto* b = _positions->button(int(_position))) b->setChecked(true);
    _apercu->definir(_actif, _chemin, _taille, _opacite, _position, _entreprise);
}

QCoro::Task<> CachetRecuScreen::charger()
{
    // The shared settings are read again from the store before being copied, so opening the screen
    // shows what is stored rather than what an earlier failed save left in memory.
    CachetRecu::charger();
    const auto& c = CachetRecu::instance();
    _actif = c.actif();
    _chemin = c.chemin();
    _taille = c.taillePct();
    _opacite = c.opacite();
    _position = c.position();
    try {
        const auto e = PreferencesService::instance().init().getString(QStringLiteral("entreprise"));
        // The name is put in capitals for the preview only; a missing name or a store error gives
        // the placeholder instead.
        _entreprise = e ? e->trimmed().toUpper() : QStringLiteral("VOTRE ENTREPRISE");
    } catch (...) {
        _entreprise = QStringLiteral("VOTRE ENTREPRISE");
    }
    redessiner();
    co_return;
}

void CachetRecuScreen::dire(const QString& texte, bool erreur)
{
    BandeauMessage::afficher(this, texte, erreur ? couleurs::rougeFonce : couleurs::vertFonce, 4000, true);
}

// Asks the platform for a picture, copies it into the application's documents and stores the new
// path. Each failure along the way is thrown to the single handler at the end, while a cancelled
// choice leaves silently with nothing changed.
QCoro::Task<> CachetRecuScreen::choisirImage()
{
    QPointer<CachetRecuScreen> moi = this;
    try {
        const ReponseCanal r = Canaux::instance().appeler(QString::fromLatin1(canal::images), QStringLiteral("choisir"),
                                                          QCborMap{{QStringLiteral("titre"), QStringLiteral("Image du cachet")}});
        if (!r.ok) throw std::runtime_error(r.message.toStdString());
        if (!r.valeur.isString() || r.valeur.toString().isEmpty()) co_return;   // cancelled
        const QString source = r.valeur.toString();
        const QString dossier = Dossiers::documents() + QStringLiteral("/img");
        if (!QDir().mkpath(dossier)) throw std::runtime_error("dossier des images impossible à créer");
        const QString suffixe = QFileInfo(source).suffix().toLower();
        // The copy has a fixed name and keeps the lower-cased suffix: "Tampon.PNG" becomes
        // "cachet_recu.png". Receipts then no longer depend on the chosen file staying where it
        // was.
        const QString cible = dossier + QStringLiteral("/cachet_recu") + (suffixe.isEmpty() ? QString() : QLatin1Char('.') + suffixe);
        QFile entree(source);
        if (!entree.open(QIODevice::ReadOnly)) throw std::runtime_error(entree.errorString().toStdString());
        const QByteArray octets = entree.readAll();
        // QSaveFile replaces the target only on commit, so a write that fails leaves the previous
        // stamp image intact.
        QSaveFile sortie(cible);
        if (!sortie.open(QIODevice::WriteOnly) || sortie.write(octets) != octets.size() || !sortie.commit())
            throw std::runtime_error(sortie.errorString().toStdString());
        CachetRecu::enregistrer({.chemin_ = cible});
        // The path is often the same as before while the bytes are new, so the image has to be
        // loaded again here.
        CachetRecu::charger();
        if (!moi) co_return;
        // Only the path enters the working copy; a size, opacity or position changed but not yet
        // saved is kept.
        _chemin = cible;
        redessiner();
        dire(QStringLiteral("Cachet enregistré."));
    } catch (const std::exception& e) {
        if (moi) dire(QStringLiteral("Image non chargée : ") + QString::fromUtf8(e.what()), true);
    }
}

void CachetRecuScreen::sauver()
{
    try {
        // The path is left out because choisirImage has already stored it; an absent field leaves
        // the stored value alone.
        CachetRecu::enregistrer({.actif_ = _actif, .taille_ = _taille, .opacite_ = _opacite, .position_ = _position});
        // Needed when the stamp has just been turned on: its image is not loaded while it is off,
        // so without this call receipts would stay unstamped.
        CachetRecu::charger();
        dire(_actif ? QStringLiteral("Le cachet apparaîtra sur les prochains reçus.") : QStringLiteral("Cachet désactivé."));
    } catch (const std::exception& e) {
        dire(QStringLiteral("Enregistrement impossible : ") + QString::fromUtf8(e.what()), true);
    }
}
}
