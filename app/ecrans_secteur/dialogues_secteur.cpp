/*
 * Asks questions and picks dates in dialogs whose answers are awaited: each coroutine builds a
 * dialog, suspends until it closes, then returns a bool or an optional date or pair of dates. The
 * fields are children of the dialog, which may be destroyed with its parent during the wait, so a
 * QPointer is tested before anything in it is read. An accepted dialog is freed with deleteLater
 * once its answer is known. dialogueTitre and boutonsDialogue are plain builders that neither open
 * nor free the dialog; choisirPlage calls them around its own fields.
 */
#include "ecrans_secteur/dialogues_secteur.h"
#include "impression/ui_impression.h"
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace zolt {

// `d` must come from new and must not be deleted by the caller, since it is freed here. The answer
// is read from the dialog's result after the signal; a dialog that is gone by then counts as a
// refusal.
QCoro::Task<bool> attendreAcceptation(QDialog* d)
{
    d->open();
    QPointer<QDialog> garde(d);
    co_await qCoro(d, &QDialog::finished);
    const bool r = garde && garde->result() == QDialog::Accepted;
    if (garde) garde->deleteLater();
    co_return r;
}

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
    // The buttons only set the dialog's result; attendreAcceptation opens it, reads that result
    // and frees it, so nothing is deleted here.
    co_return co_await attendreAcceptation(d);
}

QCoro::Task<bool> poserQuestion(QWidget* parent, Question q)
{
    auto* d = new QDialog(parent);
    d->setObjectName(q.nom);
    d->setWindowTitle(q.titre);
    auto* l = new QVBoxLayout(d);
    if (q.titreEnTete) {
        auto* titre = new QLabel(q.titre, d);
        titre->setStyleSheet(QStringLiteral("font-weight:bold;"));
        l->addWidget(titre);
    }
    auto* texte = new QLabel(q.texte, d);
    texte->setObjectName(q.nomTexte);
    texte->setWordWrap(true);
    l->addWidget(texte);
    // The roles, not the order of the calls, place the buttons: QDialogButtonBox follows the
    // platform's convention. They also decide which of the box's two signals a click emits.
    auto* boutons = new QDialogButtonBox(d);
    boutons->addButton(q.non, QDialogButtonBox::RejectRole)->setObjectName(q.nomNon);
    auto* action = boutons->addButton(q.oui, QDialogButtonBox::AcceptRole);
    action->setObjectName(q.nomOui);
    if (q.ouiRouge) action->setStyleSheet(QStringLiteral("color:#C62828;font-weight:bold;"));
    QObject::connect(boutons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(boutons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    l->addWidget(boutons);
    QPointer<QDialog> garde(d);
    const int r = co_await executerDialogue(d);
    if (garde) garde->deleteLater();
    co_return r == QDialog::Accepted;
}

// `contenu` must not be null. The heading is already in the layout it receives, so what the caller
// adds falls below it.
QDialog* dialogueTitre(QWidget* parent, const QString& nom, const QString& titre, QVBoxLayout** contenu)
{
    auto* d = new QDialog(parent);
    d->setObjectName(nom);
    d->setWindowTitle(titre);
    auto* l = new QVBoxLayout(d);
    auto* t = new QLabel(titre, d);
    t->setStyleSheet(QStringLiteral("font-weight:bold;font-size:15px;"));
    l->addWidget(t);
    *contenu = l;
    return d;
}

// To be called after the content is added, since the row goes at the end of `contenu`. Each
// button's text is also its object name, so changing a label changes the name it is found by. Only
// the refusal is connected here; the caller connects the button returned, as choisirPlage does,
// and may check its fields before accepting.
QPushButton* boutonsDialogue(QDialog* d, QVBoxLayout* contenu, const QString& oui, const QString& non)
{
    auto* b = new QHBoxLayout;
    b->addStretch(1);
    auto* annuler = new QPushButton(non, d);
    annuler->setObjectName(non);
    auto* confirmer = new QPushButton(oui, d);
    confirmer->setObjectName(oui);
    b->addWidget(annuler);
    b->addWidget(confirmer);
    contenu->addLayout(b);
    QObject::connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    return confirmer;
}

QCoro::Task<std::optional<QPair<QDate, QDate>>> choisirPlage(QWidget* parent, QDate debut, QDate fin, QDate dernier)
{
    QVBoxLayout* l = nullptr;
    QDialog* d = dialogueTitre(parent, QStringLiteral("dialoguePlage"), QStringLiteral("Sélectionnez une période"), &l);
    auto* f = new QFormLayout;
    // Captures by reference, which holds because it is only called before the coroutine first
    // suspends.
    const auto jour = [&](const QString& nom, const QString& libelle, const QDate& valeur) {
        auto* e = new QDateEdit(valeur, d);
        e->setObjectName(nom);
        e->setAccessibleName(libelle);
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        // A day outside the range is brought to the nearest bound: a start of 15/12/2019 shows as
        // 01/01/2020.
        e->setDateRange(QDate(2020, 1, 1), dernier);
        f->addRow(libelle, e);
        return e;
    };
    QDateEdit* e1 = jour(QStringLiteral("dateDebut"), QStringLiteral("Date de début"), debut);
    QDateEdit* e2 = jour(QStringLiteral("dateFin"), QStringLiteral("Date de fin"), fin);
    l->addLayout(f);
    QPushButton* valider = boutonsDialogue(d, l, QStringLiteral("Valider"));
    QObject::connect(valider, &QPushButton::clicked, d, &QDialog::accept);
    QPointer<QDialog> garde(d);
    const int r = co_await executerDialogue(d);
    // Tested before the dates are read, because the two edits die with the dialog.
    if (r < 0 || !garde) co_return std::nullopt;
    const QDate a = e1->date(), z = e2->date();
    garde->deleteLater();
    if (r != QDialog::Accepted) co_return std::nullopt;
    // The edits do not constrain each other, so the days are sorted here: 20/03 to 05/03 comes
    // back as 05/03 to 20/03.
    co_return qMakePair(std::min(a, z), std::max(a, z));
}

QCoro::Task<std::optional<QPair<QDate, QDate>>> choisirPeriodeCalendriers(QWidget* parent, QDate debut, QDate fin, QDate premier, QDate dernier)
{
    QPointer<QDialog> d = new QDialog(parent);
    d->setObjectName(QStringLiteral("choixPeriodeSalle"));
    d->setWindowTitle(QStringLiteral("Choisir la période"));
    auto* f = new QFormLayout(d);
    auto* de = new QDateEdit(debut, d);
    auto* a = new QDateEdit(fin, d);
    // The bounds go on both edits before the end's own minimum is set below; done later, this
    // would overwrite that minimum.
    for (auto* e : {de, a}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        e->setDateRange(premier, dernier);
    }
    de->setObjectName(QStringLiteral("debutPeriode"));
    a->setObjectName(QStringLiteral("finPeriode"));
    de->setAccessibleName(QStringLiteral("Date de début"));
    a->setAccessibleName(QStringLiteral("Date de fin"));
    // The signal connected below only reports later changes, so the opening start day has to be
    // applied here.
    a->setMinimumDate(de->date());
    f->addRow(QStringLiteral("Date de début"), de);
    f->addRow(QStringLiteral("Date de fin"), a);
    // Keeps the end from falling before the start, so no sorting is needed afterwards. With 3 to 7
    // May, moving the start to the 10th carries the end to the 10th; moving it back to the 3rd
    // lowers the minimum but leaves the end on the 10th.
    QObject::connect(de, &QDateEdit::dateChanged, a, [a](QDate v) { a->setMinimumDate(v); });
    auto* boutons = new QDialogButtonBox(d);
    boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("annulerPeriode"));
    boutons->addButton(QStringLiteral("Valider"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("validerPeriode"));
    QObject::connect(boutons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(boutons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    f->addRow(boutons);
    const int r = co_await executerDialogue(d);
    std::optional<QPair<QDate, QDate>> choix;
    // `de` and `a` belong to the dialog, so they are read only while it exists; otherwise `choix`
    // stays empty, as after a cancel.
    if (d && r == QDialog::Accepted) choix = qMakePair(de->date(), a->date());
    if (d) d->deleteLater();
    co_return choix;
}

QCoro::Task<std::optional<QDate>> choisirDateCalendrier(QWidget* parent, QDate depart, QDate min, QDate max, QString nom)
{
    auto* d = new QDialog(parent);
    d->setObjectName(nom);
    d->setWindowTitle(QStringLiteral("Choisir une date"));
    auto* l = new QVBoxLayout(d);
    auto* cal = new QCalendarWidget(d);
    cal->setObjectName(QStringLiteral("calendrier"));
    cal->setAccessibleName(QStringLiteral("Calendrier"));
    // French month and day names whatever the system's locale.
    cal->setLocale(QLocale(QLocale::French, QLocale::France));
    cal->setDateRange(min, max);
    // Set after the range, so that a `depart` outside it falls on the nearest bound.
    cal->setSelectedDate(depart);
    l->addWidget(cal);
    auto* boutons = new QDialogButtonBox(d);
    boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("annulerDate"));
    boutons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("validerDate"));
    QObject::connect(boutons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(boutons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    l->addWidget(boutons);
    QPointer<QDialog> garde(d);
    const int r = co_await executerDialogue(d);
    std::optional<QDate> choisie;
    // Clicking a day only moves the selection; the day counts once OK accepts the dialog, and it
    // is read before the calendar is freed with it.
    if (garde && r == QDialog::Accepted) choisie = cal->selectedDate();
    if (garde) garde->deleteLater();
    co_return choisie;
}
}
