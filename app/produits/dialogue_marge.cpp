/*
 * Asks for a percentage in a dialog and turns it into a price computed from the cost field. Each
 * readable input recomputes the price, shows it and copies it to the wholesale field; confirming
 * reads the same text again before accepting. The coroutine waits for the dialog to end, then
 * writes the last computed price into the fields that still exist.
 */
#include "produits/dialogue_marge.h"
#include "components/icone.h"
#include "impression/ui_impression.h"
#include "services/nombres.h"
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace zolt {

namespace {
// A markup over the cost: ten times the cost at most, to the hundredth of a percent.
nombres::Saisie lireMarge(const QString& t) { return nombres::lireSaisie(t, {.decimales = 2, .maximum = 1000, .montant = false}); }
}

QCoro::Task<> dialogueMarge(QWidget* ecran, QString titre, QLineEdit* champCout, QLineEdit* prixVente, QLineEdit* prixGros)
{
    // The form can be destroyed while the dialog is open, so the coroutine looks at these guarded
    // pointers, not the raw ones, once it resumes.
    QPointer<QWidget> self(ecran);
    QPointer<QLineEdit> pv(prixVente), gros(prixGros);
    auto* d = new QDialog(ecran);
    d->setObjectName(QStringLiteral("dialogueMarge"));
    d->setWindowTitle(titre);
    auto* l = new QVBoxLayout(d);
    l->addWidget(etiquette(titre, d));
    auto* pourcentage = new QLineEdit(d);
    pourcentage->setObjectName(QStringLiteral("pourcentage"));
    pourcentage->setAccessibleName(QStringLiteral("Pourcentage (%)"));
    pourcentage->setPlaceholderText(QStringLiteral("Pourcentage (%)"));
    actionChamp(pourcentage, iconeTexte(QStringLiteral("%")), BordChamp::Fin, QStringLiteral("Pourcentage"));
    l->addWidget(pourcentage);
    auto* genere = new QLabel(d);
    genere->setObjectName(QStringLiteral("prixGenere"));
    genere->hide();
    l->addWidget(genere);
    // The lambda and the coroutine both own this value, so it can still be read after the dialog
    // and its connections have gone.
    auto prix = std::make_shared<double>(0);
    QObject::connect(pourcentage, &QLineEdit::textChanged, d, [champCout, gros, genere, prix](const QString& t) {
        const nombres::Saisie p = lireMarge(t);
        if (!p) {
            genere->hide();
            return;
        }
        // A cost that does not read counts 0 here; the form's save refuses it.
        const double cout = nombres::lireSaisie(champCout->text(), {.videVautZero = true}).valeur;
        *prix = cout + cout * p.valeur / 100;
        genere->setText(QStringLiteral("Prix de vente généré: ") + QString::number(*prix, 'f', 2));
        genere->show();
        if (gros) gros->setText(QString::number(*prix, 'f', 2));
    });
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    auto* annuler = bouton(QStringLiteral("Annuler"), d, QStringLiteral("annuler"));
    auto* confirmerB = bouton(QStringLiteral("Confirmer"), d, QStringLiteral("confirmer"));
    boutons->addWidget(annuler);
    boutons->addWidget(confirmerB);
    l->addLayout(boutons);
    auto* erreur = new QLabel(d);
    erreur->setObjectName(QStringLiteral("erreurPourcentage"));
    erreur->setStyleSheet(QStringLiteral("color:#d32f2f;"));
    l->addWidget(erreur);
    QObject::connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(confirmerB, &QPushButton::clicked, d, [d, pourcentage, erreur] {
        if (pourcentage->text().trimmed().isEmpty()) {
            erreur->setText(QStringLiteral("Veuillez entrer un pourcentage"));
            return;
        }
        // This is the reader used while typing, so a text accepted here has already updated prix
        // through textChanged.
        if (const nombres::Saisie p = lireMarge(pourcentage->text()); !p) {
            erreur->setText(QStringLiteral("Veuillez entrer un nombre valide : ") + p.erreur);
            return;
        }
        d->accept();
    });
    const int r = co_await executerPuisDetruire(d);
    // Cancelling, or losing the form during the wait, ends here before the selling price is
    // touched.
    if (!self || r != QDialog::Accepted) co_return;
    // Fixed notation with two decimals gives both fields the text that the label showed.
    const QString t = QString::number(*prix, 'f', 2);
    if (pv) pv->setText(t);
    if (gros) gros->setText(t);
}

}
