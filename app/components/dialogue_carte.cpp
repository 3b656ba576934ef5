/*
 * Builds the common frame of the card dialogs, whose scrolling column subclasses then fill from
 * top to bottom. The constructor fixes the column's width from the parent's window, places the two
 * previews first and keeps the buttons outside the scrolling part. section and curseurCompact
 * append to the same column, so the order of the calls is the order on screen.
 */
#include "components/dialogue_carte.h"
#include "components/elements_carte.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

namespace zolt::cartes {

// A window of 540 gives 496.8 and one of 480 gives 441.6. Without a parent the window counts as
// 1024 wide, hence 520.
double largeurDialogueCarte(const QWidget* parent)
{
    const QWidget* fenetre = parent ? parent->window() : nullptr;
    const double w = fenetre ? fenetre->width() : 1024;
    return w >= 560 ? 520 : 0.92 * w;
}

DialogueCarte::DialogueCarte(const QString& nom, const QString& titre, const QString& accepter, QWidget* parent) : QDialog(parent)
{
    setObjectName(nom);
    setWindowTitle(titre);
    setModal(true);
    const double largeur = largeurDialogueCarte(parent);
    auto* racine = new QVBoxLayout(this);
    racine->addWidget(new QLabel(QStringLiteral("<b>") + titre.toHtmlEscaped() + QStringLiteral("</b>"), this));
    auto* defile = new QScrollArea(this);
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    defile->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget(defile);
    page->setFixedWidth(int(largeur));
    _colonne = new QVBoxLayout(page);
    _colonne->setContentsMargins(0, 0, 0, 0);
    defile->setWidget(page);
    // The area is kept wider than the page because the horizontal scroll bar is off: a column cut
    // at the side would have no bar to reach it.
    defile->setMinimumWidth(int(largeur) + 16);
    racine->addWidget(defile, 1);

    // The column's width decides, not the window's: 496.8 puts the previews side by side, 441.6
    // stacks them.
    auto* apercus = new QBoxLayout(largeur >= 460 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    apercus->setSpacing(12);
    // Creates both previews through the addresses of the members, so `_recto` and `_verso` are set
    // before they are added to the layout below.
    for (auto [cible, nomApercu, lisible] : {std::tuple{&_recto, "apercuRectoModele", "Aperçu recto"}, std::tuple{&_verso, "apercuVersoModele", "Aperçu verso"}}) {
        *cible = new ApercuElements(210, page);
        (*cible)->setObjectName(QString::fromLatin1(nomApercu));
        (*cible)->setAccessibleName(QString::fromUtf8(lisible));
    }
    apercus->addStretch();
    apercus->addWidget(_recto, 0, Qt::AlignCenter);
    apercus->addWidget(_verso, 0, Qt::AlignCenter);
    apercus->addStretch();
    _colonne->addLayout(apercus);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), this);
    annuler->setObjectName(QStringLiteral("Annuler"));
    annuler->setFlat(true);
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    auto* oui = new QPushButton(accepter, this);
    oui->setObjectName(accepter);
    oui->setStyleSheet(QStringLiteral("background:#002060;color:white;padding:6px 14px;"));
    connect(oui, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(annuler);
    actions->addWidget(oui);
    racine->addLayout(actions);
    // The height follows the window: 600 gives 580, and from 780 up it stays at 760. Without a
    // parent Qt chooses the size.
    if (const QWidget* fenetre = parent ? parent->window() : nullptr) resize(int(largeur) + 40, qMin(760, fenetre->height() - 20));
}

// The page widget that carries the column's layout; widgets meant for the column take it as
// parent.
QWidget* DialogueCarte::contenu() const { return _colonne->parentWidget(); }

void DialogueCarte::section(const QString& texte, const QString& aide)
{
    _colonne->addSpacing(6);
    _colonne->addWidget(new QLabel(QStringLiteral("<b>") + texte.toHtmlEscaped() + QStringLiteral("</b>"), contenu()));
    if (aide.isEmpty()) return;
    auto* a = new QLabel(aide, contenu());
    a->setWordWrap(true);
    a->setStyleSheet(QStringLiteral("color:#757575;font-size:11px;"));
    _colonne->addWidget(a);
}

// The slider moves in whole steps from 0 to `divisions`, and the caller converts a step into its
// own unit. The value label starts empty and is not connected to the slider, so the caller must
// also keep its text up to date.
DialogueCarte::Curseur DialogueCarte::curseurCompact(const QString& libelle, int divisions, int largeurLibelle)
{
    auto* s = new QSlider(Qt::Horizontal, contenu());
    s->setObjectName(libelle.trimmed());
    s->setAccessibleName(libelle.trimmed());
    s->setRange(0, divisions);
    s->setPageStep(1);
    auto* h = new QHBoxLayout;
    auto* l = new QLabel(libelle, contenu());
    l->setFixedWidth(largeurLibelle);
    l->setBuddy(s);
    h->addWidget(l);
    h->addWidget(s, 1);
    auto* valeur = new QLabel(contenu());
    valeur->setObjectName(libelle.trimmed() + QStringLiteral(" valeur"));
    // A fixed width keeps the slider from changing length as the value's text does.
    valeur->setFixedWidth(44);
    valeur->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    valeur->setStyleSheet(QStringLiteral("font-weight:bold;"));
    h->addWidget(valeur);
    _colonne->addLayout(h);
    return {s, valeur};
}
}
