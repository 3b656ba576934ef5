#pragma once
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace zolt {
class DatabaseService;

// Rewrites the sale price of every live product of the branch from its purchase price and one
// margin percentage, in small transactions so that the window keeps answering.
class MargeCommerciale {
public:
    static constexpr int tailleGroupe = 100;
    static constexpr int pauseMs = 10;
    // Groups between two copies of the write-ahead log into the database file.
    static constexpr int groupesParCopie = 50;

    // The first number of the text ("15 %" gives 15, "7,5" gives 7); nothing without one.
    static std::optional<double> lireMarge(const QString& texte);
    // True when the password is that of an administrator of this merchant in the local users
    // table; the hashes are checked away from the interface thread.
    static QCoro::Task<bool> verifierMotDePasseAdmin(QString idm, QString mdp);

    struct Bilan {
        int misAJour = 0;
        int groupes = 0;
        bool aucunProduit = false;
        // Time spent working (pauses left out) and the longest group, in nanoseconds.
        qint64 travailNs = 0;
        qint64 plusLongGroupeNs = 0;
    };
    // Throws on a database error or an unreadable quantity; groups already committed stay.
    static QCoro::Task<Bilan> appliquer(DatabaseService* base, QString idm, QString idsuc, double marge);
};

// The confirmation dialog of the margin over the screen: asks the administrator password, runs
// the update and closes with its outcome; nothing when cancelled.
QCoro::Task<std::optional<MargeCommerciale::Bilan>> confirmerMarge(QWidget* ecran, double marge, QString idm, QString idsuc);
// The dialog that reports how many products changed.
void _showResultDialog(QWidget* ecran, int nombre, double marge);
}
