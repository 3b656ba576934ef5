#include "clients/client_formulaire.h"
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zolt {

namespace formulaire_client {
template <typename T>
T* champ(QWidget* parent, QVBoxLayout* l, T* c, const QString& nom, const QString& libelle)
{
    auto* e = new QLabel(libelle, parent);
    c->setObjectName(nom);
    c->setAccessibleName(libelle);
    e->setBuddy(c);
    l->addWidget(e);
    l->addWidget(c);
    return c;
}
}

ClientFormulaire::ClientFormulaire(QWidget* ecran, const QString& titre, const QString& libelleBouton, const Valeurs& v)
    : FeuilleBas(ecran, 0.62, QStringLiteral("FeuilleClient"))
{
    auto* lf = new QVBoxLayout(panneau());
    auto* poignee = new QFrame(panneau());
    poignee->setFixedSize(42, 4);
    poignee->setStyleSheet(QStringLiteral("background:#D0D0D0;border-radius:2px;"));
    lf->addWidget(poignee, 0, Qt::AlignHCenter);
    auto* t = new QLabel(titre, panneau());
    t->setObjectName(QStringLiteral("titreFormulaire"));
    t->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    lf->addWidget(t);

    auto* defilement = new QScrollArea(panneau());
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    auto* corps = new QWidget;
    auto* l = new QVBoxLayout(corps);
    _nom = formulaire_client::champ(corps, l, new QLineEdit(v.nom, corps), QStringLiteral("nomClient"), QStringLiteral("Nom du client"));
    _tel = formulaire_client::champ(corps, l, new QLineEdit(v.tel, corps), QStringLiteral("telephone"), QStringLiteral("Téléphone"));
    _detail = formulaire_client::champ(corps, l, new QPlainTextEdit(v.detail, corps), QStringLiteral("detail"), QStringLiteral("Détail Supplémentaire"));
    _detail->setTabChangesFocus(true);
    // At least two lines shown.
    _detail->setMinimumHeight(_detail->fontMetrics().lineSpacing() * 2 + 16);
    _detail->setMaximumHeight(_detail->fontMetrics().lineSpacing() * 4 + 16);
    _adresse = formulaire_client::champ(corps, l, new QLineEdit(v.adresse, corps), QStringLiteral("adresse"), QStringLiteral("Adresse"));
    l->addStretch();
    defilement->setWidget(corps);
    lf->addWidget(defilement, 1);

    _bouton = new QPushButton(libelleBouton, panneau());
    _bouton->setObjectName(QStringLiteral("enregistrer"));
    _bouton->setAccessibleName(libelleBouton);
    _bouton->setMinimumHeight(44);
    _bouton->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;font-weight:bold;border-radius:8px;}"
                                          "QPushButton:disabled{background:#9e9e9e;}"));
    lf->addWidget(_bouton);
    connect(_bouton, &QPushButton::clicked, this, &ClientFormulaire::valide);
}

ClientFormulaire::Valeurs ClientFormulaire::valeurs() const
{
    return {_nom->text(), _tel->text(), _detail->toPlainText(), _adresse->text()};
}

void ClientFormulaire::setOccupe(bool occupe) { _bouton->setEnabled(!occupe); }
}
