#include "ecrans_secteur/dialogues_secteur.h"
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace zolt {

QCoro::Task<bool> confirmerSuppressionDialogue(QWidget* parent, QString nom, QString titre, QString texte)
{
    auto* d = new QDialog(parent);
    d->setObjectName(nom);
    d->setWindowTitle(titre);
    auto* v = new QVBoxLayout(d);
    auto* l = new QLabel(texte, d);
    l->setWordWrap(true);
    v->addWidget(l);
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    auto* non = new QPushButton(QStringLiteral("Annuler"), d);
    non->setObjectName(QStringLiteral("Annuler"));
    auto* oui = new QPushButton(QStringLiteral("Supprimer"), d);
    oui->setObjectName(QStringLiteral("Supprimer"));
    oui->setStyleSheet(QStringLiteral("color:white;background:#E53935;padding:6px 14px;border-radius:4px;"));
    h->addWidget(non);
    h->addWidget(oui);
    v->addLayout(h);
    QObject::connect(non, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(oui, &QPushButton::clicked, d, &QDialog::accept);
    d->open();
    QPointer<QDialog> garde(d);
    co_await qCoro(d, &QDialog::finished);
    const bool r = garde && garde->result() == QDialog::Accepted;
    if (garde) garde->deleteLater();
    co_return r;
}
}
