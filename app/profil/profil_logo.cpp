/*
 * Changes the company logo from the profile screen by three routes: pick and crop a new one, send
 * the local one again, or fetch the configured one from its address. A picked logo is kept on the
 * device before it is sent, so it can be sent again after a failed upload; the logo_pending
 * preference records that failure until an upload succeeds. The routes share _etat.logoOccupe,
 * raised before the network work and lowered after it, with a refresh after either change. They
 * are coroutines, and after a wait they test a QPointer to the screen before touching it.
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
// Logo

QCoro::Task<> ProfileScreen::_editLogo()
{
    QPointer<ProfileScreen> moi = this;
    try {
        const ReponseCanal choix = Canaux::instance().appeler(QString::fromLatin1(canal::images), QStringLiteral("choisir"),
                                                              QCborMap{{QStringLiteral("titre"), QStringLiteral("Logo de l'entreprise")},
                                                                       {QStringLiteral("source"), QStringLiteral("galerie")}});
        if (!choix.ok) throw std::runtime_error(choix.message.toStdString());
        // Having no picked path is not an error: an empty or non-string value ends the routine
        // without a message, while a refused call is thrown and reported by the catch below.
        if (!moi || !choix.valeur.isString() || choix.valeur.toString().isEmpty()) co_return;
        const QString choisi = choix.valeur.toString();
        const auto recadre = co_await ImageCropScreen::ouvrir(this, choisi);
        if (!moi || !recadre) co_return;
        _etat.logoOccupe = true;
        actualiser();
        const auto garde = profil::_saveLogoLocally(*recadre);
        // Drops the cached pixmaps so that the next paint loads the image again instead of reusing
        // the previous logo.
        QPixmapCache::clear();
        if (garde && moi) {
            _etat.logoLocal = garde;
            actualiser();
        }
        // When no local copy could be made, garde is empty and the cropped file itself is sent.
        const QString aEnvoyer = garde.value_or(*recadre);
        const bool envoye = co_await profil::_uploadLogoFile(aEnvoyer);
        // The outcome goes to the preferences before the moi test, so the pending mark is right
        // even if the screen closed during the upload.
        if (envoye) prefs().remove(QStringLiteral("logo_pending"));
        else prefs().setString(QStringLiteral("logo_pending"), oui);
        if (!moi) co_return;
        _etat.envoiLogoEnAttente = !envoye;
        _etat.logoOccupe = false;
        actualiser();
        _toast(envoye ? QStringLiteral("Logo mis à jour.")
                      : QStringLiteral("Logo enregistré sur l'appareil. Envoi en ligne échoué — appuyez sur « Envoyer le logo » une fois "
                                       "la connexion rétablie."));
    } catch (const std::exception& e) {
        // Also reached by a failure that came before logoOccupe was raised; lowering it then
        // changes nothing.
        if (!moi) co_return;
        _etat.logoOccupe = false;
        actualiser();
        _toast(QStringLiteral("Erreur : ") + QString::fromUtf8(e.what()));
    }
}

// Sends the logo held in the state or, when there is none, the one _resolveLocalLogo() finds. A
// failure leaves both logo_pending and envoiLogoEnAttente as they were, so sending can be tried
// again.
QCoro::Task<> ProfileScreen::_retryUploadLogo()
{
    QPointer<ProfileScreen> moi = this;
    const auto fichier = _etat.logoLocal ? _etat.logoLocal : profil::_resolveLocalLogo();
    if (!fichier) co_return _toast(QStringLiteral("Aucun logo local à envoyer."));
    _etat.logoOccupe = true;
    actualiser();
    const QString aEnvoyer = *fichier;
    const bool envoye = co_await profil::_uploadLogoFile(aEnvoyer);
    if (envoye) prefs().remove(QStringLiteral("logo_pending"));
    if (!moi) co_return;
    if (envoye) _etat.envoiLogoEnAttente = false;
    _etat.logoOccupe = false;
    actualiser();
    _toast(envoye ? QStringLiteral("Logo envoyé en ligne.") : QStringLiteral("Envoi impossible — vérifiez votre connexion, puis réessayez."));
}

QCoro::Task<> ProfileScreen::_telechargerLogo()
{
    QPointer<ProfileScreen> moi = this;
    const QString adresse = prefs().texte(QStringLiteral("logo")).trimmed();
    if (adresse.isEmpty()) co_return _toast(QStringLiteral("Aucun logo configuré. Envoyez d'abord un logo depuis cette page."));
    _etat.logoOccupe = true;
    actualiser();
    try {
        const QUrlQuery aucune;
        const std::chrono::milliseconds delai = std::chrono::seconds(30);
        const ReponseApi r = co_await ApiHttp::instance().get(adresse, aucune, delai);
        if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
        // Only a 200 counts as a logo: a 404 answer may carry a body too, and that must not be
        // stored as the image.
        if (r.statutHttp != 200) {
            if (moi) _toast(QStringLiteral("Téléchargement impossible (code %1).").arg(r.statutHttp));
        } else {
            const QString fichier = profil::enregistrerLogoTelecharge(r.corps, adresse);
            QPixmapCache::clear();
            if (moi) {
                _etat.logoLocal = fichier;
                _toast(QStringLiteral("Logo mis à jour."));
            }
        }
    } catch (const std::exception& e) {
        if (moi) _toast(QStringLiteral("Erreur lors du téléchargement du logo : ") + QString::fromUtf8(e.what()));
    }
    // Success, a bad status and an exception all arrive here, so the busy flag is lowered in one
    // place.
    if (!moi) co_return;
    _etat.logoOccupe = false;
    actualiser();
}
}
