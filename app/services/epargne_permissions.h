#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace zolt {

class PreferencesStore;

// One right of the card-savings users: what it lets the user do or see.
struct PermEpargneDef {
    QString key;
    QString label;
    QString defaut;   // "oui" or "non"
    QString aide;     // shown under the switch; may be empty
};

// The card-savings rights, in the order the users form shows them.
class EpargnePermissions {
public:
    static const QList<PermEpargneDef>& table();
    // The default of the right ("oui" or "non"); "oui" for a key that is not a card-savings right.
    static QString defautDe(const QString& key);

    // Reads the signed-in user's role, identifier and twelve stored rights; replaces the whole state.
    static void charger(const PreferencesStore& prefs);
    // Whether the signed-in user holds the right: Admin holds all; else the stored word, else the default.
    static bool a(const QString& key);

    static bool peutAjouterMembre() { return a(QStringLiteral("ec_ajouter_membre")); }
    static bool peutModifierMembre() { return a(QStringLiteral("ec_modifier_membre")); }
    static bool peutSupprimerMembre() { return a(QStringLiteral("ec_supprimer_membre")); }
    static bool peutVendreCarte() { return a(QStringLiteral("ec_vendre_carte")); }
    static bool peutDeposer() { return a(QStringLiteral("ec_depot")); }
    static bool peutRetirer() { return a(QStringLiteral("ec_retrait")); }
    static bool peutVoirHistorique() { return a(QStringLiteral("ec_historique")); }
    static bool peutVoirRapports() { return a(QStringLiteral("ec_rapports")); }
    static bool peutVoirArchives() { return a(QStringLiteral("ec_archives")); }

    static bool membresLimites() { return !a(QStringLiteral("ec_voir_tous_membres")); }
    static bool operationsLimitees() { return !a(QStringLiteral("ec_voir_toutes_operations")); }
    // The identifier a restricted user's queries are limited to; none when unrestricted. A
    // restricted user without identifier gets an empty one, which matches nothing: a refused
    // view right never opens everything.
    static std::optional<QString> filtreMembres();
    static std::optional<QString> filtreOperations();
    // The sentence under the home's greeting that tells a restricted user what he sees.
    static std::optional<QString> mentionPortee();

    static bool estAdmin() { return _admin; }
    static QString identifiant() { return _identifiant; }

private:
    static inline bool _admin = false;
    static inline QString _identifiant;
    static inline QMap<QString, QString> _valeurs;
};
}
