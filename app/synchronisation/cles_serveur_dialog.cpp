/*
 * Lets the user replace three server keys held in the credential store without showing the stored
 * ones. On opening, afficherEtat reads each key in the background and writes only whether it is
 * present next to its field. Saving goes through enregistrer, which checks the form of every typed
 * key before it writes the first one, then accepts the dialog once all writes have succeeded.
 * Dialog and labels are reached through QPointer after each wait, as the user may close the window
 * meanwhile.
 */
#include "synchronisation/cles_serveur_dialog.h"
#include "components/barre_message.h"
#include "plateforme/secrets.h"
#include "services/auto_sync_service.h"
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace zolt {

namespace {
const QString texteEnregistree = QStringLiteral("Clé enregistrée sur cet appareil");
const QString texteAbsente = QStringLiteral("Aucune clé enregistrée");

// Masks the typing and limits it to 64 characters. The field starts empty even when a key is
// stored, which is why the placeholder says what leaving it empty does.
QLineEdit* champCle(QWidget* parent, const QString& nom, const QString& libelle)
{
    auto* c = new QLineEdit(parent);
    c->setObjectName(nom);
    c->setAccessibleName(libelle);
    c->setEchoMode(QLineEdit::Password);
    c->setPlaceholderText(QStringLiteral("Laisser vide pour garder la clé actuelle"));
    c->setMaxLength(64);
    return c;
}

// Launched by the constructor without being awaited, so the label may be gone when the read ends.
// An entry that exists but is empty counts as no key.
QCoro::Task<> afficherEtat(QPointer<QLabel> etiquette, QString cle)
{
    const auto valeur = co_await Secrets::lire(cle);
    if (etiquette) etiquette->setText(valeur && !valeur->isEmpty() ? texteEnregistree : texteAbsente);
}
}

// The whole text must match, so an empty string, "-AB" and "AB--CD" fail. "AB12-cd34" passes with
// majusculesSeulement false and fails with it true; "AB12-CD34" passes both ways.
bool ClesServeurDialog::cleValide(const QString& cle, bool majusculesSeulement)
{
    static const QRegularExpression lettres(QStringLiteral("^[A-Za-z0-9]+(-[A-Za-z0-9]+)*$"));
    static const QRegularExpression capitales(QStringLiteral("^[A-Z0-9]+(-[A-Z0-9]+)*$"));
    return (majusculesSeulement ? capitales : lettres).match(cle).hasMatch();
}

ClesServeurDialog::ClesServeurDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("clesServeurDialog"));
    setWindowTitle(QStringLiteral("Clés du serveur"));
    auto* l = new QVBoxLayout(this);
    auto* titre = new QLabel(QStringLiteral("Clés du serveur"), this);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:15px;"));
    l->addWidget(titre);
    auto* aide = new QLabel(QStringLiteral("Ces clés autorisent auprès du serveur les demandes de remise en ordre du stock (ré-ancrage et "
                                           "réalignement en ligne) et la purge des données. Elles restent dans le trousseau de cet appareil "
                                           "et ne sont jamais affichées."),
                            this);
    aide->setObjectName(QStringLiteral("aideClesServeur"));
    aide->setWordWrap(true);
    l->addWidget(aide);
    auto* f = new QFormLayout;
    f->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    _reancrage = champCle(this, QStringLiteral("cleReancrage"), QStringLiteral("Clé de ré-ancrage du stock"));
    _etatReancrage = new QLabel(this);
    _etatReancrage->setObjectName(QStringLiteral("etatCleReancrage"));
    _cache = champCle(this, QStringLiteral("cleCacheStock"), QStringLiteral("Clé de réalignement du stock en ligne"));
    _etatCache = new QLabel(this);
    _etatCache->setObjectName(QStringLiteral("etatCleCacheStock"));
    _purge = champCle(this, QStringLiteral("clePurge"), QStringLiteral("Clé de purge des données"));
    _etatPurge = new QLabel(this);
    _etatPurge->setObjectName(QStringLiteral("etatClePurge"));
    for (auto* e : {_etatReancrage, _etatCache, _etatPurge}) e->setStyleSheet(QStringLiteral("color:grey;"));
    f->addRow(QStringLiteral("Clé de ré-ancrage du stock"), _reancrage);
    f->addRow(QString(), _etatReancrage);
    f->addRow(QStringLiteral("Clé de réalignement du stock en ligne"), _cache);
    f->addRow(QString(), _etatCache);
    f->addRow(QStringLiteral("Clé de purge des données"), _purge);
    f->addRow(QString(), _etatPurge);
    l->addLayout(f);
    _erreur = new QLabel(this);
    _erreur->setObjectName(QStringLiteral("erreurClesServeur"));
    _erreur->setWordWrap(true);
    _erreur->setStyleSheet(QStringLiteral("color:#c62828;"));
    _erreur->hide();
    l->addWidget(_erreur);
    auto* b = new QDialogButtonBox(this);
    b->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("annulerCles"));
    _enregistrer = b->addButton(QStringLiteral("Enregistrer"), QDialogButtonBox::AcceptRole);
    _enregistrer->setObjectName(QStringLiteral("enregistrerCles"));
    _enregistrer->setDefault(true);
    connect(b, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The button box's accepted signal is left unconnected: a click goes to enregistrer, which
    // closes the dialog itself after the writes and can keep it open on an error.
    connect(_enregistrer, &QPushButton::clicked, this, &ClesServeurDialog::enregistrer);
    l->addWidget(b);
    resize(520, sizeHint().height());
    afficherEtat(_etatReancrage, QString::fromLatin1(AutoSyncService::secretCleReancrage));
    afficherEtat(_etatCache, QString::fromLatin1(AutoSyncService::secretCleCacheStock));
    afficherEtat(_etatPurge, QString::fromLatin1(secretClePurge));
}

void ClesServeurDialog::enregistrer()
{
    const QString reancrage = _reancrage->text().trimmed();
    const QString cache = _cache->text().trimmed();
    const QString purge = _purge->text().trimmed();
    // Nothing typed means nothing to change. Closing by reject keeps ouvrirClesServeur from
    // announcing saved keys, since it listens to accepted.
    if (reancrage.isEmpty() && cache.isEmpty() && purge.isEmpty()) {
        reject();
        return;
    }
    // An empty field skips its check. One badly formed key stops the whole save, so the valid ones
    // are not written either.
    if ((!reancrage.isEmpty() && !cleValide(reancrage, false)) || (!cache.isEmpty() && !cleValide(cache, true)) ||
        (!purge.isEmpty() && !cleValide(purge, false))) {
        _erreur->setText(QStringLiteral("Une clé est faite de lettres et de chiffres en groupes reliés par des tirets (majuscules seulement pour "
                                        "la clé du stock en ligne)."));
        _erreur->show();
        return;
    }
    // Prevents a second click from starting another series of writes while this one is pending.
    _enregistrer->setEnabled(false);
    // Without captures, the lambda's data lives in the coroutine's frame: the keys are copied
    // there, and the writes go on even if the dialog is closed.
    [](QPointer<ClesServeurDialog> d, QString reancrage, QString cache, QString purge) -> QCoro::Task<> {
        bool ok = true;
        // The await stands before "&& ok" so that a write is attempted even after an earlier one
        // failed; the other order would skip it. The keys are independent: if the second of three
        // is refused, the first and third are still stored.
        if (!reancrage.isEmpty()) ok = co_await Secrets::ecrire(QString::fromLatin1(AutoSyncService::secretCleReancrage), reancrage) && ok;
        if (!cache.isEmpty()) ok = co_await Secrets::ecrire(QString::fromLatin1(AutoSyncService::secretCleCacheStock), cache) && ok;
        if (!purge.isEmpty()) ok = co_await Secrets::ecrire(QString::fromLatin1(secretClePurge), purge) && ok;
        if (!d) co_return;
        if (!ok) {
            d->_erreur->setText(QStringLiteral("Le trousseau de l'appareil a refusé la clé : rien n'a été changé pour elle."));
            d->_erreur->show();
            // The dialog stays open with its fields filled, so a new click tries again, rewriting
            // the keys that had already gone through.
            d->_enregistrer->setEnabled(true);
            co_return;
        }
        d->accept();
    }(this, reancrage, cache, purge);
}

void ouvrirClesServeur(QWidget* ecran)
{
    auto* d = new ClesServeurDialog(ecran);
    // open() returns at once and nobody else holds the dialog, so it has to free itself when
    // closed.
    d->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QWidget> garde(ecran);
    // The screen is also the connection's context object, which drops the handler if the screen is
    // destroyed first.
    QObject::connect(d, &QDialog::accepted, ecran, [garde] {
        if (garde) BarreMessage::afficher(garde, QStringLiteral("Clés enregistrées."));
    });
    d->open();
}
}
