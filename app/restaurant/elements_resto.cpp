#include "restaurant/elements_resto.h"
#include "components/icone.h"
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolt::restaurant {

DialogueNom dialogueNom(QWidget* parent, const QString& nom, const QString& titre, const QString& texte, const QString& indication, const QString& nomChamp,
                        const QString& bouton, const QString& nomBouton, bool avecAnnuler, std::function<void(const QString&)> valider)
{
    auto* d = new QDialog(parent);
    d->setObjectName(nom);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(titre);
    auto* l = new QVBoxLayout(d);
    auto* champ = new QLineEdit(texte, d);
    champ->setObjectName(nomChamp);
    champ->setPlaceholderText(indication);
    champ->setAccessibleName(indication.trimmed());
    l->addWidget(champ);
    auto* rang = new QHBoxLayout;
    if (avecAnnuler) {
        auto* annuler = new QPushButton(QStringLiteral("Annuler"), d);
        QObject::connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
        rang->addWidget(annuler);
    }
    auto* ok = new QPushButton(bouton, d);
    ok->setObjectName(nomBouton);
    rang->addWidget(ok);
    l->addLayout(rang);
    QObject::connect(ok, &QPushButton::clicked, d, [d, champ, valider] {
        const QString saisi = champ->text();
        d->accept();
        valider(saisi);
    });
    d->open();
    return {d, champ};
}

BoutonsListe boutonsListe(QVBoxLayout* l, const QString& quoi, const QString& libelleAjout)
{
    BoutonsListe b;
    auto* rang = new QHBoxLayout;
    b.modifier = new QPushButton(icone(QStringLiteral("edit")), QStringLiteral("Modifier"));
    b.modifier->setObjectName(QStringLiteral("modifier") + quoi);
    b.supprimer = new QPushButton(icone(QStringLiteral("delete"), QColor(0xC6, 0x28, 0x28)), QStringLiteral("Supprimer"));
    b.supprimer->setObjectName(QStringLiteral("supprimer") + quoi);
    b.ajouter = new QPushButton(icone(QStringLiteral("add"), Qt::white), libelleAjout);
    b.ajouter->setObjectName(QStringLiteral("ajouter") + quoi);
    b.ajouter->setStyleSheet(QStringLiteral("QPushButton{background:#1565C0;color:white;font-weight:bold;border-radius:18px;padding:8px 16px;}"));
    for (QPushButton* p : {b.modifier, b.supprimer, b.ajouter}) p->setAccessibleName(p->text());
    rang->addWidget(b.modifier);
    rang->addWidget(b.supprimer);
    rang->addStretch();
    rang->addWidget(b.ajouter);
    l->addLayout(rang);
    return b;
}
}
