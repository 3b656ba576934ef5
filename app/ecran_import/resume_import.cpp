/*
 * Builds and shows the dialog that sums up an import. The constructor lays out the title and the
 * "OK" row, ligne and note insert their labels just above that row, so the order of the calls is
 * the order on screen, and montrer opens the dialog, waits for its answer and has it deleted.
 */
#include "ecran_import/resume_import.h"
#include "components/icone.h"
#include "impression/ui_impression.h"
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace zolt {

const QColor ResumeImport::vert(0x2e, 0x7d, 0x32);
const QColor ResumeImport::orange(0xef, 0x6c, 0x00);
const QColor ResumeImport::rouge(0xc6, 0x28, 0x28);

ResumeImport::ResumeImport(QWidget* ecran, IssueImport issue, const NomsResumeImport& noms)
    : _d(new QDialog(ecran))
{
    _d->setObjectName(noms.dialogue);
    const QString titre = issue == IssueImport::echouee      ? QStringLiteral("Import échoué")
                          : issue == IssueImport::incomplete ? QStringLiteral("Import incomplet")
                                                             : QStringLiteral("Import terminé");
    _d->setWindowTitle(titre);
    _d->setAccessibleName(titre);
    // The width follows the screen less 40, between 280 and 460: a screen of 400 gives 360, one of
    // 1000 gives 460.
    _d->setMinimumWidth(std::min(460, std::max(280, ecran->width() - 40)));
    _l = new QVBoxLayout(_d);
    _l->setSpacing(10);
    auto* entete = new QLabel(titre, _d);
    entete->setObjectName(noms.titre);
    QFont ft = entete->font();
    ft.setBold(true);
    ft.setPointSizeF(ft.pointSizeF() * 1.2);
    entete->setFont(ft);
    _l->addWidget(ligneIcone(issue == IssueImport::echouee      ? QStringLiteral("error")
                             : issue == IssueImport::incomplete ? QStringLiteral("warning")
                                                                : QStringLiteral("check_circle"),
                             26, entete, issue == IssueImport::echouee ? rouge : issue == IssueImport::incomplete ? orange : vert));
    auto* ok = bouton(QStringLiteral("OK"), _d, noms.ok);
    ok->setDefault(true);
    auto* rangee = new QHBoxLayout;
    rangee->addStretch(1);
    rangee->addWidget(ok);
    _l->addLayout(rangee);
    QObject::connect(ok, &QPushButton::clicked, _d.data(), &QDialog::accept);
}

QLabel* ResumeImport::ligne(const QString& icone, const QColor& couleur, const QString& texte, const QString& nom)
{
    auto* l = new QLabel(texte, _d);
    l->setWordWrap(true);
    l->setObjectName(nom);
    // Before the row of "OK".
    _l->insertWidget(_l->count() - 1, ligneIcone(icone, 20, l, couleur));
    return l;
}

QLabel* ResumeImport::note(const QString& texte, const QColor& couleur, const QString& nom)
{
    auto* l = new QLabel(texte, _d);
    l->setObjectName(nom);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * 0.85);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, couleur);
    l->setPalette(p);
    // The "OK" row stays the last item, so count() - 1 is its index and the note takes its place.
    _l->insertWidget(_l->count() - 1, l);
    return l;
}

QCoro::Task<> ResumeImport::montrer()
{
    // The coroutine keeps its own guarded pointer, so nothing after the wait reads a member of
    // this object.
    QPointer<QDialog> d = _d;
    d->setWindowModality(Qt::WindowModal);
    d->open();
    // Waited on directly: the dialog is deleted only once it has answered, so nothing resumes
    // this frame twice.
    co_await qCoro(d.data(), &QDialog::finished);
    // The wait may resume inside the dialog's own signal, so the deletion is left to the event
    // loop.
    if (d) d->deleteLater();
}
}
