/*
 * Builds a scrolling page of cards and keeps it in step with two shared objects,
 * ImprimantesChoisies and LargeurTicket, which hold the choices; the page itself stores none. A
 * click passes the choice to one of them, and the redraw methods, called by their change signals,
 * read the state back and paint it. The constructor creates the widgets first, then connects the
 * signals, draws once and calls the loads last, because the redraw methods use the widget pointers
 * without testing all of them.
 */
#include "impression/printer_services_screen.h"
#include "components/icone.h"
#include "comptes/aide_flottant.h"
#include "impression/bloc_reseau_mobile.h"
#include "impression/ui_impression.h"
#include "impression/imprimantes_choisies.h"
#include "impression/imprimantes_reseau.h"
#include "impression/largeur_ticket.h"
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {
namespace {
QFrame* carte(QWidget* parent, const QString& nom)
{
    auto* c = new QFrame(parent);
    c->setObjectName(nom);
    c->setFrameShape(QFrame::StyledPanel);
    return c;
}

QLabel* titreGras(const QString& t, QWidget* parent, const QString& nom)
{
    auto* l = etiquette(t, parent, nom);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// The name a chosen printer is shown by: the address of a network printer, the identifier itself
// otherwise.
QString nomImprimante(const QString& id)
{
    // Text that does not parse as a network identifier falls through and is shown as it is.
    if (const auto imprimante = ImprimanteReseau::depuisIdentifiant(id)) return imprimante->adresseIp;
    return id;
}

constexpr int idFormatHabituel = 0;   // no roll is 0 mm wide (-1 would be auto-numbered)
}

PrinterServicesScreen::PrinterServicesScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PrinterServicesScreen"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    auto* barre = new BarreEcran(QStringLiteral("ZOLT Printer Services"), this);
    barre->ajouterRetour(this);
    racine->addWidget(barre);

    auto* defilement = new QScrollArea(this);
    defilement->setObjectName(QStringLiteral("defilementImprimantes"));
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    auto* corps = new QWidget(defilement);
    auto* l = new QVBoxLayout(corps);
    l->setContentsMargins(16, 16, 16, 16);
    l->setSpacing(14);

    l->addWidget(etiquette(QStringLiteral("Installez votre imprimante TarvixPrinter en quelques secondes, sans pilote de marque — pour les reçus, "
                                          "pour les étiquettes, ou les deux. Une fois installée, elle est proposée par toutes vos applications, "
                                          "ZOLT compris. Les imprimantes de bureau (HP, Canon, Epson…) se détectent et se testent ici aussi."),
                           corps, QStringLiteral("introduction"), true));

    // The printers chosen on this workstation, one row per use.
    auto* choisies = carte(corps, QStringLiteral("carteChoisies"));
    auto* lc = new QVBoxLayout(choisies);
    lc->addWidget(titreGras(QStringLiteral("Imprimantes de ce poste"), choisies, QStringLiteral("titreChoisies")));
    // Builds one row and returns the three widgets that redessinerLignes changes later; the
    // subtitle stays empty until the first redraw. nom is a suffix for object names, so Recu gives
    // ligneRecu, iconeRecu and effacerRecu. effacer is the setter that the row's button calls with
    // an empty identifier, meaning no printer chosen.
    auto ligne = [&](const QString& titre, const QString& symbole, const QString& nom, void (*effacer)(const QString&)) {
        auto* rangee = new QWidget(choisies);
        rangee->setObjectName(QStringLiteral("ligne") + nom);
        auto* lr = new QHBoxLayout(rangee);
        lr->setContentsMargins(0, 4, 0, 4);
        Ligne r;
        r.icone = etiquetteIcone(symbole, 22, QColor(), rangee);
        r.icone->setObjectName(QStringLiteral("icone") + nom);
        lr->addWidget(r.icone);
        auto* textes = new QVBoxLayout;
        textes->addWidget(etiquette(titre, rangee, QStringLiteral("titre") + nom));
        r.sousTitre = etiquette(QString(), rangee, QStringLiteral("sousTitre") + nom, true);
        textes->addWidget(r.sousTitre);
        lr->addLayout(textes, 1);
        r.effacer = boutonIcone(QStringLiteral("close"), QStringLiteral("Revenir à la fenêtre du système"), rangee, QStringLiteral("effacer") + nom);
        // The tooltip is the same in the three rows, so the title is put in front to let a screen
        // reader tell the buttons apart.
        r.effacer->setAccessibleName(titre + QStringLiteral(" : revenir à la fenêtre du système"));
        // effacer is captured by value because the click comes after this lambda has returned.
        connect(r.effacer, &QToolButton::clicked, this, [this, effacer] {
            effacer(QString());
            redessinerLignes();
        });
        lr->addWidget(r.effacer);
        lc->addWidget(rangee);
        return r;
    };
    _recu = ligne(QStringLiteral("Tickets de caisse (reçus)"), QStringLiteral("receipt"), QStringLiteral("Recu"), &ImprimantesChoisies::choisirRecu);
    _document = ligne(QStringLiteral("Factures A4, proformas, bons"), QStringLiteral("description"), QStringLiteral("Document"),
                      &ImprimantesChoisies::choisirDocument);
    _etiquette = ligne(QStringLiteral("Étiquettes code-barres"), QStringLiteral("qr_code"), QStringLiteral("Etiquette"),
                       &ImprimantesChoisies::choisirEtiquette);
    l->addWidget(choisies);

    auto* bientot = carte(corps, QStringLiteral("carteBientot"));
    auto* lb = new QVBoxLayout(bientot);
    lb->addWidget(etiquette(QStringLiteral("Sur cet appareil, les imprimantes s'ajoutent dans les réglages du système (AirPrint). Choisissez la "
                                           "largeur de votre rouleau ci-dessous : les tickets de ZOLT s'y adaptent."),
                            bientot, QStringLiteral("texteBientot"), true));
    l->addWidget(bientot);

    l->addWidget(new BlocReseauMobile(corps));

    // The receipt roll width: "Format habituel" or one of the catalogue.
    auto* largeur = carte(corps, QStringLiteral("carteLargeur"));
    auto* ll = new QVBoxLayout(largeur);
    ll->addWidget(titreGras(QStringLiteral("Largeur du rouleau des reçus"), largeur, QStringLiteral("titreLargeur")));
    auto* explication = etiquette(QStringLiteral("Les tickets de ZOLT se dessinent à cette largeur : choisissez celle de votre papier pour que rien ne "
                                                 "soit coupé. « Format habituel » garde le ticket ZOLT de toujours."),
                                  largeur, QStringLiteral("explicationLargeur"), true);
    QFont petite = explication->font();
    petite.setPointSizeF(petite.pointSizeF() * 0.9);
    explication->setFont(petite);
    ll->addWidget(explication);
    auto* grille = new QGridLayout;
    _puces = new QButtonGroup(this);
    // Checking one chip unchecks the others, and pressing the checked one does not uncheck it.
    _puces->setExclusive(true);
    // Adds a chip to the group and to the grid, five to a row. The position comes from the group's
    // size after the insertion: the first chip has n = 0 and goes to row 0, column 0, the sixth
    // has n = 5 and opens row 1.
    auto puce = [&](const QString& texte, const QString& bulle, const QString& nom, int id) {
        auto* b = bouton(texte, largeur, nom);
        b->setCheckable(true);
        b->setToolTip(bulle);
        _puces->addButton(b, id);
        const int n = int(_puces->buttons().size()) - 1;
        grille->addWidget(b, n / 5, n % 5);
    };
    puce(QStringLiteral("Format habituel"), QStringLiteral("Le ticket ZOLT de toujours (81 mm)"), QStringLiteral("puceFormatHabituel"),
         idFormatHabituel);
    // The width doubles as the button id, from which the click handler finds the entry again, so
    // widths must be distinct. An entry of 58 mm would get id 58 and the object name puce58mm.
    for (const auto& e : LargeurTicket::catalogue())
        puce(QString::number(e.mm) + QStringLiteral(" mm"), e.libelle, QStringLiteral("puce%1mm").arg(e.mm), e.mm);
    ll->addLayout(grille);
    _libelleLargeur = etiquette(QString(), largeur, QStringLiteral("libelleLargeur"));
    _libelleLargeur->setFont(petite);
    ll->addWidget(_libelleLargeur);
    // A chip pressed again is chosen again (and written again).
    connect(_puces, &QButtonGroup::idClicked, this, [](int id) {
        if (id == idFormatHabituel) LargeurTicket::choisir(std::nullopt);
        else LargeurTicket::choisir(LargeurTicket::entreeDe(id));
    });
    l->addWidget(largeur);
    l->addStretch();

    // Set once the layout is filled; the scroll area takes ownership of corps.
    defilement->setWidget(corps);
    racine->addWidget(defilement, 1);

    auto& choix = ImprimantesChoisies::instance();
    // A change of one use redraws the three rows, wherever the change was made. With this as the
    // receiver, the connections end with the screen.
    connect(&choix, &ImprimantesChoisies::recuChange, this, &PrinterServicesScreen::redessinerLignes);
    connect(&choix, &ImprimantesChoisies::documentChange, this, &PrinterServicesScreen::redessinerLignes);
    connect(&choix, &ImprimantesChoisies::etiquetteChange, this, &PrinterServicesScreen::redessinerLignes);
    connect(&LargeurTicket::instance(), &LargeurTicket::choisieChange, this, &PrinterServicesScreen::redessinerLargeur);
    // Draws the state already in memory, so the rows have their text even if the loads change
    // nothing and send no signal.
    redessinerLignes();
    redessinerLargeur();
    // Show what is stored; the rows follow when the loads change something.
    ImprimantesChoisies::charger();
    LargeurTicket::charger();
}

// Reads the three identifiers afresh and sets every varying part of each row, so it can be
// repeated at will. _recu, _document and _etiquette must be filled before the first call, as their
// pointers start null.
void PrinterServicesScreen::redessinerLignes()
{
    const auto& choix = ImprimantesChoisies::instance();
    const QList<QPair<Ligne*, QString>> lignes = {{&_recu, choix.recu()}, {&_document, choix.document()}, {&_etiquette, choix.etiquette()}};
    for (const auto& [ligne, id] : lignes) {
        QPalette p = ligne->icone->palette();
        // An empty identifier gives the hint colour, the system dialog text and no clear button; a
        // set one gives green, the printer's name and the button.
        p.setColor(QPalette::WindowText, id.isEmpty() ? couleurs::indice : couleurs::vert700);
        ligne->icone->setPalette(p);
        ligne->sousTitre->setText(id.isEmpty() ? QStringLiteral("Fenêtre d'impression du système (comme avant)")
                                               : QStringLiteral("En direct : ") + nomImprimante(id));
        ligne->effacer->setVisible(!id.isEmpty());
    }
}

void PrinterServicesScreen::redessinerLargeur()
{
    const auto choisie = LargeurTicket::instance().choisie();
    // button() returns null for an id without a chip; the checked chip is then left alone and only
    // the label follows.
    if (auto* b = _puces->button(choisie ? choisie->mm : idFormatHabituel)) b->setChecked(true);
    _libelleLargeur->setText(choisie ? choisie->libelle : QStringLiteral("Le ticket ZOLT de toujours."));
}
}
