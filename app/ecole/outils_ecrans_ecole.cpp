#include "ecole/outils_ecrans_ecole.h"
#include "components/ecran_module.h"
#include "components/registre_ecrans.h"
#include "ecole/ecole_data_service.h"
#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

QLineEdit* champRechercheEcole(const QString& indication)
{
    auto* e = new QLineEdit;
    e->setObjectName(QStringLiteral("champRecherche"));
    e->setPlaceholderText(indication);
    e->setAccessibleName(indication);
    e->setClearButtonEnabled(true);
    e->setMinimumWidth(120);
    e->setMaximumWidth(320);
    e->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    e->setStyleSheet(QStringLiteral("QLineEdit{background:white;color:black;border-radius:4px;padding:4px;}"));
    return e;
}

void retourAuTableauDeBord(EcranModule* ecran)
{
    if (auto* retourBtn = ecran->findChild<QToolButton*>(QStringLiteral("retour"))) {
        QObject::disconnect(retourBtn, nullptr, ecran, nullptr);
        QObject::connect(retourBtn, &QToolButton::clicked, ecran, [ecran] { allerAccueil(ecran); });
    }
}

QListView* vueCartesEcole(QAbstractItemModel* modele, const QString& nom, const QString& nomAccessible, QWidget* parent)
{
    auto* v = new QListView(parent);
    v->setObjectName(nom);
    v->setAccessibleName(nomAccessible);
    v->setModel(modele);
    v->setSpacing(4);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setWordWrap(true);
    v->setContextMenuPolicy(Qt::CustomContextMenu);
    return v;
}

QPushButton* boutonEcole(const QString& texte, const QString& nom, QWidget* parent)
{
    auto* b = new QPushButton(texte, parent);
    b->setObjectName(nom);
    b->setAccessibleName(texte);
    return b;
}

QPushButton* boutonAjoutEcole(const QString& libelle, QWidget* parent)
{
    auto* plus = boutonEcole(QStringLiteral("+"), QStringLiteral("boutonAjouter"), parent);
    plus->setAccessibleName(libelle);
    plus->setToolTip(libelle);
    plus->setFixedSize(56, 56);
    plus->setStyleSheet(QStringLiteral("QPushButton{background:#0D47A1;color:white;border-radius:28px;font-size:26px;}"));
    return plus;
}

QDialog* dialogueSuppressionEcole(QWidget* parent, const QString& question, QPushButton** oui)
{
    auto* d = new QDialog(parent);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(QStringLiteral("confirmationSuppression"));
    d->setWindowTitle(QStringLiteral("Confirmer la suppression"));
    d->setAccessibleName(d->windowTitle());
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(d->windowTitle(), d);
    QFont f = titre->font();
    f.setBold(true);
    titre->setFont(f);
    l->addWidget(titre);
    auto* texte = new QLabel(question, d);
    texte->setObjectName(QStringLiteral("questionSuppression"));
    texte->setWordWrap(true);
    l->addWidget(texte);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    auto* annuler = boutonEcole(QStringLiteral("Annuler"), QStringLiteral("boutonAnnuler"), d);
    QObject::connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    *oui = boutonEcole(QStringLiteral("Supprimer"), QStringLiteral("boutonConfirmerSuppression"), d);
    (*oui)->setStyleSheet(QStringLiteral("QPushButton{background:#c62828;color:white;padding:6px 14px;}"));
    boutons->addWidget(annuler);
    boutons->addWidget(*oui);
    l->addLayout(boutons);
    return d;
}

QCoro::Task<> envoyerLignesEcole(QString script, QString cle, QJsonArray lignes, QString idm, QString idsuc)
{
    if (lignes.isEmpty()) throw ErreurEcole(QStringLiteral("Aucune donnée à synchroniser !"));
    const ChampsFormulaire c = champsDe(cle, QString::fromUtf8(QJsonDocument(lignes).toJson(QJsonDocument::Compact)), "idm", idm, "idsuc", idsuc);
    const ReponseApi r = co_await ApiHttp::postUnique(QStringLiteral("/zolt/mob/") + script, c, std::chrono::seconds(10));
    if (!r.ok) throw ErreurEcole(r.erreur);
    if (r.statutHttp != 200) throw ErreurEcole(QStringLiteral("Erreur serveur : ") + QString::number(r.statutHttp));
    if (!r.succes()) throw ErreurEcole(r.jsonValide ? r.message() : r.erreurJson);
}
}
