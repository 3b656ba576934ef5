#include "salle_sport/ui_salle.h"
#include "impression/ui_impression.h"
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace zolt::salle {

QCoro::Task<bool> confirmerSuppression(QWidget* parent, QString objet, QString titre, QString texte)
{
    QPointer<QMessageBox> d = new QMessageBox(parent);
    d->setObjectName(objet);
    d->setWindowTitle(titre);
    d->setText(texte);
    d->addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole)->setObjectName(QStringLiteral("Annuler"));
    auto* supprimer = d->addButton(QStringLiteral("Supprimer"), QMessageBox::DestructiveRole);
    supprimer->setObjectName(QStringLiteral("Supprimer"));
    supprimer->setStyleSheet(QStringLiteral("color:#DC2626;font-weight:bold;"));
    co_await executerDialogue(d);
    const bool oui = d && d->clickedButton() == supprimer;
    if (d) d->deleteLater();
    co_return oui;
}

QLineEdit* champFormulaire(QWidget* parent, const QString& nom)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(nom);
    e->setAccessibleName(nom);
    return e;
}
}
