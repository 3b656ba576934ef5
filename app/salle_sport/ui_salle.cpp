#include "salle_sport/ui_salle.h"
#include "components/liste_adaptative.h"
#include "impression/ui_impression.h"
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>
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

QComboBox* choixSexe(QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QStringLiteral("Sexe"));
    c->setAccessibleName(QStringLiteral("Sexe"));
    c->addItem(QStringLiteral("Homme"), QStringLiteral("M"));
    c->addItem(QStringLiteral("Femme"), QStringLiteral("F"));
    return c;
}

QComboBox* choixDevise(QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QStringLiteral("Devise"));
    c->setAccessibleName(QStringLiteral("Devise"));
    c->addItems({QStringLiteral("FC"), QStringLiteral("USD"), QStringLiteral("FCFA"), QStringLiteral("EURO")});
    return c;
}

CadreListe cadreListe(QWidget* ecran, QVBoxLayout* corps, int largeurTable, const QString& nomVide, const QString& nomListe)
{
    CadreListe c;
    c.progres = new QProgressBar(ecran);
    c.progres->setRange(0, 0);
    c.progres->setMaximumHeight(3);
    c.progres->setTextVisible(false);
    c.progres->hide();
    corps->addWidget(c.progres);
    c.pile = new QStackedWidget(ecran);
    c.vide = new QLabel(c.pile);
    c.vide->setObjectName(nomVide);
    c.vide->setAlignment(Qt::AlignCenter);
    c.pile->addWidget(c.vide);
    c.liste = new ListeAdaptative(largeurTable, nomListe, c.pile);
    c.pile->addWidget(c.liste);
    corps->addWidget(c.pile, 1);
    return c;
}

bool CadreListe::montrer(bool chargement, bool aucuneLigne, const QString& texteVide) const
{
    progres->setVisible(chargement);
    if (aucuneLigne) {
        vide->setText(chargement ? QString() : texteVide);
        pile->setCurrentWidget(vide);
        return false;
    }
    pile->setCurrentWidget(liste);
    return true;
}

TacheEnCours::TacheEnCours(QObject* ecran, int* compteur) : _ecran(ecran), _compteur(compteur) { ++*_compteur; }

TacheEnCours::~TacheEnCours()
{
    if (_ecran) --*_compteur;
}
}
