/*
 * Decides what the user may do in the savings screens and which rows they see. Loading copies the
 * role, the identity and the permission values from the preferences into shared state; the checks
 * and filters then read that copy, so loading comes first and must be repeated for a changed
 * preference to count. The table gives the keys to load and the default of each.
 */
#include "services/epargne_permissions.h"
#include "services/preferences_store.h"

namespace zolt {

const QList<PermEpargneDef>& EpargnePermissions::table()
{
    static const QString reserveAdmin = QStringLiteral("Réservé à l'Admin par défaut.");
    static const QList<PermEpargneDef> t = {
        {QStringLiteral("ec_voir_tous_membres"), QStringLiteral("Voir tous les membres"), QStringLiteral("oui"),
         QStringLiteral("Désactivé : l'utilisateur ne voit que les membres qu'il a lui-même enregistrés.")},
        {QStringLiteral("ec_voir_toutes_operations"), QStringLiteral("Voir toutes les opérations"), QStringLiteral("oui"),
         QStringLiteral("Désactivé : historique, statistiques et rapports ne montrent que ses propres opérations.")},
        {QStringLiteral("ec_ajouter_membre"), QStringLiteral("Enregistrer un nouveau membre"), QStringLiteral("oui"), {}},
        {QStringLiteral("ec_modifier_membre"), QStringLiteral("Modifier la fiche d'un membre"), QStringLiteral("oui"), {}},
        {QStringLiteral("ec_supprimer_membre"), QStringLiteral("Supprimer un membre"), QStringLiteral("non"), reserveAdmin},
        {QStringLiteral("ec_vendre_carte"), QStringLiteral("Vendre une carte"), QStringLiteral("oui"), {}},
        {QStringLiteral("ec_depot"), QStringLiteral("Encaisser un dépôt (cocher des cases)"), QStringLiteral("oui"), {}},
        {QStringLiteral("ec_retrait"), QStringLiteral("Payer un retrait (clôturer une carte)"), QStringLiteral("oui"),
         QStringLiteral("Le retrait sort de l'argent : à réserver aux personnes autorisées.")},
        {QStringLiteral("ec_historique"), QStringLiteral("Consulter l'historique des opérations"), QStringLiteral("oui"), {}},
        {QStringLiteral("ec_rapports"), QStringLiteral("Générer les rapports"), QStringLiteral("oui"), {}},
        {QStringLiteral("ec_archives"), QStringLiteral("Consulter les cartes archivées"), QStringLiteral("oui"), {}},
        {QStringLiteral("ec_supprimer_operation"), QStringLiteral("Supprimer une opération"), QStringLiteral("non"), reserveAdmin},
    };
    return t;
}

// A key that is not in the table gets "oui", so a new permission that must start closed needs its
// row here.
QString EpargnePermissions::defautDe(const QString& key)
{
    for (const auto& p : table())
        if (p.key == key) return p.defaut;
    return QStringLiteral("oui");
}

// An absent preference is kept as an empty text, which later falls back to the default. The new
// map is filled apart and replaces the old one whole, so no value of a previous user remains.
void EpargnePermissions::charger(const PreferencesStore& prefs)
{
    _admin = prefs.getString(QStringLiteral("role")).value_or(QString()).toLower() == QLatin1String("admin");
    // The email wins as soon as the preference exists, even when empty; the name serves only when
    // there is none.
    if (const auto email = prefs.getString(QStringLiteral("email"))) _identifiant = *email;
    else _identifiant = prefs.getString(QStringLiteral("nom")).value_or(QString());
    QMap<QString, QString> valeurs;
    for (const auto& p : table()) valeurs.insert(p.key, prefs.getString(p.key).value_or(QString()).trimmed());
    _valeurs = valeurs;
}

// The admin role passes before any stored value is read. Otherwise a recognised yes or no decides,
// whatever its case, and anything else takes the default: with nothing stored, `ec_depot` is
// granted and `ec_supprimer_membre` refused.
bool EpargnePermissions::a(const QString& key)
{
    if (_admin) return true;
    const QString v = _valeurs.value(key).toLower();
    if (v == QLatin1String("oui") || v == QLatin1String("1") || v == QLatin1String("true")) return true;
    if (v == QLatin1String("non") || v == QLatin1String("0") || v == QLatin1String("false")) return false;
    return defautDe(key) == QLatin1String("oui");
}

// No value means no restriction; an identity, even an empty one, means the list is limited to it.
// Callers must test for presence, not for an empty text.
std::optional<QString> EpargnePermissions::filtreMembres()
{
    if (membresLimites()) return _identifiant;
    return std::nullopt;
}

std::optional<QString> EpargnePermissions::filtreOperations()
{
    if (operationsLimitees()) return _identifiant;
    return std::nullopt;
}

// Built from the two filters themselves, so the sentence shown follows the limits they give;
// nothing is returned when neither applies.
std::optional<QString> EpargnePermissions::mentionPortee()
{
    const bool m = filtreMembres().has_value(), o = filtreOperations().has_value();
    if (m && o) return QStringLiteral("Vue limitée à vos membres et à vos opérations.");
    if (m) return QStringLiteral("Vue limitée aux membres que vous avez enregistrés.");
    if (o) return QStringLiteral("Vue limitée à vos propres opérations.");
    return std::nullopt;
}
}
