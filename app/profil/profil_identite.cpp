/*
 * Builds, fills, checks and saves the identity form of the profile screen. One table describes the
 * fields; construireIdentite turns it into widgets kept by key, and the other methods work through
 * those maps. Data goes from _etat to the widgets in appliquerIdentite and back in lireFormulaire,
 * which runs only after validerFormulaire has accepted the form. The telephone stays outside the
 * maps: its widget writes straight into _etat through a callback. Saving suspends the coroutine,
 * so the screen is tested again before it is used.
 */
#include "profil/profile_screen.h"
#include "abonnes/zones_abonnes_screen.h"
#include "comptes/admin_guard.h"
#include "comptes/email_verification_service.h"
#include "comptes/location_service.h"
#include "ecole/terms.h"
#include "components/icone.h"
#include "components/interrupteur.h"
#include "components/barre_message.h"
#include "components/bouton_outil.h"
#include "components/etat_ecran.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/vue_web.h"
#include "components/whatsapp_phone_field.h"
#include "impression/cachet_recu_screen.h"
#include "import_export/restaurer_page.h"
#include "impression/printer_services_screen.h"
#include "maj/section_mise_a_jour.h"
#include "medias/image_crop_screen.h"
#include "mobile_money/messagerie_financiere_screen.h"
#include "plateforme/canaux.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "plateforme/secrets.h"
#include "profil/dialogue_import_periode.h"
#include "profil/marge_commerciale.h"
#include "profil/outils_profil.h"
#include "services/api_http.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/options_tenant.h"
#include "services/preferences_service.h"
#include "services/sector_terms.h"
#include "synchronisation/dialogue_envoi_sync.h"
#include "synchronisation/server_manager.h"
#include "synchronisation/sync_stats_screen.h"
#include "components/registre_ecrans.h"
#include "utilisateurs/gestion_utilisateurs.h"
#include <QButtonGroup>
#include <QCborMap>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace zolt {

using namespace profil_ui;

// ---------------------------------------------------------------------------------------------
// Identity form

namespace {
// Who may change a field. Tous is open to everyone, and Admin is shown to everyone but editable by
// administrators. Personne is read-only for all users, and AdminSeul is not even built for others
// than administrators. Touche is typed by nobody: a tap opens a dialog that supplies the value.
enum class Editeur { Tous, Admin, Personne, AdminSeul, Touche };
// One row of the form. cle names the value in _etat and the entry in the widget maps, and it also
// ends the object names, so it must be unique in the table.
struct ChampIdentite {
    const char* cle;
    const char* libelle;
    Editeur editeur;
    // Shown when the field is empty. A null message makes the field optional and leaves it without
    // an error label.
    const char* message;
    bool deuxLignes = false;
    bool masque = false;
};
// The rows appear on the page in this order. The labels and messages hold accented letters and are
// read as UTF-8, while the keys are plain ASCII and are read as Latin-1.
const ChampIdentite champsIdentite[] = {
    {"nom", "Nom", Editeur::Tous, "Veuillez entrer votre nom"},
    {"telephone", "Téléphone (WhatsApp)", Editeur::Admin, nullptr},
    {"taux", "Taux de change", Editeur::Admin, "Veuillez entrer le taux de change"},
    {"zolt", "Mention Zolt", Editeur::AdminSeul, "Veuillez entrer oui ou non"},
    {"mdpadmin", "Mot de passe Admin pour suppression", Editeur::AdminSeul, "Veuillez entrer le mot de passe", false, true},
    {"entreprise", "Entreprise", Editeur::Admin, "Veuillez saisir nom de entreprise"},
    {"nomsuccursale", "Nom de la succursale", Editeur::Admin, "Veuillez saisir nom de la succursale"},
    {"secteur", "Secteur", Editeur::Personne, "Veuillez saisir nom du secteur"},
    {"adresse", "Adresse", Editeur::Admin, "Veuillez entrer adresse", true},
    {"civilite", "Civilité", Editeur::Touche, "Veuillez choisir votre civilité"},
    {"email", "Email", Editeur::Personne, "Veuillez entrer votre email"},
    {"password", "Mot de passe", Editeur::Tous, "Veuillez entrer un mot de passe", false, true},
    {"role", "Rôle", Editeur::Personne, "Veuillez saisir le rôle"},
    {"info", "RCCM et IDNAT.", Editeur::Admin, nullptr},
    {"convertir_enfc", "Convertir en FC", Editeur::Admin, nullptr},
    {"modifier_vente", "Modifier prix de vente", Editeur::Personne, nullptr},
    {"mention_facture", "Note de bas de Facture", Editeur::Admin, nullptr, true},
    {"mention_proforma", "Note de bas de Facture Pro forma", Editeur::Admin, nullptr, true},
    {"taille_entete", "Taille pour entête de Facture / Reçu", Editeur::Touche, nullptr},
    {"taille_normal", "Taille pour le corps de Facture / Reçu", Editeur::Touche, nullptr},
};
}

// Creates the fields and records them in _champs or _champsMultiples, and their error labels in
// _erreurs. The text is left empty for appliquerIdentite to fill, except for the telephone, which
// takes its number when constructed. l must already belong to a widget, because that widget
// becomes the parent of the fields.
void ProfileScreen::construireIdentite(QVBoxLayout* l)
{
    const bool admin = _etat.estAdmin();
    QWidget* parent = l->parentWidget();
    for (const auto& c : champsIdentite) {
        const QString cle = QString::fromLatin1(c.cle);
        const QString libelle = QString::fromUtf8(c.libelle);
        // A field skipped here has no entry in the maps, so validerFormulaire does not ask for it
        // and lireFormulaire leaves its stored value alone.
        if (c.editeur == Editeur::AdminSeul && !admin) continue;
        if (cle == QLatin1String("telephone")) {
            const QString stocke = _etat.champ(cle);
            _telephone = new WhatsappPhoneField(
                libelle,
                [this](const QString& numero, const QString& indicatif, const QString&, bool valide) {
                    _etat.telephoneInternational = numero;
                    _etat.indicatif = indicatif;
                    // An empty number counts as valid, which keeps the telephone optional.
                    _etat.telephoneValide = valide || numero.isEmpty();
                },
                stocke == QLatin1String("null") ? QString() : stocke, admin, QStringLiteral("CD"), parent);
            // The object name records the number that the widget was built from; appliquerIdentite
            // compares it to decide whether a new widget is needed. It holds the raw stored value,
            // so a stored "null" gives an empty field named "tel_null".
            _telephone->setObjectName(QStringLiteral("tel_") + stocke);
            l->addWidget(_telephone);
            continue;
        }
        auto* etiquette = new QLabel(libelle, parent);
        l->addWidget(etiquette);
        QWidget* champ = nullptr;
        if (c.deuxLignes) {
            auto* e = new QPlainTextEdit(parent);
            e->setObjectName(QStringLiteral("champ_") + cle);
            e->setAccessibleName(libelle);
            // Tab moves to the next field instead of being typed into the text.
            e->setTabChangesFocus(true);
            // Room for two lines: a line spacing of 16 gives 16 * 2 + 18 = 50 pixels.
            e->setFixedHeight(e->fontMetrics().lineSpacing() * 2 + 18);
            e->setReadOnly(!(admin || c.editeur == Editeur::Tous));
            _champsMultiples.insert(cle, e);
            champ = e;
        } else {
            QLineEdit* e = nullptr;
            if (c.editeur == Editeur::Touche) {
                auto* t = new ChampTouche(parent);
                // Read-only stops typing but not the tap, since ChampTouche only requires the
                // field to be enabled. These fields therefore answer every user, administrator or
                // not.
                t->setReadOnly(true);
                t->setCursor(Qt::PointingHandCursor);
                if (cle == QLatin1String("civilite")) t->surTouche = [this] { _selectCivilite(); };
                else t->surTouche = [this, cle] { _showFontSizeDialog(cle); };
                e = t;
            } else {
                e = new QLineEdit(parent);
                const bool editable = c.editeur == Editeur::Tous || ((c.editeur == Editeur::Admin || c.editeur == Editeur::AdminSeul) && admin);
                e->setReadOnly(!editable);
            }
            e->setObjectName(QStringLiteral("champ_") + cle);
            e->setAccessibleName(libelle);
            if (c.masque) {
                e->setEchoMode(QLineEdit::Password);
                // This field shares its row with a button that shows or hides the text, so it is
                // laid out here and the loop goes on to the next row. The steps below that
                // register the field and its error label are skipped, which is why both are done
                // here too.
                if (cle == QLatin1String("password")) {
                    auto* bouton = new QToolButton(parent);
                    bouton->setObjectName(QStringLiteral("afficherMotDePasse"));
                    bouton->setText(QStringLiteral("◐"));
                    bouton->setAccessibleName(QStringLiteral("Afficher le mot de passe"));
                    connect(bouton, &QToolButton::clicked, this, [this, e] {
                        _etat.mdpMasque = !_etat.mdpMasque;
                        e->setEchoMode(_etat.mdpMasque ? QLineEdit::Password : QLineEdit::Normal);
                    });
                    auto* ligne = new QHBoxLayout;
                    ligne->addWidget(e, 1);
                    ligne->addWidget(bouton);
                    etiquette->setBuddy(e);
                    l->addLayout(ligne);
                    _champs.insert(cle, e);
                    auto* erreur = new QLabel(parent);
                    erreur->setObjectName(QStringLiteral("erreur_") + cle);
                    erreur->setStyleSheet(QStringLiteral("color:#c62828;"));
                    erreur->hide();
                    _erreurs.insert(cle, erreur);
                    l->addWidget(erreur);
                    continue;
                }
            }
            // The grey background marks what this user cannot change. Touche fields are read-only
            // as well but stay white, because their value can be changed through a dialog.
            if (e->isReadOnly() && c.editeur != Editeur::Touche) e->setStyleSheet(QStringLiteral("QLineEdit{background:#f1f3f6;}"));
            _champs.insert(cle, e);
            champ = e;
        }
        etiquette->setBuddy(champ);
        l->addWidget(champ);
        if (c.message || cle == QLatin1String("password")) {
            auto* erreur = new QLabel(parent);
            erreur->setObjectName(QStringLiteral("erreur_") + cle);
            erreur->setStyleSheet(QStringLiteral("color:#c62828;"));
            erreur->hide();
            _erreurs.insert(cle, erreur);
            l->addWidget(erreur);
        }
    }
}

// Overwrites the widgets with what _etat holds, so text typed but not yet read by lireFormulaire
// is lost. The two sizes come from members of their own and the other fields from champ().
void ProfileScreen::appliquerIdentite()
{
    for (auto it = _champs.begin(); it != _champs.end(); ++it) {
        if (it.key() == QLatin1String("taille_entete")) it.value()->setText(_etat.tailleEntete);
        else if (it.key() == QLatin1String("taille_normal")) it.value()->setText(_etat.tailleNormal);
        else it.value()->setText(_etat.champ(it.key()));
    }
    for (auto it = _champsMultiples.begin(); it != _champsMultiples.end(); ++it) it.value()->setPlainText(_etat.champ(it.key()));
    // The telephone field is built anew when the stored number changes.
    const QString stocke = _etat.champ(QStringLiteral("telephone"));
    if (_telephone && _telephone->objectName() != QStringLiteral("tel_") + stocke) {
        auto* ancien = _telephone;
        auto* l = qobject_cast<QVBoxLayout*>(ancien->parentWidget()->layout());
        // The position is taken while the old field is still in the layout, so that the new one
        // gets the same place among the rows. It is found only if the field lies directly in its
        // parent's own vertical layout.
        const int index = l ? l->indexOf(ancien) : -1;
        _telephone = new WhatsappPhoneField(
            QStringLiteral("Téléphone (WhatsApp)"),
            [this](const QString& numero, const QString& indicatif, const QString&, bool valide) {
                _etat.telephoneInternational = numero;
                _etat.indicatif = indicatif;
                _etat.telephoneValide = valide || numero.isEmpty();
            },
            stocke == QLatin1String("null") ? QString() : stocke, _etat.estAdmin(), QStringLiteral("CD"), ancien->parentWidget());
        _telephone->setObjectName(QStringLiteral("tel_") + stocke);
        if (l && index >= 0) l->insertWidget(index, _telephone);
        // The old field goes once control is back in the event loop; _telephone already points to
        // the new one by then.
        ancien->deleteLater();
    }
}

// Copies the typed values into _etat.identite. The sizes are left out because they live in
// tailleEntete and tailleNormal, and the telephone is not in these maps at all.
void ProfileScreen::lireFormulaire()
{
    for (auto it = _champs.cbegin(); it != _champs.cend(); ++it)
        if (!it.key().startsWith(QLatin1String("taille_"))) _etat.identite.insert(it.key(), it.value()->text());
    for (auto it = _champsMultiples.cbegin(); it != _champsMultiples.cend(); ++it)
        _etat.identite.insert(it.key(), it.value()->toPlainText());
}

// Goes through all the fields instead of stopping at the first error, so the user sees every
// message at once. Fields without an error label are passed over.
bool ProfileScreen::validerFormulaire()
{
    bool valide = true;
    for (const auto& c : champsIdentite) {
        const QString cle = QString::fromLatin1(c.cle);
        QLabel* erreur = _erreurs.value(cle);
        if (!erreur) continue;
        const QString texte = _champsMultiples.contains(cle) ? _champsMultiples[cle]->toPlainText() : _champs[cle]->text();
        QString message;
        // An empty password gets the table's message and one of 1 to 5 characters gets the length
        // message; 6 characters pass.
        if (texte.isEmpty() && c.message) message = QString::fromUtf8(c.message);
        else if (cle == QLatin1String("password") && !texte.isEmpty() && texte.size() < 6)
            message = QStringLiteral("Le mot de passe doit contenir au moins 6 caractères");
        // Also run for a correct field: the empty message hides an error left by an earlier
        // attempt.
        erreur->setText(message);
        erreur->setVisible(!message.isEmpty());
        valide = valide && message.isEmpty();
    }
    return valide;
}

// Checks the form, copies it into _etat and saves it. The enregistrement flag turns away a second
// call while one is under way, and it is set before the first wait for that reason. Nothing is
// written to _etat.identite when a check fails.
QCoro::Task<> ProfileScreen::_saveProfileChanges()
{
    if (_etat.enregistrement) co_return;
    if (!validerFormulaire()) co_return;
    // The telephone has no error label, so its fault is reported by a toast. Only administrators
    // are held up by it.
    if (_etat.estAdmin() && !_etat.telephoneValide) {
        _toast(QStringLiteral("Numéro de téléphone invalide (format WhatsApp attendu)."));
        co_return;
    }
    QPointer<ProfileScreen> moi = this;
    lireFormulaire();
    _etat.enregistrement = true;
    actualiser();
    const auto r = co_await profil::enregistrerProfil(_etat);
    if (!moi) co_return;
    if (r.succes) {
        if (_etat.estAdmin())
        {
            // Both values are read into locals before the wait, so the call does not depend on the
            // screen still existing. This step runs only after the profile itself was saved.
            const bool exiger = _etat.on(QString::fromLatin1(AdminGuard::cleExiger));
            const QString mdpAdmin = _etat.champ(QString::fromLatin1(secret::mdpAdmin));
            co_await AdminGuard::enregistrer(exiger, mdpAdmin);
        }
        if (!moi) co_return;
        rechargerProfil();
    }
    _toast(r.message);
    _etat.enregistrement = false;
    actualiser();
}

// Offers the titles as buttons and waits for the dialog without blocking. The buttons write to
// choix by reference, which works because the suspended coroutine keeps it alive until the dialog
// has finished.
QCoro::Task<> ProfileScreen::_selectCivilite()
{
    QPointer<ProfileScreen> moi = this;
    auto* d = new QDialog(window());
    d->setObjectName(QStringLiteral("DialogueCivilite"));
    d->setWindowTitle(QStringLiteral("Civilité"));
    auto* l = new QVBoxLayout(d);
    l->addWidget(titreGras(QStringLiteral("Civilité"), d));
    QString choix;
    for (const char* c : {"Mr.", "Mme", "Mlle"}) {
        auto* b = new QPushButton(QString::fromUtf8(c), d);
        b->setObjectName(QStringLiteral("civilite_") + QString::fromUtf8(c));
        b->setAccessibleName(b->text());
        connect(b, &QPushButton::clicked, d, [d, b, &choix] {
            // Set before accept(), since accepting ends the dialog and lets the waiting coroutine
            // read the choice.
            choix = b->text();
            d->accept();
        });
        l->addWidget(b);
    }
    d->setModal(true);
    d->open();
    const int r = co_await qCoro(d, &QDialog::finished);
    const QString choisi = choix;
    d->deleteLater();
    if (!moi || r != QDialog::Accepted || choisi.isEmpty()) co_return;
    // Changes the field alone; the choice reaches _etat when the form is next saved. Closing the
    // dialog without a choice leaves the field as it was.
    if (auto* e = _champs.value(QStringLiteral("civilite"))) e->setText(choisi);
}
}
