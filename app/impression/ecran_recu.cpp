/*
 * Shows a sale's details in a card and sends its receipt to the printer or to the share channel.
 * The content is not stored: redrawing, printing, sharing and the format dialog each call
 * `_contenu()` again, so they work from its current state. Construction only lays out empty
 * widgets; a deferred task runs the preparation, fills the card and then allows the automatic
 * print. Automatic and requested prints both end in `_imprimer`, which reads `_format` and is
 * guarded by `_impression`.
 */
#include "impression/ecran_recu.h"
#include "components/vider_disposition.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "impression/dialogue_impression.h"
#include "impression/impression_routee.h"
#include "impression/largeur_ticket.h"
#include "impression/ui_impression.h"
#include "plateforme/canaux.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include <QCborArray>
#include <QCborMap>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

// The title and the detail rows stay blank until the deferred task calls `redessiner`, so
// `contenu` is not called during construction. `preparer` may be empty, in which case the content
// is drawn without waiting.
EcranRecu::EcranRecu(const QString& nomObjet, std::function<ContenuRecu()> contenu, std::function<QCoro::Task<>()> preparer, QWidget* parent)
    : QWidget(parent), _contenu(std::move(contenu))
{
    setObjectName(nomObjet);
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    auto* barre = new BarreEcran(QString(), this);
    _titre = barre->titre();
    barre->ajouterRetour(this);
    auto* imprimer = boutonIcone(QStringLiteral("print"), QStringLiteral("Imprimer"), barre, QStringLiteral("iconeImprimer"));
    auto* partager = boutonIcone(QStringLiteral("share"), QStringLiteral("Partager"), barre, QStringLiteral("iconePartager"));
    for (QToolButton* b : {imprimer, partager}) {
        b->setAutoRaise(true);
        barre->ajouterAction(b);
    }
    racine->addWidget(barre);
    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(24, 24, 24, 24);
    auto* carte = new QFrame(this);
    carte->setObjectName(QStringLiteral("carteDetail"));
    carte->setFrameShape(QFrame::StyledPanel);
    carte->setMaximumWidth(760);
    auto* c = new QVBoxLayout(carte);
    auto* entete = _titreCarte = etiquette(QStringLiteral("Détail"), carte);
    QFont f = entete->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.4);
    entete->setFont(f);
    c->addWidget(entete);
    _details = new QVBoxLayout;
    c->addLayout(_details);
    corps->addWidget(carte, 0, Qt::AlignHCenter | Qt::AlignTop);
    corps->addStretch(1);
    auto* boutons = new QHBoxLayout;
    _imprimerBouton = bouton(QStringLiteral("Imprimer / Réimprimer"), this, QStringLiteral("boutonImprimer"));
    auto* partagerBouton = bouton(QStringLiteral("Partager"), this, QStringLiteral("boutonPartager"));
    boutons->addWidget(_imprimerBouton);
    boutons->addWidget(partagerBouton);
    corps->addLayout(boutons);
    racine->addLayout(corps, 1);
    connect(imprimer, &QToolButton::clicked, this, &EcranRecu::_showFormatDialog);
    connect(_imprimerBouton, &QPushButton::clicked, this, &EcranRecu::_showFormatDialog);
    connect(partager, &QToolButton::clicked, this, &EcranRecu::_partagerTicket);
    connect(partagerBouton, &QPushButton::clicked, this, &EcranRecu::_partagerTicket);

    // The A4 prints once, after the first frame and once the header data is read.
    QTimer::singleShot(0, this, [this, preparer] {
        // A lambda without captures: the coroutine outlives this timer callback, and captures
        // would die with the lambda object, while parameters are copied into the coroutine's own
        // frame. The QPointer tells, after the wait, whether the screen still exists.
        auto lancer = [](QPointer<EcranRecu> moi, std::function<QCoro::Task<>()> p) -> QCoro::Task<> {
            if (p) co_await p();
            if (!moi) co_return;
            moi->redessiner();
            moi->_pret = true;
            // A screen that is still hidden here is picked up by `showEvent`, which finds `_pret`
            // set. Whichever of the two comes last, being ready or being shown, starts the print.
            if (moi->isVisible()) moi->lancerImpressionAuto();
        };
        lancer(this, preparer);
    });
}

void EcranRecu::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (_pret) lancerImpressionAuto();
}

void EcranRecu::lancerImpressionAuto()
{
    // When the content declines the automatic print, `_autoFaite` stays false, so the question is
    // asked again the next time the screen is shown.
    if (_autoFaite || !_contenu().imprimerALOuverture) return;
    _autoFaite = true;
    // This replaces the thermal default for good: after an automatic print, the format dialog
    // opens with A4 checked.
    _format = Format::a4;
    QPointer<EcranRecu> moi(this);
    // Leaves the show event or the preparation task before printing starts; the print then runs
    // from the event loop.
    QTimer::singleShot(0, this, [moi] {
        if (moi) moi->_imprimer();
    });
}

void EcranRecu::redessiner()
{
    const ContenuRecu c = _contenu();
    _titre->setText(c.titre);
    _titreCarte->setText(c.titreCarte);
    _imprimerBouton->setText(c.libelleReimprimer);
    _imprimerBouton->setAccessibleName(c.libelleReimprimer);
    // Rows are appended below, so the previous ones must go first or each redraw would repeat
    // them.
    viderDisposition(_details);
    const auto ligne = [this, &c](const QString& libelle, const QString& valeur, bool total) {
        auto* r = new QWidget;
        auto* h = new QHBoxLayout(r);
        h->setContentsMargins(0, 4, 0, 4);
        auto* l = new QLabel(libelle, r);
        auto* v = new QLabel(valeur, r);
        QFont fl = l->font();
        fl.setBold(true);
        l->setFont(fl);
        QFont fv = v->font();
        fv.setBold(total);
        fv.setPointSizeF(total ? 18 : 14);
        v->setFont(fv);
        if (total) v->setStyleSheet(QStringLiteral("color:#2e7d32;"));
        QString nom;
        // Object names let a value be found by its label: with the prefix "valeur", the label
        // "Date :" loses its colon and outer spaces and gives "valeurDate". Spaces inside a label
        // are kept.
        if (total) nom = QStringLiteral("valeurTotal");
        else if (!c.nomsValeurs.isEmpty()) nom = c.nomsValeurs + QString(libelle).remove(QLatin1Char(':')).trimmed();
        v->setObjectName(nom);
        r->setAccessibleName(libelle + QLatin1Char(' ') + valeur);
        h->addWidget(l);
        h->addStretch();
        h->addWidget(v);
        _details->addWidget(r);
    };
    for (const auto& [libelle, valeur] : c.details) ligne(libelle, valeur, false);
    // Without a total label, neither the separator nor the total row is drawn, but the button
    // state must still be refreshed.
    if (c.libelleTotal.isEmpty()) {
        rafraichir();
        return;
    }
    auto* trait = new QFrame;
    trait->setFrameShape(QFrame::HLine);
    _details->addWidget(trait);
    ligne(c.libelleTotal, c.total, true);
    rafraichir();
}

// Only the large button is greyed out during a print. The toolbar icon can still open the dialog,
// and the test at the top of `_imprimer` then refuses the second print.
void EcranRecu::rafraichir() { _imprimerBouton->setEnabled(!_impression); }

QCoro::Task<> EcranRecu::_imprimer()
{
    if (_impression) co_return;
    QPointer<EcranRecu> moi(this);
    // Set before the first suspension, so a click handled while the print is waiting already finds
    // the flag up.
    _impression = true;
    ++_lancees;
    rafraichir();
    QString erreur;
    QString prefixeErreur = QStringLiteral("Erreur impression : ");
    // Building the content and the document is inside the try as well, so their exceptions reach
    // the user like a printing error. The text is carried out in `erreur`, and the default prefix
    // serves if `_contenu()` itself throws.
    try {
        const ContenuRecu c = _contenu();
        prefixeErreur = c.erreurImpression;
        const QByteArray pdf = _format == Format::thermique ? c.rouleau() : c.a4();
        OptionsImpression options;
        if (_format == Format::thermique && c.pageRouleau)
            options.format = FormatPdf::points(LargeurTicket::largeurPdfOu(c.pageRouleau->width()), c.pageRouleau->height(), 2);
        options.name = c.prefixeTravail + QString::number(Horloge::msDepuisEpoque());
        options.titre = c.titreImpression.isEmpty() ? QStringLiteral("Imprimer le reçu") : c.titreImpression;
        // Named first: g++ 12 may destroy a temporary of a co_await expression twice.
        const ConstructeurPdf constructeur = constructeurFixe(pdf);
        // The bytes are already built, and this builder ignores the format it receives: a page
        // chosen later does not change the document's layout.
        co_await ImpressionRoutee::layoutPdf(constructeur, UsageImpression::recu, options);
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    // Logged before the check on `moi`, using locals only, so a failure leaves a trace even when
    // the screen was closed meanwhile. From the next line on, members are touched only if the
    // screen survives.
    if (!erreur.isEmpty()) journal(QStringLiteral("Erreur impression: ") + erreur);
    if (!moi) co_return;
    if (!erreur.isEmpty() && ecranToujoursAffiche(this)) BarreMessage::afficher(this, prefixeErreur + erreur, BarreMessage::rouge());
    _impression = false;
    rafraichir();
}

void EcranRecu::_showFormatDialog()
{
    if (_dialogue && _dialogue->isVisible()) return;
    auto* d = new QDialog(this);
    _dialogue = d;
    d->setObjectName(QStringLiteral("dialogueFormat"));
    d->setWindowTitle(QStringLiteral("Format d'impression"));
    // Deleting the dialog on close also clears the `_dialogue` QPointer, so the test above never
    // reads a dangling pointer.
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(d);
    auto* thermique = new QRadioButton(_contenu().libelleRouleau, d);
    thermique->setObjectName(QStringLiteral("choixThermique"));
    auto* a4 = new QRadioButton(QStringLiteral("Format A4"), d);
    a4->setObjectName(QStringLiteral("choixA4"));
    (_format == Format::thermique ? thermique : a4)->setChecked(true);
    v->addWidget(thermique);
    v->addWidget(a4);
    // The choice is the screen's at once, even when the dialog is then cancelled.
    connect(thermique, &QRadioButton::toggled, this, [this](bool oui) {
        // The two radio buttons share a parent and exclude each other, so one click emits
        // `toggled` on both; only the one becoming checked may write the format.
        if (oui) _format = Format::thermique;
    });
    connect(a4, &QRadioButton::toggled, this, [this](bool oui) {
        if (oui) _format = Format::a4;
    });
    auto* rangee = new QHBoxLayout;
    auto* annuler = bouton(QStringLiteral("Annuler"), d, QStringLiteral("boutonAnnulerFormat"));
    auto* ok = bouton(QStringLiteral("Imprimer"), d, QStringLiteral("boutonImprimerFormat"));
    rangee->addStretch();
    rangee->addWidget(annuler);
    rangee->addWidget(ok);
    v->addLayout(rangee);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    QPointer<EcranRecu> moi(this);
    // `_format` was already updated by the radio buttons, so accepting has nothing to pass on: the
    // dialog closes and `_imprimer` reads the member.
    connect(ok, &QPushButton::clicked, d, [d, moi] {
        d->accept();
        if (moi) moi->_imprimer();
    });
    d->setModal(true);
    // `open` returns at once, which is why the outcome is handled in the connections made above.
    d->open();
}

void EcranRecu::_partagerTicket()
{
    const ContenuRecu c = _contenu();
    // Only text goes out: the file list is empty, and the screen's title serves as the subject. A
    // failed reply shows its message, or its code when the message is empty.
    const ReponseCanal r = Canaux::instance().appeler(QString::fromLatin1(canal::partage), QStringLiteral("partager"),
                                                      QCborMap{{QStringLiteral("fichiers"), QCborArray{}}, {QStringLiteral("texte"), c.texte()},
                                                               {QStringLiteral("sujet"), c.titre}});
    if (!r.ok && ecranToujoursAffiche(this))
        BarreMessage::afficher(this, QStringLiteral("Erreur partage : ") + (r.message.isEmpty() ? r.code : r.message), BarreMessage::rouge());
}
}
