/*
 * Asks what to do with a report in a window-modal dialog and suspends the caller until it
 * finishes, the dialog's result code carrying the choice.
 */
#include "components/dialogue_rapport_genere.h"
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace zolt {

QCoro::Task<ChoixRapport> demanderActionRapport(QWidget* ecran, QString invite, QString titreDialogue)
{
    // A guarded pointer, because the dialog is a child of `ecran` and can be destroyed with it
    // during the wait.
    QPointer<QDialog> d = new QDialog(ecran);
    d->setObjectName(QStringLiteral("DialogueRapportGenere"));
    if (titreDialogue.isEmpty()) titreDialogue = QStringLiteral("Rapport généré");
    d->setWindowTitle(titreDialogue);
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(titreDialogue, d);
    QFont f = titre->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    titre->setFont(f);
    l->addWidget(titre);
    l->addWidget(new QLabel(invite.isEmpty() ? QStringLiteral("Choisissez une action") : invite, d));
    auto* rang = new QHBoxLayout;
    const std::pair<const char*, ChoixRapport> actions[] = {
        {"Partager", ChoixRapport::Partager}, {"Afficher", ChoixRapport::Afficher}, {"Sauvegarder", ChoixRapport::Sauvegarder}};
    for (const auto& [libelle, choix] : actions) {
        auto* b = new QPushButton(QString::fromUtf8(libelle), d);
        b->setObjectName(QString::fromUtf8(libelle).toLower());
        b->setAccessibleName(QString::fromUtf8(libelle));
        // The enum value serves as the dialog's result code: "Partager" ends it with 1,
        // "Sauvegarder" with 3.
        const int code = int(choix);
        QObject::connect(b, &QPushButton::clicked, d, [d, code] { d->done(code); });
        rang->addWidget(b);
    }
    l->addLayout(rang);
    d->setWindowModality(Qt::WindowModal);
    d->open();
    const int r = co_await qCoro(d.data(), &QDialog::finished);
    if (d) d->deleteLater();
    // Escape or the close button rejects the dialog with code 0, outside the range 1 to 3, and so
    // gives Aucun. A new choice must stay within these bounds to be recognised.
    if (r >= int(ChoixRapport::Partager) && r <= int(ChoixRapport::Sauvegarder)) co_return ChoixRapport(r);
    co_return ChoixRapport::Aucun;
}
}
