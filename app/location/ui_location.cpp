/*
 * Runs small modal dialogs as coroutines and turns caught exceptions into text to display. Both
 * dialogs are created on the heap under the caller's parent and watched through a QPointer,
 * because the parent can destroy them during the wait. Their answer is read before deletion is
 * requested.
 */
#include "location/ui_location.h"
#include "impression/ui_impression.h"
#include "services/echec_base.h"
#include "services/sqlite_db.h"
#include <QDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolt::ui_location {

QCoro::Task<bool> confirmer(QWidget* parent, QString nom, QString titre, QString texte, QString nomAnnuler, QString texteOui, QString nomOui)
{
    auto* q = new QMessageBox(QMessageBox::Question, titre, texte, QMessageBox::NoButton, parent);
    q->setObjectName(nom);
    q->addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole)->setObjectName(nomAnnuler);
    auto* oui = q->addButton(texteOui, QMessageBox::AcceptRole);
    oui->setObjectName(nomOui);
    oui->setStyleSheet(QStringLiteral("color:#D32F2F;"));
    QPointer<QMessageBox> garde(q);
    co_await executerDialogue(q);
    // If the box was destroyed while open, the answer counts as a refusal and `q` is not touched.
    if (!garde) co_return false;
    const bool ok = q->clickedButton() == oui;
    q->deleteLater();
    co_return ok;
}

QCoro::Task<std::optional<QString>> choisir(QWidget* parent, QString nom, QWidget* editeur, std::function<QString()> lire)
{
    auto* d = new QDialog(parent);
    d->setObjectName(nom);
    auto* l = new QVBoxLayout(d);
    // The dialog takes ownership of the editor, so the caller must not use it once the dialog has
    // been deleted.
    editeur->setParent(d);
    l->addWidget(editeur);
    auto* b = new QDialogButtonBox(d);
    b->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("annulerChoix"));
    b->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("validerChoix"));
    QObject::connect(b, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
    l->addWidget(b);
    QPointer<QDialog> garde(d);
    const int r = co_await executerDialogue(d);
    if (!garde) co_return std::nullopt;
    // Called even after a cancel, while the editor still exists; `lire` must therefore cope with
    // an unconfirmed value.
    const QString valeur = lire();
    d->deleteLater();
    if (r != QDialog::Accepted) co_return std::nullopt;
    co_return valeur;
}

QString texteErreur(std::exception_ptr e, const QString& quoi, const QString& prefixe)
{
    // Rethrowing is how the type behind the pointer is recovered; `e` must not be null.
    try {
        std::rethrow_exception(e);
    } catch (const SqliteErreur& x) {
        return messageEchecBase(x, quoi);
    } catch (const std::exception& x) {
        return prefixe + QString::fromUtf8(x.what());
    } catch (...) {
        return prefixe + QStringLiteral("erreur inconnue");
    }
}
}
