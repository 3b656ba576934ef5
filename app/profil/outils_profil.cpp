/*
 * Builds the small widgets that the profile page is put together from, and cuts pictures to a
 * disc. The widgets are created under the parent passed in, which then owns them.
 * champAvecEnregistrer also adds its widgets to the layout it receives; placing the other widgets
 * is left to the caller.
 */
#include "profil/outils_profil.h"
#include "components/icone.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt::profil_ui {

CarteEntree::CarteEntree(const QString& nom, const QString& nomIcone, const QString& titre, const QString& sousTitre, QWidget* parent)
    : QPushButton(parent)
{
    setObjectName(nom);
    setAccessibleName(titre);
    setAccessibleDescription(sousTitre);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QPushButton{text-align:left;border:1px solid #d0d7e2;border-radius:10px;padding:10px;}"));
    auto* l = new QHBoxLayout(this);
    auto* i = etiquetteIcone(nomIcone, 22, QColor(0x0d, 0x47, 0xa1), this);
    i->setStyleSheet(QStringLiteral("border:none;"));
    l->addWidget(i, 0, Qt::AlignTop);
    auto* textes = new QVBoxLayout;
    auto* t = new QLabel(titre, this);
    t->setStyleSheet(QStringLiteral("font-weight:bold;border:none;"));
    auto* st = new QLabel(sousTitre, this);
    // Wrapping makes the card's height depend on its width, which is why the class answers
    // heightForWidth from this layout.
    st->setWordWrap(true);
    st->setStyleSheet(QStringLiteral("color:#616161;border:none;"));
    textes->addWidget(t);
    textes->addWidget(st);
    l->addLayout(textes, 1);
    auto* chevron = etiquetteIcone(QStringLiteral("chevron_right"), 22, QColor(0x75, 0x75, 0x75), this);
    chevron->setStyleSheet(QStringLiteral("border:none;"));
    l->addWidget(chevron);
}

QFrame* carte(QWidget* parent, const QString& nom)
{
    auto* c = new QFrame(parent);
    c->setObjectName(nom);
    c->setFrameShape(QFrame::StyledPanel);
    // The rule is tied to the object name because QLabel derives from QFrame: a plain QFrame rule
    // would also draw the border around labels inside the card. nom must therefore be usable as a
    // stylesheet identifier.
    c->setStyleSheet(QStringLiteral("QFrame#%1{border:1px solid #d0d7e2;border-radius:10px;background:palette(base);}").arg(nom));
    return c;
}

QLabel* titreGras(const QString& texte, QWidget* parent)
{
    auto* t = new QLabel(texte, parent);
    t->setWordWrap(true);
    t->setStyleSheet(QStringLiteral("font-weight:bold;"));
    return t;
}

QLabel* note(const QString& texte, QWidget* parent)
{
    auto* t = new QLabel(texte, parent);
    t->setWordWrap(true);
    t->setStyleSheet(QStringLiteral("color:#616161;"));
    return t;
}

// A labelled text field with its save button at its end.
QLineEdit* champAvecEnregistrer(QVBoxLayout* l, QWidget* parent, const QString& nom, const QString& libelle,
                                const QString& valeur, std::function<void()> enregistrer)
{
    auto* etiquette = new QLabel(libelle, parent);
    auto* ligne = new QHBoxLayout;
    auto* e = new QLineEdit(valeur, parent);
    e->setObjectName(nom);
    e->setAccessibleName(libelle);
    etiquette->setBuddy(e);
    auto* b = new QToolButton(parent);
    b->setObjectName(nom + QStringLiteral("_enregistrer"));
    poserIcone(b, QStringLiteral("save"));
    b->setToolTip(QStringLiteral("Enregistrer"));
    b->setAccessibleName(QStringLiteral("Enregistrer ") + libelle.trimmed());
    // The callback receives no text, so the caller reads it from the returned field. enregistrer
    // must not be empty, as calling an empty std::function throws. The connection ends with
    // parent.
    QObject::connect(b, &QToolButton::clicked, parent, [enregistrer] { enregistrer(); });
    ligne->addWidget(e, 1);
    ligne->addWidget(b);
    l->addWidget(etiquette);
    l->addLayout(ligne);
    return e;
}

QPixmap pixmapRonde(const QString& fichier, int taille)
{
    QPixmap source(fichier);
    QPixmap r(taille, taille);
    r.fill(Qt::transparent);
    if (source.isNull()) return r;
    // The picture is scaled until it covers the square, then centred so that the excess is cut
    // evenly: 400 by 200 for a size of 100 becomes 200 by 100, drawn at x = -50.
    source = source.scaled(taille, taille, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPainter p(&r);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath chemin;
    chemin.addEllipse(0, 0, taille, taille);
    p.setClipPath(chemin);
    p.drawPixmap((taille - source.width()) / 2, (taille - source.height()) / 2, source);
    // The clip is lifted first, or it would trim the outer edge of the ring. The ring is inset by
    // one pixel so that nearly all of its 3-pixel stroke fits.
    p.setClipping(false);
    p.setPen(QPen(Qt::white, 3));
    p.drawEllipse(1, 1, taille - 2, taille - 2);
    return r;
}
}
