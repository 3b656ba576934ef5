/*
 * Opens a modal question and returns at once; the answer arrives through the callback `oui`, not
 * through a return value. Refusing or closing the dialog runs nothing.
 */
#include "ecrans_secteur/confirmations.h"
#include "impression/ui_impression.h"
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolt::confirmation {

QDialog* confirmerSuppression(QWidget* parent, const QString& nom, const QString& titre, const QString& texte, std::function<void()> oui)
{
    return confirmer(parent, nom, titre, texte, QStringLiteral("Annuler"), QStringLiteral("Supprimer"), std::move(oui));
}

// The dialog returned is already open and deletes itself once closed, so a caller that keeps the
// pointer must not use it after that. `oui` must hold a function, as it is called without a test.
QDialog* confirmer(QWidget* parent, const QString& nom, const QString& titre, const QString& texte, const QString& non, const QString& action,
                   std::function<void()> oui)
{
    auto* d = new QDialog(parent);
    d->setObjectName(nom);
    d->setWindowTitle(titre);
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(d);
    auto* question = new QLabel(texte, d);
    question->setWordWrap(true);
    v->addWidget(question);
    auto* rangee = new QHBoxLayout;
    auto* annuler = bouton(non, d, QStringLiteral("boutonAnnuler"));
    auto* supprimer = bouton(action, d, QStringLiteral("boutonConfirmerSuppression"));
    supprimer->setStyleSheet(QStringLiteral("color:#d32f2f;"));
    rangee->addStretch();
    rangee->addWidget(annuler);
    rangee->addWidget(supprimer);
    v->addLayout(rangee);
    QObject::connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    // Closed first, so that a screen or message opened by `oui` does not come up under a modal
    // question. The deletion on close is deferred, so this lambda and its copy of `oui` are still
    // alive for the call.
    QObject::connect(supprimer, &QPushButton::clicked, d, [d, oui] {
        d->accept();
        oui();
    });
    d->setModal(true);
    d->open();
    return d;
}
}
