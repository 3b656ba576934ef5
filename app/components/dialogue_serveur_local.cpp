/*
 * Builds and opens the form for the local server's address and key, then returns without waiting
 * for the answer. The address is prefilled from the preferences and written back there, while the
 * key comes from the caller and returns to it through the callback.
 */
#include "components/dialogue_serveur_local.h"
#include "components/barre_message.h"
#include "services/preferences_service.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolt {

// The returned dialog is already open and deletes itself once closed, so a caller that keeps the
// pointer must guard it.
QDialog* ouvrirDialogueServeurLocal(QWidget* parent, const QString& nomObjet, const QString& cleActuelle,
                                    std::function<void(const QString& adresse, const QString& cle)> enregistre)
{
    auto* d = new QDialog(parent);
    d->setObjectName(nomObjet);
    d->setWindowTitle(QStringLiteral("Configuration du serveur"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* l = new QVBoxLayout(d);
    l->addWidget(new QLabel(QStringLiteral("Veuillez entrer l'URL du serveur local:"), d));
    auto* f = new QFormLayout;
    auto* url = new QLineEdit(prefs().texte(QStringLiteral("server_url")), d);
    url->setObjectName(QStringLiteral("urlServeur"));
    url->setPlaceholderText(QStringLiteral("http://192.168.x.x:8080"));
    url->setAccessibleName(QStringLiteral("http://192.168.x.x:8080"));
    url->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    url->setMinimumWidth(280);
    f->addRow(QStringLiteral("URL"), url);
    // The serving device shows its key on its panel; every request must carry it.
    auto* cle = new QLineEdit(cleActuelle, d);
    cle->setObjectName(QStringLiteral("cleServeur"));
    // The key is masked on screen, including the current one that fills the field at opening.
    cle->setEchoMode(QLineEdit::Password);
    cle->setAccessibleName(QStringLiteral("Clé du réseau local"));
    f->addRow(QStringLiteral("Clé du réseau local"), cle);
    l->addLayout(f);
    auto* boutons = new QDialogButtonBox(d);
    auto* annuler = boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    annuler->setObjectName(QStringLiteral("annuler"));
    auto* enregistrer = boutons->addButton(QStringLiteral("Enregistrer"), QDialogButtonBox::AcceptRole);
    enregistrer->setObjectName(QStringLiteral("enregistrer"));
    l->addWidget(boutons);
    QObject::connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    // The callback is captured by copy, since the click comes after this function has returned.
    QObject::connect(enregistrer, &QPushButton::clicked, d, [d, url, cle, enregistre] {
        // Emptiness is the sole check: any other text is stored exactly as typed.
        if (url->text().isEmpty()) {
            BarreMessage::afficher(d, QStringLiteral("Veuillez entrer une URL valide"), BarreMessage::rouge());
            return;
        }
        // The preference is written before the callback runs, so `enregistre` can already read the
        // new address from it; the dialog closes last.
        prefs().setString(QStringLiteral("server_url"), url->text());
        enregistre(url->text(), cle->text());
        d->accept();
    });
    d->setModal(true);
    // open() shows the dialog without blocking, so the result arrives through the button handlers.
    d->open();
    return d;
}
}
