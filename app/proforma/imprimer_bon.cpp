/*
 * Prints a purchase order as soon as the screen is built and again on each click. The constructors
 * set the fields, then construireEcran lays out the page and calls _openPrintDialog, which opens
 * the database and gives the print service a builder. That builder calls construire for the
 * requested page format and reads the order's lines anew. The two kinds of printing differ only in
 * where number and supplier come from.
 */
#include "proforma/imprimer_bon.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/navigateur.h"
#include "components/theme_provider.h"
#include "impression/impression_routee.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "stock/bon_commandes.h"
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolt {

ImprimerBonScreen::ImprimerBonScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ImprimerBonScreen"));
    construireEcran();
}

// The number and supplier are set before the body runs, because construireEcran already starts the
// printing.
ImprimerBonScreen::ImprimerBonScreen(QString numero, QString fournisseur, QWidget* parent)
    : QWidget(parent), _reimpression(true), _numero(std::move(numero)), _fournisseur(std::move(fournisseur))
{
    setObjectName(QStringLiteral("ImprimerBonScreen"));
    construireEcran();
}

ImprimerBonEncoreScreen::ImprimerBonEncoreScreen(QString numero, QString fournisseur, QWidget* parent)
    : ImprimerBonScreen(std::move(numero), std::move(fournisseur), parent)
{
    // Replaces the name given by the base constructor, which has by then built the page and
    // started the print.
    setObjectName(QStringLiteral("ImprimerBonEncoreScreen"));
}

void ImprimerBonScreen::construireEcran()
{
    setAccessibleName(QStringLiteral("Impression Bon de Commande"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->addWidget(new BarreEcran(QStringLiteral("Impression Bon de Commande"), this));
    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(24, 24, 24, 24);
    corps->addStretch(1);
    auto* texte = new QLabel(QStringLiteral("Vous pouvez réimprimer autant de fois en cliquant sur le bouton Imprimer"), this);
    texte->setAlignment(Qt::AlignCenter);
    texte->setWordWrap(true);
    corps->addWidget(texte);
    corps->addStretch(1);
    auto* imprimer = bouton(QStringLiteral("Imprimer"), this, QStringLiteral("imprimer"));
    auto* retour = bouton(QStringLiteral("Retour"), this, QStringLiteral("retour"));
    for (auto* b : {imprimer, retour}) {
        b->setMinimumHeight(48);
        b->setStyleSheet(styleBoutonPrincipal());
        corps->addWidget(b);
        corps->addSpacing(8);
    }
    racine->addLayout(corps, 1);
    connect(imprimer, &QPushButton::clicked, this, [this] { _openPrintDialog(); });
    connect(retour, &QPushButton::clicked, this, [this] {
        // The whole stack is replaced by a fresh entry screen, so one cannot go back to this page.
        if (auto* n = navigateurDe(this)) n->pushAndRemoveAll(new BonEntreesScreen);
    });
    _openPrintDialog();
}

// Static and without use of the screen, so a builder can call it after the screen is closed. The
// database must be open already, which _openPrintDialog sees to.
QByteArray ImprimerBonScreen::construire(const FormatPdf& format, const QString& numero, const QString& fournisseur)
{
    auto& p = PreferencesService::instance().init();
    DocumentBon d;
    d.entete = EnTeteProforma::lire();
    d.fournisseur = fournisseur;
    d.numero = numero;
    // The moment of printing, with no leading zeros in the time: three seconds past 9:07 gives
    // "9:7:3".
    d.date = Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd H:m:s"));
    d.lignes = bdd().rawQuery(QStringLiteral("SELECT produit, qte, pa, qte * pa AS total FROM bons_commandes WHERE num = ? AND idm = ? AND id_suc = ? ORDER BY id"),
                              {numero, p.texte(QStringLiteral("idm")), p.texte(QStringLiteral("idsuc"))});
    return pdfBon(d, format);
}

QCoro::Task<> ImprimerBonScreen::_openPrintDialog()
{
    QPointer<ImprimerBonScreen> moi(this);
    const bool reimpression = _reimpression;
    // Copied for the builder, which may be called after the screen is destroyed.
    const QString numero = _numero, fournisseur = _fournisseur;
    // A plain function despite its task type: it has no co_return of its own, so its captures are
    // read before it returns and need not outlive the call.
    const ConstructeurPdf constructeur = [reimpression, numero, fournisseur](FormatPdf f) -> QCoro::Task<QByteArray> {
        auto& p = PreferencesService::instance().init();
        // The order just validated is the one the preview handed over.
        const QByteArray pdf = reimpression ? construire(f, numero, fournisseur)
                                            : construire(f, p.texte(QStringLiteral("facture")), p.texte(QStringLiteral("fournisseur")));
        // Wraps the finished bytes in a task, as the print service expects; the bytes are passed
        // by value and so live in the task itself.
        return [](QByteArray b) -> QCoro::Task<QByteArray> { co_return b; }(pdf);
    };
    QString erreur;
    try {
        // Must come before layoutPdf, since construire queries the database directly.
        co_await bdd().init();
        const OptionsImpression options;
        co_await ImpressionRoutee::layoutPdf(constructeur, UsageImpression::document, options);
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("Le bon de commande n'a pas pu être imprimé."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur : ") + QString::fromUtf8(e.what());
    }
    if (moi && !erreur.isEmpty() && ecranToujoursAffiche(this)) BarreMessage::afficher(this, erreur, BarreMessage::rouge());
}
}
