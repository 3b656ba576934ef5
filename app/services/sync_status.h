#pragma once
#include <QMap>
#include <QString>
#include <optional>

namespace zolt {

// The published state of the upload. A change is always a new value; listeners are told of
// every assignment, whether or not anything differs.
struct SyncStatus {
    bool running = false;
    int pendingTotal = 0;
    QMap<QString, int> pendingParTable;        // table name -> rows still to send
    QMap<QString, QString> erreursParTable;    // table name -> trouble of the last completed pass
    std::optional<qint64> lastOkMs;            // end of the last completed pass (ms since the epoch)
    std::optional<QString> tableEnCours;       // label of the table being uploaded
    QMap<QString, QString> resumeParTable;     // label -> outcome in the current or last pass
};

// One state of a running or finished import, as the progress banner shows it.
struct ImportProgress {
    int etape = 0;
    int etapes = 0;
    QString libelle;
    bool termine = false;

    static ImportProgress preparation() { return {0, 0, QStringLiteral("Préparation…"), false}; }
    static ImportProgress fin(const QString& libelle) { return {1, 1, libelle, true}; }
};

namespace libelleImport {
inline const char* const initialComplet = "Toutes vos données sont bien là.";
inline const char* const initialIncomplet = "Import incomplet — relancez depuis le badge.";
inline const char* const serveurInjoignable = "Serveur injoignable — vérifiez la connexion.";
inline const char* const manuelComplet = "Import terminé.";
inline const char* const manuelIncomplet = "Import partiel — reprise auto.";
}
}
