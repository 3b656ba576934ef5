/*
 * Tests a printer in three steps that fit together: choisirFormat gives a page size, reseau sends
 * a page of that size, and conclure takes the resulting EnvoiPageTest and either reports it or
 * asks for a verdict. The steps are coroutines that wait on dialogs or printing. Windows may be
 * destroyed during a wait, so the two that show dialogs hold widgets in QPointer and test them
 * afterwards.
 */
#include "impression/test_document.h"
#include "impression/ui_impression.h"
#include "impression/dialogue_impression.h"
#include "impression/page_test_pdf.h"
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace zolt {

QList<FormatPage> TestDocument::formatsOfferts(const QStringList& proposes)
{
    // Walking tous() rather than proposes fixes the order and drops duplicates and unknown labels:
    // A3, A4, A3 gives A4, then A3.
    QList<FormatPage> r;
    for (const FormatPage& f : FormatPage::tous())
        if (proposes.contains(f.libelle())) r << f;
    return r.isEmpty() ? FormatPage::tous() : r;
}

QCoro::Task<std::optional<FormatPage>> TestDocument::choisirFormat(QWidget* contexte, QStringList proposes)
{
    if (!contexte) co_return std::nullopt;
    const QList<FormatPage> offerts = formatsOfferts(proposes);
    auto* d = new QDialog(contexte->window());
    // The window that owns the dialog may be destroyed during the wait and take the dialog with
    // it; garde then turns null and the deletion is skipped.
    QPointer<QDialog> garde = d;
    d->setObjectName(QStringLiteral("FormatPageTestDialog"));
    d->setWindowTitle(QStringLiteral("Format de la page de test"));
    auto* l = new QVBoxLayout(d);
    l->addWidget(etiquette(QStringLiteral("Format de la page de test"), d, QStringLiteral("titreFormat")));
    for (int i = 0; i < offerts.size(); ++i) {
        const FormatPage& f = offerts[i];
        const QString texte = QStringLiteral("%1 — %2 × %3 mm")
                                  .arg(f.libelle())
                                  .arg(int(std::lround(f.largeurMm())))
                                  .arg(int(std::lround(f.hauteurMm())));
        auto* b = bouton(texte, d, QStringLiteral("format") + f.libelle());
        b->setFlat(true);
        // QDialog uses 0 for a rejected dialog, so the codes start at 1: the first size closes
        // with 1 and is read back as offerts[0], while closing without a choice gives 0 and so
        // nullopt.
        QObject::connect(b, &QPushButton::clicked, d, [d, i] { d->done(i + 1); });
        l->addWidget(b);
    }
    const int r = co_await executerDialogue(d);
    if (garde) garde->deleteLater();
    if (r < 1 || r > offerts.size()) co_return std::nullopt;
    co_return offerts[r - 1];
}

// Builds the page once, then tries the direct route if the printer takes PDF; otherwise, or after
// a refusal, the same bytes go to the system dialog. The refusal's text is dropped, so the result
// then speaks of the dialog alone.
QCoro::Task<EnvoiPageTest> TestDocument::reseau(ImprimanteReseau imprimante, FormatPage taille)
{
    const QString nom = PageTestPdf::nomTravail(taille);
    QByteArray page;
    try {
        page = PageTestPdf::construire(taille, imprimante.libelle());
    } catch (const std::exception& e) {
        co_return EnvoiPageTest{false, QString::fromUtf8(e.what())};
    }
    if (imprimante.pdfDirect()) {
        const auto refus = co_await ImprimantesReseau::imprimerPdf(imprimante, page, nom);
        if (!refus) co_return EnvoiPageTest{};
        // Refused or failed: the same page goes through the system dialog.
    }
    try {
        const bool imprime = co_await DialogueImpression::ouvrir(nom, taille.formatPdf(), constructeurFixe(page));
        // ouvrir gives false when the user leaves the dialog without printing, which becomes
        // annule.
        co_return EnvoiPageTest{!imprime, {}};
    } catch (const std::exception& e) {
        co_return EnvoiPageTest{false, QString::fromUtf8(e.what())};
    } catch (...) {
        // An exception of another type has no text to read here, and conclure knows a failure by a
        // non-empty erreur, so a fixed sentence is given.
        co_return EnvoiPageTest{false, QStringLiteral("Erreur de la fenêtre d'impression.")};
    }
}

QCoro::Task<> TestDocument::conclure(QWidget* contexte, EnvoiPageTest envoi, FormatPage taille, QString libelle)
{
    QPointer<QWidget> ctx = contexte;
    if (!ctx) co_return;
    QWidget* ecran = ecranDe(ctx);
    if (!envoi.erreur.isEmpty()) {
        BandeauMessage::afficher(ecran, envoi.erreur, couleurs::rouge700);
        co_return;
    }
    // The user closed the system dialog without printing: no page left, so there is nothing
    // to ask about.
    if (envoi.annule) {
        BandeauMessage::afficher(ecran, QStringLiteral("Impression annulée : aucune page de test n'a été envoyée à « ") + libelle +
                                            QStringLiteral(" »."));
        co_return;
    }
    auto* d = new QDialog(ctx->window());
    QPointer<QDialog> garde = d;
    d->setObjectName(QStringLiteral("PageTestDialog"));
    d->setWindowTitle(QStringLiteral("Page de test"));
    auto* l = new QVBoxLayout(d);
    l->addWidget(etiquette(QStringLiteral("La page de test ") + taille.libelle() + QStringLiteral(" vient de partir vers « ") + libelle +
                               QStringLiteral(" ». Est-elle sortie, avec le cadre entier et le dégradé propre ?"),
                           d, QStringLiteral("questionPageTest")));
    auto* boutons = new QHBoxLayout;
    auto* rien = bouton(QStringLiteral("Non, rien"), d, QStringLiteral("boutonNonRien"));
    auto* faux = bouton(QStringLiteral("Sortie, mais incorrecte"), d, QStringLiteral("boutonIncorrecte"));
    auto* ok = bouton(QStringLiteral("Oui, parfaite"), d, QStringLiteral("boutonParfaite"));
    ok->setDefault(true);
    boutons->addWidget(rien);
    boutons->addWidget(faux);
    boutons->addWidget(ok);
    l->addLayout(boutons);
    QObject::connect(rien, &QPushButton::clicked, d, [d] { d->done(1); });
    QObject::connect(faux, &QPushButton::clicked, d, [d] { d->done(2); });
    QObject::connect(ok, &QPushButton::clicked, d, [d] { d->done(3); });
    const int r = co_await executerDialogue(d);
    if (garde) garde->deleteLater();
    // Nothing is said when the dialog is closed without an answer (0) or when contexte has gone.
    if (!ctx || r < 1) co_return;
    // Looked up again, since the screen found before the wait may no longer exist.
    ecran = ecranDe(ctx);
    if (r == 3)
        BandeauMessage::afficher(ecran, QStringLiteral("Parfait : ") + libelle + QStringLiteral(" est prête pour les documents."), couleurs::vert700);
    else if (r == 2)
        BandeauMessage::afficher(ecran,
                                 QStringLiteral("Page décalée ou coupée : vérifiez le format du papier chargé (") + taille.libelle() +
                                     QStringLiteral(") et les réglages de marges de l'imprimante, puis relancez le test."),
                                 couleurs::rouge700);
    else
        BandeauMessage::afficher(ecran,
                                 QStringLiteral("Vérifiez que l'imprimante est allumée, qu'elle a du papier et qu'aucun document n'est "
                                                "bloqué dans sa file d'attente, puis relancez le test."),
                                 couleurs::rouge700);
}
}
