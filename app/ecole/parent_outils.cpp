/*
 * Supplies the widgets, texts and navigation steps that the parents' screens have in common. The
 * functions keep no state between calls: each builds a widget under the parent it is given, or
 * derives a text from the child's map. An avatar is the one piece that changes later, when its
 * photo arrives from the network. A screen typically gets its bar from bandeauRetour(), hands it
 * to pagesAvecAttente(), then adds its own pages behind the waiting one.
 */
#include "ecole/parent_outils.h"
#include "components/vider_disposition.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "services/api_http.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <qcoro/qcorotask.h>

namespace zolt::parent_ui {

namespace {
QPixmap disque(const QString& lettre, int d)
{
    QPixmap p(d, d);
    // A new pixmap has undefined content; without this fill the corners around the disc could show
    // anything.
    p.fill(Qt::transparent);
    QPainter peintre(&p);
    peintre.setRenderHint(QPainter::Antialiasing);
    peintre.setBrush(QColor(0xBB, 0xDE, 0xFB));
    peintre.setPen(Qt::NoPen);
    peintre.drawEllipse(0, 0, d, d);
    QFont f = peintre.font();
    f.setBold(true);
    // Two fifths of the diameter in whole pixels: 40 gives 16, 56 gives 22.
    f.setPixelSize(d * 2 / 5);
    peintre.setFont(f);
    // The pen was switched off so that the disc has no outline, but text is drawn with the pen, so
    // it needs a colour again here.
    peintre.setPen(QColor(0x0D, 0x47, 0xA1));
    peintre.drawText(QRect(0, 0, d, d), Qt::AlignCenter, lettre);
    return p;
}

QPixmap rond(const QImage& image, int d)
{
    QPixmap p(d, d);
    p.fill(Qt::transparent);
    QPainter peintre(&p);
    peintre.setRenderHint(QPainter::Antialiasing);
    QPainterPath chemin;
    chemin.addEllipse(0, 0, d, d);
    // Set before the image is drawn, as a clip affects later drawing only; it leaves the corners
    // transparent.
    peintre.setClipPath(chemin);
    peintre.drawImage(QRect(0, 0, d, d), image.scaled(d, d, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    return p;
}

// The parameters are taken by value because the coroutine outlives the call: the caller passes a
// temporary text, and a reference to it would dangle after the first wait.
QCoro::Task<> chargerPhoto(QPointer<QLabel> cible, QString url, int d)
{
    const ReponseApi r = co_await ApiHttp::instance().get(url, {}, std::chrono::seconds(20));
    // A label destroyed meanwhile, a failed request or a status other than 200 ends quietly, as
    // does unreadable image data below: the initial stays in place.
    if (!cible || !r.ok || r.statutHttp != 200) co_return;
    QImage image;
    if (!image.loadFromData(r.corps)) co_return;
    cible->setPixmap(rond(image, d));
    cible->setProperty("photoChargee", true);
}
}

QString initiale(const QString& nom)
{
    const QString t = nom.trimmed();
    return t.isEmpty() ? QStringLiteral("?") : t.left(1).toUpper();
}

QString nomEnfant(const QVariantMap& enfant)
{
    const QString n = enfant.value(QStringLiteral("nom_complet")).toString().trimmed();
    return n.isEmpty() ? QStringLiteral("Apprenant") : n;
}

QString classeSectionOption(const QVariantMap& enfant)
{
    // The order is fixed and a missing part leaves no stray separator: class "3e", no section and
    // option "Chimie" give "3e • Chimie".
    QStringList parts;
    for (const char* c : {"classe_nom", "section_nom", "option_nom"}) {
        const QString t = enfant.value(QString::fromLatin1(c)).toString().trimmed();
        if (!t.isEmpty()) parts << t;
    }
    return parts.join(QStringLiteral(" • "));
}

QLabel* avatar(const QString& nom, const QString& url, int diametre, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QStringLiteral("avatar"));
    l->setFixedSize(diametre, diametre);
    // The disc is set at once, so the label has a picture while the photo loads and keeps it if
    // loading fails.
    l->setPixmap(disque(initiale(nom), diametre));
    l->setProperty("initiale", initiale(nom));
    l->setAccessibleName(nom);
    // Not awaited: the load goes on by itself after the label is returned, and the guarded pointer
    // covers a label deleted before it ends.
    if (!url.trimmed().isEmpty()) chargerPhoto(QPointer<QLabel>(l), url.trimmed(), diametre);
    return l;
}

QLabel* puce(const QString& texte, const QColor& couleur, QWidget* parent)
{
    auto* l = new QLabel(texte, parent);
    // The text takes the full colour and the background the same colour at alpha 30 of 255, hence
    // the separate red, green and blue values.
    l->setStyleSheet(QStringLiteral("QLabel{color:%1;background:rgba(%2,%3,%4,30);border-radius:9px;padding:2px 8px;font-size:11px;font-weight:bold;}")
                         .arg(couleur.name())
                         .arg(couleur.red())
                         .arg(couleur.green())
                         .arg(couleur.blue()));
    return l;
}

QProgressBar* attente(const QString& nom, QWidget* parent, int hauteur)
{
    auto* b = new QProgressBar(parent);
    b->setObjectName(nom);
    // Equal bounds of 0 put a QProgressBar in its busy state, with no percentage.
    b->setRange(0, 0);
    b->setTextVisible(false);
    b->setFixedHeight(hauteur);
    b->setAccessibleName(QStringLiteral("Chargement"));
    return b;
}

QLabel* texteGris(const QString& texte, QWidget* parent)
{
    auto* l = new QLabel(texte, parent);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("color:grey;"));
    return l;
}

QPushButton* bouton(const QString& texte, const QString& nom, QWidget* parent, const QString& style)
{
    auto* b = new QPushButton(texte, parent);
    b->setObjectName(nom);
    b->setAccessibleName(texte);
    if (!style.isEmpty()) b->setStyleSheet(style);
    return b;
}

void ouvrir(QWidget* depuis, const QString& nom, const QVariantMap& arguments)
{
    auto* nav = navigateurDe(depuis);
    // Tested before the screen is created, so that no screen is built without a navigator to own
    // it.
    if (!nav) return;
    nav->push(creerEcran(nom, arguments));
}

BandeauEcran bandeauRetour(QWidget* ecran, const QString& titre)
{
    // The navigator is looked up at the click and not when the bar is built, since the screen may
    // not have been pushed yet at that moment.
    return bandeauEcran(ecran, titre, [ecran] {
        if (auto* n = navigateurDe(ecran)) n->pop();
    });
}

QWidget* pageAttente(QWidget* parent, const QString& nom)
{
    auto* w = new QWidget(parent);
    auto* l = new QVBoxLayout(w);
    l->addStretch();
    auto* b = attente(nom, w, 6);
    b->setFixedWidth(120);
    l->addWidget(b, 0, Qt::AlignHCenter);
    l->addStretch();
    return w;
}

QStackedWidget* pagesAvecAttente(QWidget* ecran, const BandeauEcran& bandeau, const QString& nomAttente)
{
    // Installs the screen's layout, so the screen must not have one already.
    auto* l = new QVBoxLayout(ecran);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(bandeau.barre);
    auto* pages = new QStackedWidget(ecran);
    l->addWidget(pages, 1);
    // The waiting page takes index 0 and is shown first, being the first page added; the caller's
    // pages start at index 1.
    pages->addWidget(pageAttente(pages, nomAttente));
    return pages;
}

QScrollArea* zoneCentree(QWidget* parent, int largeur, QWidget** colonne)
{
    auto* defile = new QScrollArea(parent);
    // Lets the background widget follow the width of the scroll area, which the stretches below
    // need to centre the column.
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    defile->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* fond = new QWidget(defile);
    auto* l = new QHBoxLayout(fond);
    auto* col = new QWidget(fond);
    col->setMaximumWidth(largeur);
    // The column takes the width up to its limit; the margins share what is left.
    l->addStretch(1);
    // With a limit of 600 and about 1400 pixels available, the column stops at 600 and each side
    // gets around 400; on a narrower window the column takes nearly everything.
    l->addWidget(col, 1000);
    l->addStretch(1);
    defile->setWidget(fond);
    *colonne = col;
    return defile;
}

void vider(QLayout* l) { viderDisposition(l); }
}
