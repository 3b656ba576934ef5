/*
 * Builds the treasury screens' dialogs, each as a coroutine that ends when the user answers, and
 * the floating button of their lists. dialogue() makes the window and hands back its layout, the
 * caller adds its content and buttons, and executer shows the dialog, waits and schedules its
 * deletion. As the dialog may no longer exist once executer returns, the pickers copy the choice
 * into a shared value while the dialog is still open. Leaving without a choice gives false or
 * nullopt.
 */
#include "tresorerie/dialogues_tresorerie.h"
#include "components/icone.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include <QCalendarWidget>
#include <QDialog>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace zolt::tresorerie {

namespace {
// Gives the dialog and, through `l`, its layout with the title already in it. The dialog is a
// child of `parent`, so it goes with the screen if that closes first.
QDialog* dialogue(QWidget* parent, const QString& nom, const QString& titre, QVBoxLayout** l)
{
    auto* d = new QDialog(parent);
    d->setObjectName(nom);
    d->setWindowTitle(titre);
    *l = new QVBoxLayout(d);
    auto* t = new QLabel(titre, d);
    t->setObjectName(QStringLiteral("titre"));
    QFont f = t->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.15);
    t->setFont(f);
    (*l)->addWidget(t);
    return d;
}

// The text doubles as object name, so changing a caption, such as `oui` in confirmer, also changes
// the name by which the button is found. The click is left for the caller to connect.
QPushButton* boutonDialogue(QDialog* d, QHBoxLayout* rang, const QString& texte)
{
    auto* b = new QPushButton(texte, d);
    b->setObjectName(texte);
    b->setAccessibleName(texte);
    rang->addWidget(b);
    return b;
}

// The dialog's text (named "texte") and, under it, the row of its buttons, right-aligned.
QHBoxLayout* texteEtBoutons(QDialog* d, QVBoxLayout* l, const QString& texte)
{
    auto* t = new QLabel(texte, d);
    t->setObjectName(QStringLiteral("texte"));
    t->setWordWrap(true);
    l->addWidget(t);
    // The row is not in any layout yet: the caller fills it and then calls addLayout, without
    // which the buttons would have no place in the dialog.
    auto* rang = new QHBoxLayout;
    rang->addStretch(1);
    return rang;
}

// Gives the dialog's result code. Callers must not touch the dialog or its children afterwards,
// since it is already due for deletion.
QCoro::Task<int> executer(QDialog* d)
{
    // The parent can be destroyed while the dialog is open and take it along; the guard then reads
    // null and deleteLater is skipped.
    QPointer<QDialog> garde(d);
    const int r = co_await executerDialogue(d);
    if (garde) garde->deleteLater();
    co_return r;
}

// A read-only date field: a click opens the calendar.
class OuvreCalendrier : public QObject {
public:
    // The filter is a child of the field, so it is destroyed with it and the code that creates it
    // keeps no pointer.
    OuvreCalendrier(QLineEdit* champ, std::function<void()> f) : QObject(champ), _f(std::move(f)) { champ->installEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // Acting on the release lets the field finish handling the press first; the event is then
        // passed on, not swallowed.
        if (e->type() == QEvent::MouseButtonRelease) _f();
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> _f;
};
}

// The button is in no layout, so the screen has to call placerBoutonFlottant whenever its size
// changes.
QToolButton* boutonFlottant(QWidget* ecran, const QString& nom, const QString& libelle)
{
    auto* b = new QToolButton(ecran);
    b->setObjectName(nom);
    b->setAccessibleName(libelle);
    b->setToolTip(libelle);
    poserIcone(b, QStringLiteral("add"), Qt::white);
    b->setIconSize(QSize(28, 28));
    b->setFixedSize(56, 56);
    // The radius is half of the 56 pixel side, which turns the square into a circle; change both
    // together.
    b->setStyleSheet(QStringLiteral("QToolButton{background:#0D47A1;border-radius:28px;}"));
    return b;
}

// Leaves 20 pixels on the right and 16 below: on a 400 by 700 screen the 56 pixel button goes to
// (324, 628). raise() keeps it above the siblings it overlaps.
void placerBoutonFlottant(QWidget* ecran, QToolButton* b)
{
    b->move(ecran->width() - b->width() - 20, ecran->height() - b->height() - 16);
    b->raise();
}

// The strings are taken by value because the coroutine outlives the call expression; references to
// temporaries would dangle after the first suspension.
QCoro::Task<bool> confirmer(QWidget* parent, QString nom, QString titre, QString texte, QString oui)
{
    QVBoxLayout* l = nullptr;
    QDialog* d = dialogue(parent, nom, titre, &l);
    QHBoxLayout* rang = texteEtBoutons(d, l, texte);
    QObject::connect(boutonDialogue(d, rang, QStringLiteral("Annuler")), &QPushButton::clicked, d, &QDialog::reject);
    QPushButton* b = boutonDialogue(d, rang, oui);
    b->setStyleSheet(QStringLiteral("color:#c62828;"));
    QObject::connect(b, &QPushButton::clicked, d, &QDialog::accept);
    l->addLayout(rang);
    co_return co_await executer(d) == QDialog::Accepted;
}

// The task may be dropped instead of awaited, as GestionCompteScreen does: a QCoro task starts at
// once and runs on without its handle.
QCoro::Task<> informer(QWidget* parent, QString nom, QString titre, QString texte)
{
    QVBoxLayout* l = nullptr;
    QDialog* d = dialogue(parent, nom, titre, &l);
    QHBoxLayout* rang = texteEtBoutons(d, l, texte);
    QObject::connect(boutonDialogue(d, rang, QStringLiteral("OK")), &QPushButton::clicked, d, &QDialog::accept);
    l->addLayout(rang);
    co_await executer(d);
}

QCoro::Task<std::optional<QDate>> choisirJour(QWidget* parent, QDate jour, QDate premier, QDate dernier)
{
    QVBoxLayout* l = nullptr;
    QDialog* d = dialogue(parent, QStringLiteral("dialogueCalendrier"), QStringLiteral("Choisir une date"), &l);
    auto* cal = new QCalendarWidget(d);
    cal->setObjectName(QStringLiteral("calendrier"));
    cal->setLocale(QLocale(QLocale::French));
    // The calendar keeps its selection inside this range, so a day outside it cannot be picked.
    cal->setDateRange(premier, dernier);
    cal->setSelectedDate(jour);
    l->addWidget(cal);
    auto* rang = new QHBoxLayout;
    rang->addStretch(1);
    QObject::connect(boutonDialogue(d, rang, QStringLiteral("Annuler")), &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(boutonDialogue(d, rang, QStringLiteral("OK")), &QPushButton::clicked, d, &QDialog::accept);
    // A double click or Enter on a day accepts directly, as "OK" does.
    QObject::connect(cal, &QCalendarWidget::activated, d, &QDialog::accept);
    l->addLayout(rang);
    // Starts as an invalid date and is owned by both the coroutine and the handler, so it can be
    // read after the dialog and calendar are gone.
    auto choisi = std::make_shared<QDate>();
    QObject::connect(d, &QDialog::accepted, d, [cal, choisi] { *choisi = cal->selectedDate(); });
    if (co_await executer(d) != QDialog::Accepted || !choisi->isValid()) co_return std::nullopt;
    co_return *choisi;
}

QCoro::Task<std::optional<QPair<QDate, QDate>>> choisirPeriode(QWidget* parent, QString titre)
{
    QVBoxLayout* l = nullptr;
    QDialog* d = dialogue(parent, QStringLiteral("dialoguePeriode"), titre, &l);
    auto* form = new QFormLayout;
    // The same format writes and reads the fields, so a day survives the round trip: 5 March 2024
    // is shown as "2024-03-05" and parsed back to that day.
    const QString format = QStringLiteral("yyyy-MM-dd");
    for (const auto& [nom, libelle] : {qMakePair(QStringLiteral("dateDebut"), QStringLiteral("Date de début")),
                                       qMakePair(QStringLiteral("dateFin"), QStringLiteral("Date de fin"))}) {
        auto* champ = new QLineEdit(d);
        champ->setObjectName(nom);
        champ->setAccessibleName(libelle);
        champ->setReadOnly(true);
        champ->setPlaceholderText(format);
        new OuvreCalendrier(champ, [champ, d, format] {
            // The coroutine gets its data as parameters, not captures: `tache` is destroyed when
            // the click handler returns, while parameters live on in the coroutine's frame.
            auto tache = [](QPointer<QLineEdit> c, QPointer<QDialog> dlg, QString fmt) -> QCoro::Task<> {
                const QDate actuel = QDate::fromString(c->text(), fmt);
                // Opens on the day already in the field, or on today while the field is empty.
                const auto jour = co_await choisirJour(dlg, actuel.isValid() ? actuel : Horloge::maintenant().date(), QDate(2020, 1, 1), QDate(3100, 1, 1));
                // The field may have vanished while the calendar was open, hence the test;
                // cancelling the calendar keeps the previous day.
                if (c && jour) c->setText(jour->toString(fmt));
            };
            tache(champ, d, format);
        });
        form->addRow(libelle, champ);
    }
    l->addLayout(form);
    auto* rang = new QHBoxLayout;
    rang->addStretch(1);
    QObject::connect(boutonDialogue(d, rang, QStringLiteral("Annuler")), &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(boutonDialogue(d, rang, QStringLiteral("Valider")), &QPushButton::clicked, d, &QDialog::accept);
    l->addLayout(rang);
    auto jours = std::make_shared<QPair<QDate, QDate>>();
    // Reads the fields while they still exist. The names must match those given in the loop above,
    // or findChild returns null. An empty field parses to an invalid date.
    QObject::connect(d, &QDialog::accepted, d, [d, jours, format] {
        jours->first = QDate::fromString(d->findChild<QLineEdit*>(QStringLiteral("dateDebut"))->text(), format);
        jours->second = QDate::fromString(d->findChild<QLineEdit*>(QStringLiteral("dateFin"))->text(), format);
    });
    // "Valider" with a field left empty closes the dialog and gives nullopt, just like "Annuler".
    if (co_await executer(d) != QDialog::Accepted || !jours->first.isValid() || !jours->second.isValid()) co_return std::nullopt;
    co_return *jours;
}

QCoro::Task<std::optional<int>> choisirDansListe(QWidget* parent, QString nom, QString titre, QStringList textes, int enAvant, QString iconeEnAvant,
                                                 QString iconeAutres)
{
    QVBoxLayout* l = nullptr;
    QDialog* d = dialogue(parent, nom, titre, &l);
    d->setMinimumSize(340, 360);
    auto* liste = new QListWidget(d);
    liste->setObjectName(QStringLiteral("liste"));
    liste->setAccessibleName(titre);
    for (int i = 0; i < textes.size(); ++i) {
        auto* it = new QListWidgetItem(textes.at(i), liste);
        // With `enAvant` at -1 no row matches and all of them take `iconeAutres`; an empty icon
        // name leaves the row without icon.
        if (const QString signe = i == enAvant ? iconeEnAvant : iconeAutres; !signe.isEmpty()) poserIcone(it, signe, QColor(0x0d, 0x47, 0xa1));
        if (i == enAvant) {
            QFont f = it->font();
            f.setBold(true);
            it->setFont(f);
            it->setBackground(QColor(0xE3, 0xF2, 0xFD));
        }
    }
    l->addWidget(liste, 1);
    auto* rang = new QHBoxLayout;
    rang->addStretch(1);
    QObject::connect(boutonDialogue(d, rang, QStringLiteral("Annuler")), &QPushButton::clicked, d, &QDialog::reject);
    l->addLayout(rang);
    // -1 stands for no choice, as rows count from 0: clicking the third entry stores 2, which is
    // also its index in `textes`.
    auto choisi = std::make_shared<int>(-1);
    // One click both chooses and closes; the row is stored before accept() so that it is set when
    // the coroutine resumes.
    QObject::connect(liste, &QListWidget::itemClicked, d, [d, liste, choisi](QListWidgetItem* it) {
        *choisi = liste->row(it);
        d->accept();
    });
    if (co_await executer(d) != QDialog::Accepted || *choisi < 0) co_return std::nullopt;
    co_return *choisi;
}
}
