/*
 * Shows a short summary of a receipt and opens a dialog over it, from which the receipt is built
 * as PDF bytes and then printed, opened or shared. The constructor lays out the widgets, starts
 * the header load and queues the dialog on the event loop. The three actions are coroutines that
 * mark the screen busy through commencer, turn a failure into text for _snack and call terminer if
 * the screen still exists. The A4 path goes on to a second dialog, which works on the written file
 * rather than building it again.
 */
#include "abonnes/imprimer_prestation_abonne.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/navigateur.h"
#include "impression/impression_routee.h"
#include "impression/lire_pdf.h"
#include "impression/logo_recu.h"
#include "impression/ui_impression.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>

namespace zolt {

using namespace abonnes;

namespace {
// A file name part without path separators or control characters.
QString partieNomFichier(QString s)
{
    // Static, so the pattern is compiled once. Each forbidden character becomes one underscore, so
    // "A/12:3" gives "A_12_3"; an empty text stays empty.
    static const QRegularExpression interdit(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]"));
    return s.replace(interdit, QStringLiteral("_"));
}

// Writes through a temporary file that takes the target's name at commit, so a failed write leaves
// an existing file at chemin as it was. A failure in opening, writing or committing throws, which
// lets callers report it with their other errors.
void ecrire(const QString& chemin, const QByteArray& octets)
{
    QSaveFile f(chemin);
    if (!f.open(QIODevice::WriteOnly) || f.write(octets) != octets.size() || !f.commit())
        throw std::runtime_error(f.errorString().toStdString());
}

// toStdString encodes as UTF-8, so reading what() the same way keeps accented messages intact.
QString erreurDe(const std::exception& e) { return QString::fromUtf8(e.what()); }
}

// A missing key yields an invalid QVariant, which converts to an empty map, list or text, so an
// incomplete argument map gives a receipt with empty parts and no error.
RecuAbonne ImprimerPrestationAbonne::depuisArguments(const QVariantMap& a)
{
    RecuAbonne r;
    r.abonne = a.value(QStringLiteral("abonne")).toMap();
    for (const QVariant& l : a.value(QStringLiteral("lignes")).toList()) r.lignes.append(l.toMap());
    r.numeroOperation = a.value(QStringLiteral("numeroOperation")).toString();
    r.titre = a.value(QStringLiteral("titre")).toString();
    r.modePaiement = a.value(QStringLiteral("modePaiement")).toString();
    r.note = a.value(QStringLiteral("note")).toString();
    return r;
}

ImprimerPrestationAbonne::ImprimerPrestationAbonne(RecuAbonne recu, QWidget* parent) : QWidget(parent), _recu(std::move(recu))
{
    setObjectName(QStringLiteral("ImprimerPrestationAbonne"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    auto* barre = new BarreEcran(_recu.titre, this);
    barre->ajouterRetour(this);
    racine->addWidget(barre);

    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(24, 24, 24, 24);
    auto* carte = new QFrame(this);
    carte->setObjectName(QStringLiteral("carteResume"));
    carte->setFrameShape(QFrame::StyledPanel);
    carte->setMaximumWidth(760);
    auto* c = new QVBoxLayout(carte);
    auto* nom = etiquette(texteDe(_recu.abonne, QStringLiteral("nom")), carte, QStringLiteral("nomTitulaire"));
    QFont f = nom->font();
    f.setPointSizeF(f.pointSizeF() * 1.5);
    f.setBold(true);
    nom->setFont(f);
    nom->setWordWrap(true);
    c->addWidget(nom);
    c->addWidget(etiquette(QStringLiteral("IU: ") + texteDe(_recu.abonne, QStringLiteral("iu")), carte, QStringLiteral("iuTitulaire")));
    auto* trait = new QFrame(carte);
    trait->setFrameShape(QFrame::HLine);
    c->addWidget(trait);
    c->addWidget(etiquette(QString::number(_recu.lignes.size()) + QStringLiteral(" prestation(s)"), carte, QStringLiteral("nombreLignes")));
    // One line per currency, since amounts in different currencies can't be added together.
    _totaux = new QVBoxLayout;
    for (const auto& [devise, total] : totauxParDevise(_recu.lignes)) {
        auto* l = etiquette(QStringLiteral("Total ") + devise + QStringLiteral(" : <b>") + fmt(total).toHtmlEscaped() + QStringLiteral("</b>"), carte,
                            QStringLiteral("total_") + devise);
        l->setTextFormat(Qt::RichText);
        // The label's text carries bold tags, so screen readers are given a plain version.
        l->setAccessibleName(QStringLiteral("Total ") + devise + QStringLiteral(" : ") + fmt(total));
        _totaux->addWidget(l);
    }
    c->addLayout(_totaux);
    corps->addWidget(carte, 0, Qt::AlignHCenter | Qt::AlignTop);
    corps->addStretch(1);
    _progres = new QProgressBar(this);
    // A range of 0 to 0 makes the bar a moving busy indicator, as the work reports no percentage.
    _progres->setRange(0, 0);
    _progres->setAccessibleName(QStringLiteral("Traitement en cours"));
    _progres->setTextVisible(false);
    corps->addWidget(_progres);
    _reimprimer = bouton(QStringLiteral("Réimprimer / Options"), this, QStringLiteral("boutonReimprimer"));
    _reimprimer->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    _reimprimer->setMinimumHeight(48);
    corps->addWidget(_reimprimer);
    racine->addLayout(corps, 1);
    connect(_reimprimer, &QPushButton::clicked, this, &ImprimerPrestationAbonne::_showPrintDialog);
    // Uses both _reimprimer and _progres, so it comes after they are built; with _occupe still
    // false it enables the button and hides the bar.
    rafraichir();

    // Runs up to its first co_await, then returns here; the header and logo are stored on a later
    // turn of the event loop.
    _loadHeaderData();
    // The dialog opens as soon as the screen is shown, after its first frame.
    QTimer::singleShot(0, this, &ImprimerPrestationAbonne::_showPrintDialog);
}

QCoro::Task<> ImprimerPrestationAbonne::_loadHeaderData()
{
    QPointer<ImprimerPrestationAbonne> moi(this);
    EnteteRecuAbonne e;
    QImage logo;
    // The header is kept if just the logo fails, because the two reads are assigned one after the
    // other. A failure is logged and the receipt goes on with whatever was read, down to a default
    // header and no logo.
    try {
        e = EnteteRecuAbonne::depuisPreferences();
        logo = lireLogoRecu();
    } catch (const std::exception& ex) {
        journal(QStringLiteral("⚠️ [Reçu abonné] en-tête non lu: ") + erreurDe(ex));
    }
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // The screen may be destroyed during the wait, and its members are written from here on.
    if (!moi) co_return;
    _entete = e;
    _logo = logo;
    // Set after a failed read too: the flag says that loading has ended, not that a header was
    // found.
    _enteteChargee = true;
}

void ImprimerPrestationAbonne::rafraichir()
{
    _reimprimer->setEnabled(!_occupe);
    _progres->setVisible(_occupe);
}

// Pairs with terminer. While _occupe is set, the button is disabled and _showPrintDialog returns
// at once, so a second action can't be started from there.
void ImprimerPrestationAbonne::commencer()
{
    _occupe = true;
    rafraichir();
}

void ImprimerPrestationAbonne::terminer()
{
    _occupe = false;
    rafraichir();
}

void ImprimerPrestationAbonne::_snack(const QString& message, const QColor& fond)
{
    if (ecranToujoursAffiche(this)) BarreMessage::afficher(this, message, fond);
}

// The A4 receipt is given just the day, the roll receipt below the time as well. Both use the
// header and logo held at the moment of the call.
QByteArray ImprimerPrestationAbonne::_generatePdf() const { return recuA4(_recu, _entete, _logo, Horloge::maintenant().date()); }

QByteArray ImprimerPrestationAbonne::_generateThermique() const { return recuRouleau(_recu, _entete, _logo, Horloge::maintenant()); }

void ImprimerPrestationAbonne::_showPrintDialog()
{
    // _dialogue turns null once the closed dialog is deleted. The visibility test covers the gap
    // between closing and that deletion, when the pointer is still set.
    if ((_dialogue && _dialogue->isVisible()) || _occupe) return;
    auto* d = new QDialog(this);
    _dialogue = d;
    d->setObjectName(QStringLiteral("dialogueActionsRecu"));
    // Named by its window's title, which a receipt with no title of its own still shows.
    d->setWindowTitle(_recu.titre.isEmpty() ? QStringLiteral("Reçu") : _recu.titre);
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(d);
    auto* titre = etiquette(_recu.titre, d, QStringLiteral("titreDialogue"));
    QFont f = titre->font();
    f.setBold(true);
    titre->setFont(f);
    v->addWidget(titre);
    v->addWidget(etiquette(QStringLiteral("Choisissez une action :"), d));
    QPointer<ImprimerPrestationAbonne> moi(this);
    // Captures by reference because it is used only within this call; the click handler it
    // connects copies what it needs, as that runs later.
    const auto action = [&](const QString& texte, QStyle::StandardPixmap icone, const QString& nom, std::function<QCoro::Task<>()> effet) {
        auto* b = bouton(texte, d, nom);
        b->setIcon(style()->standardIcon(icone));
        b->setMinimumHeight(40);
        v->addWidget(b);
        connect(b, &QPushButton::clicked, d, [d, moi, effet] {
            // Closing comes first, so the dialog has left the screen before printing or another
            // dialog begins. WA_DeleteOnClose defers the deletion, so this handler can finish
            // running.
            d->close();
            if (moi) effet();
        });
    };
    action(QStringLiteral("Impression Thermique"), QStyle::SP_FileDialogDetailedView, QStringLiteral("actionThermique"), [this] { return _printThermal(); });
    action(QStringLiteral("Impression / Aperçu A4"), QStyle::SP_FileIcon, QStringLiteral("actionA4"), [this] { return _openA4(); });
    action(QStringLiteral("Partager"), QStyle::SP_DialogYesButton, QStringLiteral("actionPartager"), [this] { return _share(); });
    auto* fermer = bouton(QStringLiteral("Fermer"), d, QStringLiteral("actionFermer"));
    fermer->setFlat(true);
    v->addWidget(fermer);
    connect(fermer, &QPushButton::clicked, d, &QDialog::reject);
    d->setModal(true);
    // open returns at once, without a nested event loop; the choice arrives through the click
    // handlers.
    d->open();
}

QCoro::Task<> ImprimerPrestationAbonne::_printThermal()
{
    QPointer<ImprimerPrestationAbonne> moi(this);
    commencer();
    QString erreur;
    try {
        // Built once, whatever format the printing layer asks for.
        const ConstructeurPdf constructeur = constructeurFixe(_generateThermique());
        // constructeur is a local of this coroutine, so it stays alive until the awaited printing
        // ends.
        co_await ImpressionRoutee::layoutPdf(constructeur, UsageImpression::recu);
    } catch (const std::exception& e) {
        erreur = erreurDe(e);
    }
    // The wait may outlast the screen, and both _snack and terminer use its members.
    if (!moi) co_return;
    if (!erreur.isEmpty()) _snack(QStringLiteral("Erreur impression thermique: ") + erreur, BarreMessage::rouge());
    terminer();
}

QCoro::Task<> ImprimerPrestationAbonne::_openA4()
{
    commencer();
    QString erreur, chemin;
    try {
        // The time in milliseconds is part of the name, so opening the same receipt again doesn't
        // write over the file made before.
        chemin = Dossiers::assurer(Dossiers::temporaire()) + QStringLiteral("/recu_") + partieNomFichier(_recu.numeroOperation) + QLatin1Char('_') +
                 QString::number(Horloge::msDepuisEpoque()) + QStringLiteral(".pdf");
        ecrire(chemin, _generatePdf());
    } catch (const std::exception& e) {
        erreur = erreurDe(e);
    }
    // The busy state covers the building of the file and ends before the second dialog waits for
    // the user.
    terminer();
    if (!erreur.isEmpty()) {
        _snack(QStringLiteral("Erreur génération A4: ") + erreur, BarreMessage::rouge());
        co_return;
    }
    _showPdfOptions(chemin);
    co_return;
}

void ImprimerPrestationAbonne::_showPdfOptions(const QString& fichier)
{
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("dialogueDocumentGenere"));
    d->setWindowTitle(QStringLiteral("Document généré"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(d);
    v->addWidget(etiquette(QStringLiteral("Choisissez une action"), d));
    QPointer<ImprimerPrestationAbonne> moi(this);
    const auto openViewer = [moi](const QString& chemin) {
        if (!moi) return;
        if (auto* n = navigateurDe(moi)) n->push(new LirePDF(chemin));
    };
    auto* afficher = bouton(QStringLiteral("Afficher"), d, QStringLiteral("actionAfficher"));
    auto* partager = bouton(QStringLiteral("Partager"), d, QStringLiteral("actionPartagerA4"));
    auto* sauvegarder = bouton(QStringLiteral("Sauvegarder"), d, QStringLiteral("actionSauvegarder"));
    for (auto* b : {afficher, partager, sauvegarder}) v->addWidget(b);
    // The path and openViewer are copied into the handler, which runs after this method has
    // returned.
    connect(afficher, &QPushButton::clicked, d, [d, fichier, openViewer] {
        d->close();
        openViewer(fichier);
    });
    connect(partager, &QPushButton::clicked, d, [d, fichier, moi] {
        d->close();
        if (!moi) return;
        // partagerFichier gives back an error text on failure, so the condition holds in the
        // failing case and *e is the message.
        if (const auto e = partagerFichier(fichier, QString(), QStringLiteral("Reçu - ") + moi->_entete.entreprise))
            moi->_snack(QStringLiteral("Erreur partage: ") + *e, BarreMessage::rouge());
    });
    connect(sauvegarder, &QPushButton::clicked, d, [d, fichier, moi] {
        d->close();
        if (moi) moi->_sauvegarder(fichier);
    });
    d->setModal(true);
    d->open();
}

QCoro::Task<> ImprimerPrestationAbonne::_sauvegarder(QString fichier)
{
    QString erreur, copie;
    try {
        const QString dossier = Dossiers::documents() + QStringLiteral("/Norvanta");
        // mkpath also succeeds when the folder is already there, so this throws just when it can't
        // be made.
        if (!QDir().mkpath(dossier)) throw std::runtime_error(QStringLiteral("dossier %1 impossible à créer").arg(dossier).toStdString());
        // The copy is named by the time of saving, not by the receipt number: a save at 14:05:09
        // ends in _140509.pdf.
        copie = dossier + QStringLiteral("/recu_") + Horloge::maintenant().toString(QStringLiteral("yyMMdd_HHmmss")) + QStringLiteral(".pdf");
        QFile source(fichier);
        if (!source.open(QIODevice::ReadOnly)) throw std::runtime_error(source.errorString().toStdString());
        ecrire(copie, source.readAll());
    } catch (const std::exception& e) {
        erreur = erreurDe(e);
    }
    if (!erreur.isEmpty()) {
        _snack(QStringLiteral("Erreur sauvegarde: ") + erreur, BarreMessage::rouge());
        co_return;
    }
    // The viewer opens the saved copy, not the temporary file. Without a navigator the copy is
    // still saved, just not shown.
    if (auto* n = navigateurDe(this)) n->push(new LirePDF(copie));
    co_return;
}

QCoro::Task<> ImprimerPrestationAbonne::_share()
{
    commencer();
    QString erreur;
    try {
        // With no time in the name, sharing a receipt with the same number again replaces the
        // earlier file.
        const QString chemin = Dossiers::assurer(Dossiers::temporaire()) + QStringLiteral("/recu_prestation_") + partieNomFichier(_recu.numeroOperation) +
                               QStringLiteral(".pdf");
        ecrire(chemin, _generatePdf());
        // A returned error is thrown so that it joins write failures in the one catch and is shown
        // the same way.
        if (const auto e = partagerFichier(chemin, QStringLiteral("Reçu de prestations de ") + _entete.entreprise,
                                           QStringLiteral("Reçu prestations - ") + _entete.entreprise))
            throw std::runtime_error(e->toStdString());
    } catch (const std::exception& e) {
        erreur = erreurDe(e);
    }
    if (!erreur.isEmpty()) _snack(QStringLiteral("Erreur partage: ") + erreur, BarreMessage::rouge());
    terminer();
    co_return;
}
}
