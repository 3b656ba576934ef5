#pragma once
#include "services/sqlite_db.h"
#include <QDialog>
#include <QHash>
#include <QVariantList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QListWidget;
class QPushButton;

namespace zolt {

// What choosing a fee hands back to the payment sheet.
struct ChoixFrais {
    QString code, libelle, devise;
    std::optional<double> montant;   // proposed amount; none empties the field
};

// What the fee picker shows for one learner and one school year.
struct DonneesFrais {
    Lignes types;                    // the school's fee types
    QVariantList dus;                // the learner's dues of the year, filtered for display
    QHash<QString, double> payes;    // paid per fee code in the year, all currencies together
    QString annee, matricule, devise;
    QVariant totFrais;               // the learner's school fee as stored
};

// Reads the fee types (their failure reaches the caller), then the learner's dues and payments of
// the year; a failure there keeps what was read until then.
QCoro::Task<DonneesFrais> chargerDonneesFrais(QVariantMap apprenant, QString annee);

// "Choisissez le libellé de Frais": the learner's dues of the year line by line (due, paid,
// balance), or every fee of the school. A settled line cannot be chosen. An administrator opens
// the discount of a line from its context menu or the button under the list.
class SelecteurFrais : public QDialog {
    Q_OBJECT
public:
    SelecteurFrais(QWidget* parent, DonneesFrais donnees, std::function<void(const ChoixFrais&)> choisi);

    bool tousLesFrais() const { return _tous; }
    void basculer();
    // A tap on the entry at that place of the list.
    void toucher(int rang);
    QCoro::Task<> remise(int rang);
    const QVariantList& dus() const { return _d.dus; }

private:
    void redessiner();
    void message(const QString& texte);

    DonneesFrais _d;
    std::function<void(const ChoixFrais&)> _choisi;
    bool _tous = false, _admin = false;
    QLabel* _sousTitre;
    QPushButton* _bascule;
    QListWidget* _liste;
    QPushButton* _boutonRemise;
};
}
