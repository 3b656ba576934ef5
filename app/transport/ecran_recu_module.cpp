/*
 * Runs the printing and sharing common to receipt screens, while the derived screen supplies the
 * PDF bytes and the share text. The first show schedules an A4 print, and later prints go through
 * the format dialog, which stores the choice in _format before _imprimer reads it. _impression
 * spans the whole asynchronous job and blocks a second one. Each coroutine or deferred call keeps
 * a QPointer, because the screen can be destroyed while it waits.
 */
#include "transport/ecran_recu_module.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "impression/impression_routee.h"
#include "impression/largeur_ticket.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "transport/outils_ecrans_transport.h"
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

EcranRecuModule::EcranRecuModule(const QString& nomClasse, const QString& titre, Rouleau rouleau, QString prefixeDocument, QWidget* parent)
    : EcranModule(nomClasse, titre, parent), _rouleau(std::move(rouleau)), _prefixe(std::move(prefixeDocument))
{
    const auto outil = [this](const char* nom, const QString& lisible, const char* ic) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(nom));
        b->setAccessibleName(lisible);
        b->setAutoRaise(true);
        poserIcone(b, QString::fromLatin1(ic), Qt::white);
        ajouterAction(b);
        return b;
    };
    connect(outil("iconeImprimer", QStringLiteral("Imprimer"), "print"), &QToolButton::clicked, this, [this] { _showFormatDialog(); });
    connect(outil("iconePartager", QStringLiteral("Partager"), "share"), &QToolButton::clicked, this, &EcranRecuModule::partager);
    // Created here but placed in a layout only by poserCarte, so _imprimer can disable it even if
    // no card was set.
    _reimprimer = new QPushButton(QStringLiteral("Réimprimer"), this);
    _reimprimer->setObjectName(QStringLiteral("Réimprimer"));
    poserIcone(_reimprimer, QStringLiteral("print"));
    connect(_reimprimer, &QPushButton::clicked, this, [this] { _showFormatDialog(); });
    _logo = transport::logoDesRecus();
}

// A leading spacer in the body is removed first, otherwise it would push the card down; a new
// stretch at the end keeps everything packed at the top.
void EcranRecuModule::poserCarte(QWidget* carte)
{
    // The card stands at the top of the body, above the buttons.
    if (corps()->count() > 0 && corps()->itemAt(0)->spacerItem()) delete corps()->takeAt(0);
    corps()->addWidget(carte);
    auto* boutons = new QHBoxLayout;
    auto* bPartager = new QPushButton(QStringLiteral("Partager"), this);
    bPartager->setObjectName(QStringLiteral("Partager"));
    poserIcone(bPartager, QStringLiteral("share"));
    connect(bPartager, &QPushButton::clicked, this, &EcranRecuModule::partager);
    boutons->addWidget(_reimprimer);
    boutons->addWidget(bPartager);
    corps()->addLayout(boutons);
    corps()->addStretch();
}

void EcranRecuModule::partager() { transport::partagerTexte(this, textePartage(), titre()->text()); }

void EcranRecuModule::showEvent(QShowEvent* e)
{
    EcranModule::showEvent(e);
    // _autoFaite stays false while there is nothing to print, so a later show tries again; once
    // set, hiding and reshowing prints nothing.
    if (_autoFaite || !aImprimer()) return;
    _autoFaite = true;
    // The first print waits for the screen's first frame, and is always an A4 page.
    _format = QStringLiteral("a4");
    QPointer<EcranRecuModule> moi(this);
    QTimer::singleShot(0, this, [moi] {
        if (moi) moi->_imprimer();
    });
}

QCoro::Task<> EcranRecuModule::_imprimer()
{
    if (_impression) co_return;
    QPointer<EcranRecuModule> moi(this);
    _impression = true;
    _reimprimer->setEnabled(false);
    try {
        // Any value other than "thermique" gives A4. The bytes are built before the first
        // suspension, while the screen is certainly alive.
        const bool a4 = _format != QLatin1String("thermique");
        const QByteArray pdf = a4 ? pdfA4() : pdfRouleau();
        OptionsImpression options;
        options.format = a4 ? FormatPdf::a4() : FormatPdf::points(LargeurTicket::largeurPdfOu(_rouleau.largeurDefaut), _rouleau.hauteur, 2);
        // The milliseconds keep names apart: prefix "recu_" at 1700000000000 gives
        // "recu_1700000000000".
        options.name = _prefixe + QString::number(Horloge::msDepuisEpoque());
        const ConstructeurPdf constructeur = constructeurFixe(pdf);
        // Counts jobs handed to the print layer, even if they then fail; a PDF builder that throws
        // is not counted.
        ++_impressions;
        co_await ImpressionRoutee::layoutPdf(constructeur, UsageImpression::recu, options);
    } catch (const std::exception& e) {
        const QString m = QString::fromUtf8(e.what());
        journal(QStringLiteral("Erreur impression: ") + m);
        if (moi) BarreMessage::afficher(moi, QStringLiteral("Erreur impression: ") + m, BarreMessage::rouge());
    }
    // Members may be touched only if the screen outlived the job; after a caught error this still
    // runs, so printing can be retried.
    if (!moi) co_return;
    _impression = false;
    _reimprimer->setEnabled(true);
}

QCoro::Task<> EcranRecuModule::_showFormatDialog()
{
    QPointer<EcranRecuModule> moi(this);
    // Named before the co_await: g++ 12 destroys the temporaries of a co_await expression twice.
    const std::function<void(const QString&)> choisi = [moi](const QString& f) {
        if (moi) moi->_format = f;
    };
    const QString rouleau = _rouleau.libelle;
    // The choice reaches _format through the callback, so it can persist even when the dialog ends
    // without printing.
    const bool imprimer = co_await transport::dialogueFormatImpression(this, _format, rouleau, choisi);
    if (imprimer && moi) co_await _imprimer();
}

void piedDeRouleau(TicketPdf& t, const QString& mention, const QString& zolt)
{
    // A missing mention can arrive as the text "null"; it is skipped with its spacing, but the
    // rule below is still drawn.
    if (!mention.isEmpty() && mention != QLatin1String("null")) {
        t.espace(8);
        StyleTexte italique{8, false, Qt::AlignHCenter};
        italique.italique = true;
        t.texte(mention, italique);
    }
    t.separateur(0.5, 2);
    if (zolt == QLatin1String("oui")) {
        t.texte(QStringLiteral("Application: ZOLT"), {7, false, Qt::AlignHCenter});
        t.texte(QStringLiteral("par Norvanta"), {7, false, Qt::AlignHCenter});
    }
}
}
