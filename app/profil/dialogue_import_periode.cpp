#include "profil/dialogue_import_periode.h"
#include "services/dashboard_import_service.h"
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace zolt {

DialogueImportPeriode::DialogueImportPeriode(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DialogueImportPeriode"));
    setWindowTitle(QStringLiteral("Import des données"));
    setModal(true);
    auto* l = new QVBoxLayout(this);
    auto* titre = new QLabel(QStringLiteral("Import des données"), this);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    l->addWidget(titre);
    _etape = new QLabel(QStringLiteral("Préparation…"), this);
    _etape->setObjectName(QStringLiteral("etapeImport"));
    _etape->setMinimumWidth(340);
    _etape->setWordWrap(true);
    l->addWidget(_etape);
    _barre = new QProgressBar(this);
    _barre->setObjectName(QStringLiteral("progressionImport"));
    _barre->setAccessibleName(QStringLiteral("Progression de l'import"));
    _barre->setRange(0, 0);
    _barre->setTextVisible(false);
    l->addWidget(_barre);
    _fermer = new QPushButton(QStringLiteral("Fermer"), this);
    _fermer->setObjectName(QStringLiteral("fermerImport"));
    _fermer->hide();
    connect(_fermer, &QPushButton::clicked, this, &QDialog::accept);
    l->addWidget(_fermer, 0, Qt::AlignRight);
}

void DialogueImportPeriode::etape(int numero, int total, const QString& libelle)
{
    _barre->setRange(0, total);
    _barre->setValue(numero - 1);
    _etape->setText(QStringLiteral("Étape %1/%2 : %3").arg(numero).arg(total).arg(libelle));
}

void DialogueImportPeriode::terminer(bool reussi)
{
    _termine = true;
    _barre->setRange(0, 1);
    _barre->setValue(reussi ? 1 : 0);
    _etape->setText(reussi ? QStringLiteral("Import terminé.") : QStringLiteral("Import partiel — reprise auto."));
    _fermer->show();
    _fermer->setFocus();
}

// While the import runs the dialog stays: closing it would not stop the steps.
void DialogueImportPeriode::reject()
{
    if (_termine) QDialog::reject();
}

QCoro::Task<bool> importAll(QWidget* contexte, QDateTime debut, QDateTime fin, QString secteur)
{
    QPointer<DialogueImportPeriode> d = new DialogueImportPeriode(contexte);
    d->open();
    const DashboardImportService::Progression suivre = [d](int numero, int total, const QString& libelle) {
        if (d) d->etape(numero, total, libelle);
    };
    DashboardImportService service;
    const bool reussi = co_await service.importAllSilencieux(debut.date(), fin.date(), suivre, secteur);
    if (!d) co_return reussi;
    d->terminer(reussi);
    co_await qCoro(d.data(), &QDialog::finished);
    if (d) d->deleteLater();
    co_return reussi;
}
}
