#include "synchronisation/choix_date.h"
#include "plateforme/horloge.h"
#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace zolt {

namespace {
// Runs the dialog modally and gives whether it was accepted; the dialog is deleted afterwards.
QCoro::Task<bool> executerDialogue(QDialog* d)
{
    d->setWindowModality(Qt::WindowModal);
    d->open();
    const int r = co_await qCoro(d, &QDialog::finished);
    d->deleteLater();
    co_return r == QDialog::Accepted;
}
}

QCoro::Task<std::optional<QDate>> choisirDate(QWidget* parent, QString aide, QDate initiale, QDate minimum, QDate maximum)
{
    auto* d = new QDialog(parent);
    d->setObjectName(QStringLiteral("choixDate"));
    d->setWindowTitle(aide);
    auto* l = new QVBoxLayout(d);
    auto* texte = new QLabel(aide, d);
    texte->setObjectName(QStringLiteral("aideDate"));
    l->addWidget(texte);
    auto* cal = new QCalendarWidget(d);
    cal->setObjectName(QStringLiteral("calendrier"));
    cal->setAccessibleName(aide);
    cal->setLocale(QLocale(QLocale::French));
    cal->setMinimumDate(minimum);
    cal->setMaximumDate(maximum);
    cal->setSelectedDate(initiale);
    l->addWidget(cal);
    auto* boutons = new QDialogButtonBox(d);
    auto* annuler = boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    annuler->setObjectName(QStringLiteral("annulerDate"));
    auto* ok = boutons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("validerDate"));
    QObject::connect(boutons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(boutons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    l->addWidget(boutons);
    QPointer<QCalendarWidget> garde(cal);
    const bool accepte = co_await executerDialogue(d);
    if (!accepte || !garde) co_return std::nullopt;
    co_return garde->selectedDate();
}

QCoro::Task<std::optional<QPair<QDate, QDate>>> choisirPeriodeImport(QWidget* parent)
{
    const QDate jour = Horloge::maintenant().date();
    auto* d = new QDialog(parent);
    d->setObjectName(QStringLiteral("ImportDateRangePicker"));
    d->setWindowTitle(QStringLiteral("Sélectionner la période"));
    auto debut = std::make_shared<QDate>(jour.year(), jour.month(), 1);
    auto fin = std::make_shared<QDate>(jour.year(), jour.month(), jour.daysInMonth());
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Sélectionner la période"), d);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:15px;"));
    l->addWidget(titre);
    auto ligne = [&](const QString& nom, const QString& libelle) {
        auto* b = new QPushButton(d);
        b->setObjectName(nom);
        b->setAccessibleName(libelle);
        b->setStyleSheet(QStringLiteral("text-align:left;padding:8px;"));
        l->addWidget(b);
        return b;
    };
    auto* bDebut = ligne(QStringLiteral("dateDebut"), QStringLiteral("Date de début"));
    auto* bFin = ligne(QStringLiteral("dateFin"), QStringLiteral("Date de fin"));
    auto afficher = [=] {
        bDebut->setText(QStringLiteral("Date de début : ") + debut->toString(QStringLiteral("dd/MM/yyyy")));
        bFin->setText(QStringLiteral("Date de fin : ") + fin->toString(QStringLiteral("dd/MM/yyyy")));
    };
    afficher();
    QObject::connect(bDebut, &QPushButton::clicked, d, [=] {
        [](QDialog* d, std::shared_ptr<QDate> debut, std::shared_ptr<QDate> fin, std::function<void()> afficher) -> QCoro::Task<> {
            QPointer<QDialog> g(d);
            const auto c = co_await choisirDate(d, QStringLiteral("Date de début"), *debut, QDate(2019, 1, 1), QDate(2100, 1, 1));
            if (!g || !c) co_return;
            *debut = *c;
            if (*fin < *debut) *fin = *debut;
            afficher();
        }(d, debut, fin, afficher);
    });
    QObject::connect(bFin, &QPushButton::clicked, d, [=] {
        [](QDialog* d, std::shared_ptr<QDate> debut, std::shared_ptr<QDate> fin, std::function<void()> afficher) -> QCoro::Task<> {
            QPointer<QDialog> g(d);
            const auto c = co_await choisirDate(d, QStringLiteral("Date de fin"), *fin, *debut, QDate(2100, 1, 1));
            if (!g || !c) co_return;
            *fin = *c;
            afficher();
        }(d, debut, fin, afficher);
    });
    auto* boutons = new QDialogButtonBox(d);
    boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("annulerPeriode"));
    boutons->addButton(QStringLiteral("Importer"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("importerPeriode"));
    QObject::connect(boutons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(boutons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    l->addWidget(boutons);
    const bool accepte = co_await executerDialogue(d);
    if (!accepte) co_return std::nullopt;
    co_return qMakePair(*debut, *fin);
}
}
