#pragma once
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

class QUrl;

namespace zolt {
class PreferencesStore;
struct ReponseApi;

// Everything the profile page shows, with the values it has before the loads. The widgets read
// it; the loads and the saves below write it. No widget in here.
struct ProfileScreenState {
    // Identity form: preference key -> text ("null" when the preference is missing).
    QMap<QString, QString> identite;
    QString role;
    // One position per option switch.
    QHash<QString, bool> interrupteurs;
    bool conditionMessagerie = false;
    std::optional<QString> devise;
    // Choice and text values (gym model, school hours, loyalty values, margin, ...).
    QMap<QString, QString> valeurs;
    QString tailleEntete = QStringLiteral("13.0");
    QString tailleNormal = QStringLiteral("11.0");
    QString quantiteVente = QStringLiteral("one");
    QString secteurZone;
    bool gererParZone = false;
    bool emailVerifie = false;
    QString emailAffiche;
    QMap<QString, QString> position;
    QString telephoneInternational;
    QString indicatif = QStringLiteral("243");
    bool telephoneValide = true;
    std::optional<QString> logoLocal;
    bool logoOccupe = false;
    bool envoiLogoEnAttente = false;
    bool chargement = true;
    bool enregistrement = false;
    bool mdpMasque = true;
    bool actualisationPosition = false;

    bool estAdmin() const { return role == QLatin1String("Admin"); }
    bool on(const QString& cle) const { return interrupteurs.value(cle, false); }
    QString valeur(const QString& cle) const { return valeurs.value(cle); }
    QString champ(const QString& cle) const { return identite.value(cle); }
};

namespace profil {
// The option switches read at opening: on when "oui", except the two that are on unless "non".
const QStringList& clesInterrupteurs();
bool interrupteurParDefautAllume(const QString& cle);
// Identity keys loaded from the preferences (secrets included), in the form's order.
const QStringList& clesIdentite();
// The position texts of the account.
const QStringList& clesPosition();

// The loads run when the page opens; each fills its own part of the state.
// The identity form and the two receipt sizes; applied by the page when it is still shown.
struct ProfilUtilisateur {
    QMap<QString, QString> identite;
    QString tailleEntete;
    QString tailleNormal;
};
QCoro::Task<ProfilUtilisateur> _loadUserProfile();
void appliquer(ProfileScreenState& etat, const ProfilUtilisateur& p);
void _loadRole(ProfileScreenState& etat);
void _loadTotCaValue(ProfileScreenState& etat);
void _initQuantiteVente(ProfileScreenState& etat);
void _loadPositionAndLogo(ProfileScreenState& etat);
void _loadZoneSetting(ProfileScreenState& etat);
// Reads the stored status, then asks the server (12 s); keeps the stored values on failure.
struct EtatEmail {
    bool verifie = false;
    QString adresse;
};
QCoro::Task<EtatEmail> _loadEmailStatus();

// Outcome of the account update.
struct ResultatEnregistrement {
    bool succes = false;
    QString message;   // what to show
};
// Posts the identity form to the account script and, on success, writes the preferences in
// their order. Secrets only go to an HTTPS or loopback address.
QCoro::Task<ResultatEnregistrement> enregistrerProfil(ProfileScreenState etat);
inline constexpr const char* scriptCompte = "/zolt/mob/signup10.php";
inline constexpr int delaiCompteMs = 30000;

// Logo files.
QString dossierLogo();
std::optional<QString> _resolveLocalLogo();
// Makes the image the local logo without ever losing the previous one: written beside it,
// checked, then renamed over; the other "logo.*" files go last.
std::optional<QString> _saveLogoLocally(const QString& image);
// Same for downloaded bytes; throws with the reason when they are not an image.
QString enregistrerLogoTelecharge(const QByteArray& octets, const QString& adresse);
// True when stored on the server; the address it answers is kept in "logo".
QCoro::Task<bool> _uploadLogoFile(QString fichier);
inline constexpr const char* scriptLogo = "/zolt/mob/upload_logo.php";

// Texts of the page.
QString _libelleDeviseDefaut(const std::optional<QString>& devise, const QString& taux);
QString _formatMaj(const QString& stocke);
// Hour and minute of a stored "HH:mm", with the default hour when unreadable.
QPair<int, int> _parseHHmm(const QString& stocke, int heureParDefaut);
QString _urlTutoriel(const QString& secteur);
// The 36 receipt font sizes, "5.0" to "40.0".
QStringList taillesPolice();
}
}
