/*
 * Prints pro-formas in two ways: the one described by the current settings, which can also be
 * shared as a PDF and whose screen starts a send of the pro-formas, and the duplicate of a past
 * one, given by number and customer. Both screens fix their online mode, then start printing from
 * the constructor. Printing and sharing go through a construire that gathers settings, awaits the
 * invoice and renders it. On the first screen, _envoi and _partage record the work in progress and
 * rafraichir turns them into the state of the controls.
 */
#include "proforma/imprimer_proforma.h"
#include "components/barre_message.h"
#include "components/registre_ecrans.h"
#include "components/etat_ecran.h"
#include "components/navigateur.h"
#include "components/theme_provider.h"
#include "factures/ui_factures.h"
#include "impression/impression_routee.h"
#include "impression/lire_pdf.h"
#include "impression/ui_impression.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "proforma/proforma.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QVBoxLayout>

namespace zolt {

namespace pf = proforma;

namespace {
QString pref(const QString& cle, const QString& repli = {}) { return PreferencesService::instance().init().texte(cle, repli); }

// Only the exact text "oui" means online; an absent setting or "Oui" means local.
bool enLigne() { return pref(QStringLiteral("internet_only"), QStringLiteral("non")) == QLatin1String("oui"); }

// The time has no leading zeros: 09:07:03 is written "9:7:3".
QString dateCourte() { return Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd H:m:s")); }

// The shared frame of the print screens: a bar without back control, the sentence, buttons.
QVBoxLayout* cadreImpression(QWidget* ecran, const QString& titre)
{
    auto* racine = new QVBoxLayout(ecran);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->addWidget(new BarreEcran(titre, ecran));
    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(24, 24, 24, 24);
    corps->addStretch(1);
    auto* texte = new QLabel(QStringLiteral("Vous pouvez réimprimer autant de fois en cliquant sur le bouton Imprimer"), ecran);
    texte->setObjectName(QStringLiteral("texteImpression"));
    texte->setAlignment(Qt::AlignCenter);
    texte->setWordWrap(true);
    corps->addWidget(texte);
    // The two stretches centre the sentence in the free height and keep at the bottom the buttons
    // that callers add to the returned layout.
    corps->addStretch(1);
    racine->addLayout(corps, 1);
    return corps;
}

QPushButton* boutonLarge(const QString& texte, QWidget* parent, const QString& nom, QVBoxLayout* l)
{
    auto* b = bouton(texte, parent, nom);
    b->setMinimumHeight(48);
    b->setStyleSheet(styleBoutonPrincipal());
    l->addWidget(b);
    return b;
}

void erreurDialogue(QWidget* parent, const QString& texte)
{
    auto* b = new QMessageBox(QMessageBox::Warning, QStringLiteral("Erreur"), texte, QMessageBox::NoButton, parent);
    b->setObjectName(QStringLiteral("dialogueErreur"));
    b->setAttribute(Qt::WA_DeleteOnClose);
    b->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    // open returns at once, so a coroutine that reports an error is not held up; the box deletes
    // itself when closed.
    b->open();
}
}

// All the buttons and the veil must exist before the last two calls, because rafraichir touches
// each of them.
ImprimerProformaScreen::ImprimerProformaScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ImprimerProformaScreen"));
    setAccessibleName(QStringLiteral("Impression Facture"));
    auto* corps = cadreImpression(this, QStringLiteral("Impression Facture"));
    _imprimer = boutonLarge(QStringLiteral("Imprimer"), this, QStringLiteral("imprimer"), corps);
    corps->addSpacing(8);
    _partager = boutonLarge(QStringLiteral("Envoyer au Client"), this, QStringLiteral("envoyerClient"), corps);
    corps->addSpacing(8);
    _retour = boutonLarge(QStringLiteral("Retour"), this, QStringLiteral("retour"), corps);
    connect(_imprimer, &QPushButton::clicked, this, [this] { _openPrintDialog(); });
    connect(_partager, &QPushButton::clicked, this, [this] { _sharePdf(); });
    connect(_retour, &QPushButton::clicked, this, [this] {
        if (auto* n = navigateurDe(this)) n->pushAndRemoveAll(new ProformaScreen);
    });
    _voile = new QWidget(this);
    _voile->setObjectName(QStringLiteral("voileEnvoi"));
    // The selector names the veil itself, so the tint does not spread to the progress bar inside
    // it.
    _voile->setStyleSheet(QStringLiteral("QWidget#voileEnvoi{background:rgba(0,0,0,110);}"));
    _voile->setAttribute(Qt::WA_StyledBackground);
    auto* p = new QProgressBar(_voile);
    // A range from 0 to 0 turns the bar into a busy indicator, as the send is awaited as one step
    // with no measure of progress.
    p->setRange(0, 0);
    p->setTextVisible(false);
    p->setFixedWidth(160);
    p->setAccessibleName(QStringLiteral("Envoi en cours"));
    (new QVBoxLayout(_voile))->addWidget(p, 0, Qt::AlignCenter);
    _voile->hide();
    // Read before the print starts, since _openPrintDialog copies it into its builder.
    _enLigne = enLigne();
    _openPrintDialog();
    // The print task returns here at its first wait, so the send can run while the print is still
    // under way.
    envoiProformas();
}

// The one place that derives the controls from the two flags, to be called after each change of
// either. A send blocks all three buttons and shows the veil; a share blocks only its own button,
// so printing and leaving stay possible.
void ImprimerProformaScreen::rafraichir()
{
    _imprimer->setEnabled(!_envoi);
    _imprimer->setText(_envoi ? QStringLiteral("…") : QStringLiteral("Imprimer"));
    _partager->setEnabled(!_envoi && !_partage);
    _partager->setText(_partage ? QStringLiteral("…") : QStringLiteral("Envoyer au Client"));
    _retour->setEnabled(!_envoi);
    _voile->setVisible(_envoi);
    if (_envoi) {
        _voile->setGeometry(rect());
        _voile->raise();
    }
}

// Static, with parameters by value: the coroutine keeps its own copies across the wait and does
// not need the screen. Everything but the date and mode comes from the settings at the time of the
// call, including the number of the pro-forma.
QCoro::Task<QByteArray> ImprimerProformaScreen::construire(FormatPdf format, QString date, bool enLigne)
{
    DocumentProforma d;
    d.entete = EnTeteProforma::lire();
    const QString idm = pref(QStringLiteral("idm"));
    d.titre = titreProforma(idm);
    d.numero = pref(QStringLiteral("facture"));
    d.date = date;
    d.client = pref(QStringLiteral("client"));
    d.telClient = pref(QStringLiteral("phone_client"));
    d.emailClient = pref(QStringLiteral("email_client"));
    d.devise = pref(QStringLiteral("dev_client"));
    // Quantities are shown when the setting is absent; any stored text other than "oui" removes
    // them.
    d.quantites = pref(QStringLiteral("qte_dans_proforma"), QStringLiteral("oui")) == QLatin1String("oui");
    d.mention = mentionProforma(pref(QStringLiteral("mention_proforma")));
    const QString idsuc = pref(QStringLiteral("idsuc"));
    // Last step before rendering, and the only wait: the heading and customer are already in d
    // when the lines arrive.
    d.facture = co_await pf::chargerFacture(d.numero, idm, idsuc, enLigne);
    co_return pdfProforma(d, format);
}

QCoro::Task<> ImprimerProformaScreen::_openPrintDialog()
{
    QPointer<ImprimerProformaScreen> moi(this);
    const bool ligne = _enLigne;
    // The date is taken at each call of the builder, so a later print carries its own time.
    const ConstructeurPdf constructeur = [ligne](FormatPdf f) {
        return construire(f, Horloge::maintenant().toString(QStringLiteral("dd/MM/yyyy HH:mm")), ligne);
    };
    try {
        const OptionsImpression options;
        co_await ImpressionRoutee::layoutPdf(constructeur, UsageImpression::document, options);
    } catch (const std::exception& e) {
        // Abandoned: "Imprimer" stays for another try.
        journal(QStringLiteral("Erreur impression proforma : ") + QString::fromUtf8(e.what()));
    }
}

// Raises _partage and builds an A4 document. On success the flag stays up, since the share is not
// finished, and _sharePdf lowers it; on failure it is lowered here and the error goes on to the
// caller.
QCoro::Task<QByteArray> ImprimerProformaScreen::_generatePdf()
{
    _partage = true;
    rafraichir();
    QPointer<ImprimerProformaScreen> moi(this);
    QString erreur;
    QByteArray pdf;
    try {
        const FormatPdf a4 = FormatPdf::a4();
        const QString date = dateCourte();
        pdf = co_await construire(a4, date, _enLigne);
    } catch (const SqliteErreur& e) {
        // A database error gets a worded message, any other exception its own text.
        erreur = messageEchecBase(e, QStringLiteral("La proforma n'a pas pu être lue."));
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    if (!erreur.isEmpty()) {
        if (moi) {
            _partage = false;
            rafraichir();
            BarreMessage::afficher(this, QStringLiteral("Erreur lors de la génération du de la facture : ") + erreur, BarreMessage::rouge());
            erreurDialogue(this, QStringLiteral("Une erreur s'est produite lors de la génération du fichier PDF pour la facture : ") + erreur);
        }
        // Thrown even when the screen is gone, so that _sharePdf stops before writing a file.
        throw std::runtime_error(erreur.toStdString());
    }
    co_return pdf;
}

// Builds the PDF, writes it to a temporary folder and hands it over with a message. Between the
// wait and the test of moi only local values are used, so the share can go through after the
// screen is closed.
QCoro::Task<> ImprimerProformaScreen::_sharePdf()
{
    // A second call during a share would otherwise start another document and lower the flag while
    // the first is still running.
    if (_partage) co_return;
    QPointer<ImprimerProformaScreen> moi(this);
    // Taken once before the wait, so the file name and the message give the same day even if
    // midnight passes in between.
    const QString jour = Horloge::maintenant().toString(QStringLiteral("dd-MM-yyyy"));
    // An empty value becomes "non": without a customer the message begins "Mr, Mme non".
    const auto ouNon = [](const QString& v) { return v.isEmpty() ? QStringLiteral("non") : v; };
    const QString adresse = ouNon(pref(QStringLiteral("adresse"))), client = ouNon(pref(QStringLiteral("client"))),
                  succursale = ouNon(pref(QStringLiteral("nomsuccursale")));
    QString erreur;
    try {
        const QByteArray pdf = co_await _generatePdf();
        // Each share in its own folder: a share still being read keeps its file.
        const QString dossier = Dossiers::temporaire() + QStringLiteral("/partage_proforma_") + QString::number(Horloge::msDepuisEpoque()) +
                                QLatin1Char('_') + QString::number(QRandomGenerator::global()->bounded(1000000));
        // The name joins the milliseconds and a number from 0 to 999999, so two shares in the same
        // millisecond are still very likely to differ. mkpath also creates the parent folders.
        if (!QDir().mkpath(dossier)) throw std::runtime_error(QStringLiteral("dossier %1 impossible à créer").arg(dossier).toStdString());
        const QString chemin = dossier + QStringLiteral("/facture_proforma_") + jour + QStringLiteral(".pdf");
        ecrireFichier(chemin, pdf);
        // A returned value carries the text of a failure; throwing it leads to the same dialog as
        // the other errors.
        if (const auto e = partagerFichier(chemin, QStringLiteral("Mr, Mme ") + client + QStringLiteral(", voici votre facture proforma du ") + jour +
                                                       QLatin1Char('\n') + succursale + QLatin1Char('\n') + adresse))
            throw std::runtime_error(e->toStdString());
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    // Lowered after success and failure alike, or the share button would stay disabled.
    _partage = false;
    rafraichir();
    if (!erreur.isEmpty()) erreurDialogue(this, QStringLiteral("Une erreur s'est produite lors du partage : ") + erreur);
}

// Holds the controls for the length of the send. A failure is only logged, and the flag is lowered
// in both cases so that the buttons come back.
QCoro::Task<> ImprimerProformaScreen::envoiProformas()
{
    QPointer<ImprimerProformaScreen> moi(this);
    _envoi = true;
    rafraichir();
    try {
        const QPointer<QWidget> ecran(this);
        // The pf prefix is needed: inside the class the bare name means this member. The guarded
        // pointer becomes null if the screen is destroyed during the send.
        co_await pf::envoiProformas(ecran);
    } catch (const std::exception& e) {
        journal(QString::fromUtf8(e.what()));
    }
    if (!moi) co_return;
    _envoi = false;
    rafraichir();
}

// Takes the number and customer from the history instead of the settings, and neither shares nor
// sends.
ImprimerProformaEncoreScreen::ImprimerProformaEncoreScreen(QString facture, QString client, QWidget* parent)
    : QWidget(parent), _facture(std::move(facture)), _client(std::move(client))
{
    setObjectName(QStringLiteral("ImprimerProformaEncoreScreen"));
    setAccessibleName(QStringLiteral("Impression Pro forma"));
    auto* corps = cadreImpression(this, QStringLiteral("Impression Pro forma"));
    auto* imprimer = boutonLarge(QStringLiteral("Imprimer"), this, QStringLiteral("imprimer"), corps);
    corps->addSpacing(8);
    auto* retour = boutonLarge(QStringLiteral("Retour"), this, QStringLiteral("retour"), corps);
    connect(imprimer, &QPushButton::clicked, this, [this] { _openPrintDialog(); });
    connect(retour, &QPushButton::clicked, this, [this] {
        QWidget* e = creerEcranDisponible(QStringLiteral("VentesScreen"));
        // When the sales screen cannot be created, the home screen takes its place.
        if (!e) e = nouvelAccueil();
        if (auto* n = navigateurDe(this)) n->pushAndRemoveAll(e);
        else delete e;
    });
    _enLigne = enLigne();
    _openPrintDialog();
}

// Reads the page options from the settings but takes the document's identity from its parameters,
// so the current pro-forma does not affect a duplicate.
QCoro::Task<QByteArray> ImprimerProformaEncoreScreen::construire(FormatPdf format, QString facture, QString client, QString date, bool enLigne)
{
    DuplicataProforma d;
    d.entete = EnTeteProforma::lire();
    d.numero = facture;
    d.client = client;
    d.date = date;
    d.quantites = pref(QStringLiteral("qte_dans_proforma"), QStringLiteral("oui")) == QLatin1String("oui");
    d.convertir = pref(QStringLiteral("convertir_enfc"), QStringLiteral("non")) == QLatin1String("oui");
    // Read whether or not conversion is asked for; convertir goes with it to tell the rendering
    // which case applies.
    d.taux = nombres::lireTaux(pref(QStringLiteral("taux")));
    const QString idm = pref(QStringLiteral("idm")), idsuc = pref(QStringLiteral("idsuc"));
    d.facture = co_await pf::chargerFacture(facture, idm, idsuc, enLigne);
    co_return pdfDuplicataProforma(d, format);
}

QCoro::Task<> ImprimerProformaEncoreScreen::_openPrintDialog()
{
    const QString facture = _facture, client = _client;
    const bool ligne = _enLigne;
    // The builder holds copies and no pointer to the screen, so it can still be called once the
    // screen is closed. Each call passes the current time, so the duplicate shows when it was
    // printed.
    const ConstructeurPdf constructeur = [facture, client, ligne](FormatPdf f) { return construire(f, facture, client, dateCourte(), ligne); };
    try {
        const OptionsImpression options;
        co_await ImpressionRoutee::layoutPdf(constructeur, UsageImpression::document, options);
    } catch (const std::exception& e) {
        // A failed print is only logged; the screen stays and the button allows another try.
        journal(QStringLiteral("Erreur impression duplicata proforma : ") + QString::fromUtf8(e.what()));
    }
}
}
