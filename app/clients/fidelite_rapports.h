#pragma once
#include "clients/fidelite_donnees.h"
#include <QByteArray>
#include <QDate>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QPushButton;

namespace zolt {

class FeuilleBas;

// The loyalty documents: one customer's earned or spent movements, and the report of every
// customer's points of a period with their money value.
namespace fidelite {

// One customer's movements of one type as an A4 document; the period shows when both ends are known.
QByteArray documentClient(const QString& client, const QString& type, const Lignes& mouvements, std::optional<QDate> debut,
                          std::optional<QDate> fin);

// The global report's document from its lines.
QByteArray documentRapport(const QList<LigneRapport>& lignes, const Reglages& reglages, QDate debut, QDate fin);

// Tells the calling screen that a report runs (it shows its loading state), then that it ended.
using Chargement = std::function<void(bool)>;

// Builds the global report of the period and offers it for export, or says why there is none.
QCoro::Task<> genererRapportGlobal(QWidget* ecran, QDate debut, QDate fin, Chargement chargement = {});
}

// The period sheet of the global loyalty report (the customers screen's menu "Rapport Fidélité").
class FeuilleRapportFidelite : public QWidget {
    Q_OBJECT
public:
    explicit FeuilleRapportFidelite(FeuilleBas* feuille, QWidget* ecran, fidelite::Chargement chargement);
    static FeuilleRapportFidelite* ouvrir(QWidget* ecran, fidelite::Chargement chargement = {});
    std::optional<QDate> debut() const { return _debut; }
    std::optional<QDate> fin() const { return _fin; }
    void choisir(bool debut, QDate d);
    QCoro::Task<> choisirDansCalendrier(bool debut);
    void generer();

private:
    void rafraichir();
    FeuilleBas* _feuille;
    QPointer<QWidget> _ecran;
    fidelite::Chargement _chargement;
    std::optional<QDate> _debut, _fin;
    QPushButton* _boutonDebut;
    QPushButton* _boutonFin;
};
}
