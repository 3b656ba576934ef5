/*
 * Draws icons as characters of a font: police() turns a name into a code point, and MoteurGlyphe
 * paints that character at the size asked. Fonts and codes are loaded at first use and kept in
 * function statics, which needs the application object to exist by then. Widget helpers go through
 * icone, which paints on demand, or pixmapIcone, which returns a finished and usually cached
 * picture. Names that are not found give blank icons rather than errors.
 */
#include "components/icone.h"
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QIconEngine>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QAction>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QThread>
#include <QToolButton>

namespace zolt {
namespace {
const QString fichierPolice = QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
// The package's list of icon names and their code points ("name": e8f4,).
const QString fichierCodes = QStringLiteral("/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss");
const QString fichierEmoji = QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");

// Returns the font's first family name, or an empty string when the file cannot be loaded (Qt then
// gives a negative id).
QString familleChargee(const QString& fichier)
{
    const int id = QFontDatabase::addApplicationFont(fichier);
    const QStringList familles = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    return familles.isEmpty() ? QString() : familles.first();
}

// The two members come from separate files, so either can be empty while the other is filled.
struct PoliceIcones {
    QString famille;
    QHash<QString, char32_t> codes;
};

const PoliceIcones& police()
{
    static const PoliceIcones p = [] {
        PoliceIcones r;
        r.famille = familleChargee(fichierPolice);
        QFile f(fichierCodes);
        if (f.open(QIODevice::ReadOnly)) {
            // A line such as "name": e8f4, stores 0xE8F4 under name; lines of any other form in
            // the file are skipped.
            static const QRegularExpression ligne(QStringLiteral("^\\s*\"([a-z0-9_]+)\":\\s*([0-9a-f]+),?\\s*$"));
            for (const QByteArray& brute : f.readAll().split('\n')) {
                const auto m = ligne.match(QString::fromUtf8(brute));
                if (m.hasMatch()) r.codes.insert(m.captured(1), char32_t(m.captured(2).toUInt(nullptr, 16)));
            }
        }
        // Names of icons newer than the packaged font, drawn with the nearest icon it has.
        static const QList<QPair<QString, QString>> proches{
            {QStringLiteral("pallet"), QStringLiteral("view_module")},
        };
        // Fills gaps only: a name found in the list keeps its own code, and a substitute that is
        // itself absent adds nothing. iconeConnue then answers true for the borrowed name as well.
        for (const auto& [nom, proche] : proches)
            if (!r.codes.contains(nom) && r.codes.contains(proche)) r.codes.insert(nom, r.codes.value(proche));
        return r;
    }();
    return p;
}

// Kept apart from police() so that the emoji font is loaded only once a flag is asked for.
const QString& familleEmoji()
{
    static const QString f = familleChargee(fichierEmoji);
    return f;
}

// A disabled icon ignores its own colour and takes the palette's disabled text colour. The palette
// is read at each call, so the answer can change between two paints.
QColor couleurTexte(const QColor& couleur, QIcon::Mode mode)
{
    if (couleur.isValid() && mode != QIcon::Disabled) return couleur;
    const QPalette p = QApplication::palette();
    return p.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::WindowText);
}

// Paints one character of a font into the square it is given, at any size and scale.
class MoteurGlyphe : public QIconEngine {
public:
    MoteurGlyphe(QString famille, QString texte, QColor couleur)
        : _famille(std::move(famille)), _texte(std::move(texte)), _couleur(couleur) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // The largest centred square is used: a 40 by 24 area gives a side of 24, starting 8
        // pixels in from the left.
        const int cote = qMin(rect.width(), rect.height());
        if (cote <= 0 || _texte.isEmpty()) return;
        QFont f(_famille);
        f.setPixelSize(cote);
        // Without this, Qt may take a character the font lacks from another font and show an
        // unrelated sign.
        f.setStyleStrategy(QFont::NoFontMerging);
        painter->save();
        painter->setRenderHint(QPainter::TextAntialiasing);
        painter->setFont(f);
        painter->setPen(couleurTexte(_couleur, mode));
        painter->drawText(QRect(rect.x() + (rect.width() - cote) / 2, rect.y() + (rect.height() - cote) / 2, cote, cote),
                          Qt::AlignCenter, _texte);
        painter->restore();
    }

    QPixmap pixmap(const QSize& taille, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(taille);
        // A new pixmap's content is undefined, so it must be cleared before the glyph is drawn
        // over it.
        pm.fill(Qt::transparent);
        QPainter painter(&pm);
        paint(&painter, QRect(QPoint(0, 0), taille), mode, state);
        return pm;
    }

    QIconEngine* clone() const override { return new MoteurGlyphe(_famille, _texte, _couleur); }

private:
    QString _famille;
    QString _texte;
    // Left invalid when no colour was given; it is resolved in paint(), not here, so that the icon
    // follows the palette.
    QColor _couleur;
};
}

bool iconeConnue(const QString& nom)
{
    // False for every name when the font did not load, even if the list of codes was read.
    return !police().famille.isEmpty() && police().codes.contains(nom);
}

QIcon icone(const QString& nom, const QColor& couleur)
{
    const auto& p = police();
    const auto it = p.codes.constFind(nom);
    // Code 0 marks an unknown name and becomes an empty text, which paint() skips. The QIcon owns
    // the engine it is given.
    const char32_t point = it == p.codes.constEnd() ? 0 : *it;
    return QIcon(new MoteurGlyphe(p.famille, point ? QString::fromUcs4(&point, 1) : QString(), couleur));
}

QPixmap pixmapIcone(const QString& nom, int taille, const QColor& couleur)
{
    const qreal echelle = qApp ? qApp->devicePixelRatio() : 1.0;
    // List delegates ask for the same few icons on every paint of every row: the drawn glyph is
    // kept, under everything that changes it (the colour as resolved, so a new palette draws
    // anew). The cache serves the interface thread only.
    const bool cache = qApp && QThread::currentThread() == qApp->thread();
    // The icon "store" at size 16 in opaque black at scale 1 has the key
    // zolt-icone:store:16:ff000000:1. Off the interface thread the key stays empty and is not
    // used.
    const QString cle = cache ? QStringLiteral("zolt-icone:%1:%2:%3:%4")
                                    .arg(nom)
                                    .arg(taille)
                                    .arg(couleurTexte(couleur, QIcon::Normal).rgba(), 0, 16)
                                    .arg(echelle)
                              : QString();
    QPixmap pm;
    if (cache && QPixmapCache::find(cle, &pm)) return pm;
    pm = icone(nom, couleur).pixmap(QSize(taille, taille) * echelle);
    pm.setDevicePixelRatio(echelle);
    if (cache) QPixmapCache::insert(cle, pm);
    return pm;
}

QString htmlIcone(const QString& nom, int taille)
{
    const auto& p = police();
    const auto it = p.codes.constFind(nom);
    // An unknown name adds nothing to the text, not even an empty span.
    if (it == p.codes.constEnd()) return QString();
    return QStringLiteral("<span style=\"font-family:'%1';font-size:%2px;\">&#x%3;</span>")
        .arg(p.famille).arg(taille).arg(quint32(*it), 0, 16);
}

QLabel* etiquetteIcone(const QString& nom, int taille, const QColor& couleur, QWidget* parent)
{
    auto* l = new QLabel(parent);
    // The colour is settled here, in a finished picture: unlike a QIcon, the label does not follow
    // a later palette change until its icon is set again.
    l->setPixmap(pixmapIcone(nom, taille, couleur));
    l->setFixedSize(taille, taille);
    l->setAlignment(Qt::AlignCenter);
    l->setProperty("icone", nom);
    return l;
}

void poserIcone(QAbstractButton* bouton, const QString& nom, const QColor& couleur)
{
    bouton->setIcon(nom.isEmpty() ? QIcon() : icone(nom, couleur));
    bouton->setProperty("icone", nom);
}

QAction* actionChamp(QLineEdit* champ, const QIcon& icone, BordChamp bord, const QString& nom)
{
    QAction* a = champ->addAction(icone, bord == BordChamp::Debut ? QLineEdit::LeadingPosition : QLineEdit::TrailingPosition);
    // The field's icon button takes its words from its action.
    a->setText(nom);
    a->setToolTip(nom);
    return a;
}

void effacementNomme(QLineEdit* champ, const QString& nom)
{
    champ->setClearButtonEnabled(true);
    // Qt's own clear action, made by the line above, has no words of its own.
    if (auto* effacer = champ->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"))) {
        // The action is looked up by Qt's internal object name; if it is not found, the button
        // still works but stays unnamed.
        effacer->setText(nom);
        effacer->setToolTip(nom);
    }
}

void poserIcone(QLabel* etiquette, const QString& nom, int taille, const QColor& couleur)
{
    if (nom.isEmpty()) etiquette->clear();
    else etiquette->setPixmap(pixmapIcone(nom, taille, couleur));
    etiquette->setProperty("icone", nom);
}

void poserIcone(QListWidgetItem* ligne, const QString& nom, const QColor& couleur)
{
    // An empty name still sets an icon here, a blank one, whereas the button version sets none.
    ligne->setIcon(icone(nom, couleur));
    ligne->setData(roleIcone, nom);
}

QWidget* ligneIcone(const QString& nom, int taille, QWidget* contenu, const QColor& couleur)
{
    // The row is created in the widget's current parent, and adding the widget to the layout then
    // moves it into the row. The widget must not be null, and the caller places the row where the
    // widget would have gone.
    auto* rangee = new QWidget(contenu->parentWidget());
    auto* l = new QHBoxLayout(rangee);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    auto* symbole = etiquetteIcone(nom, taille, couleur, rangee);
    symbole->setObjectName(QStringLiteral("icone"));
    l->addWidget(symbole, 0, Qt::AlignVCenter);
    l->addWidget(contenu, 1);
    return rangee;
}

QWidget* pageVide(const QString& nom, const QString& texte, const QString& nomTexte, QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* l = new QVBoxLayout(page);
    // This stretch and the equal one at the end share the spare height, which keeps the icon and
    // text in the middle.
    l->addStretch();
    l->addWidget(etiquetteIcone(nom, 44, QColor(Qt::gray), page), 0, Qt::AlignHCenter);
    auto* t = new QLabel(texte, page);
    t->setObjectName(nomTexte);
    t->setAlignment(Qt::AlignCenter);
    t->setWordWrap(true);
    l->addWidget(t);
    l->addStretch();
    return page;
}

QIcon drapeau(const QString& iso)
{
    const QString code = iso.toUpper();
    // The letters must lie in A to Z because the sum below counts from 'A'; an accented letter
    // passes isLetter but is above 'Z'. Lower case is accepted, being raised first. A missing
    // emoji font also leads to the globe.
    if (code.size() != 2 || !code.at(0).isLetter() || !code.at(1).isLetter() || code.at(0).unicode() > 'Z'
        || code.at(1).unicode() > 'Z' || familleEmoji().isEmpty())
        return icone(QStringLiteral("public"));
    QString texte;
    for (const QChar c : code) {
        // Maps A to Z onto the regional indicator characters, which the font joins in pairs into a
        // flag: F is 5 after A and gives 0x1F1EB, R is 17 after and gives 0x1F1F7.
        const char32_t point = 0x1F1E6 + (c.unicode() - 'A');
        texte.append(QString::fromUcs4(&point, 1));
    }
    return QIcon(new MoteurGlyphe(familleEmoji(), texte, QColor(Qt::black)));
}
}

namespace zolt {
void ouvrirMenuAuClic(QToolButton* bouton)
{
    bouton->setPopupMode(QToolButton::InstantPopup);
    // Added to the present sheet because setStyleSheet replaces the whole of it. That sheet must
    // be empty or made of full rules with selectors, since bare declarations cannot be followed by
    // a rule.
    bouton->setStyleSheet(bouton->styleSheet() + QStringLiteral("QToolButton::menu-indicator{image:none;width:0px;}"));
}
}
