#pragma once
#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace zolt {

class ColonnePdf;

// The named values of a payment receipt; all optional.
struct OptionsRecuParking {
    QString client;
    QString codeTicket;
    std::optional<int> dureeMinutes;
    std::optional<QString> entree;
    std::optional<QString> sortie;
};

// The parking's two roll documents, 72 mm wide and one page as long as their content, and the
// sheet that prints, saves or shares any parking PDF. They ignore the receipt printer's roll
// width and font: they go to the system print dialog.
class ParkingPdf {
public:
    static constexpr double largeurMm = 72;
    static constexpr double margeMm = 6;

    // The entry ticket with the QR code of its ticket code.
    static QByteArray genererTicketEntree(const QVariantMap& ticket);
    // The receipt of an exit, a lost-ticket penalty or a subscription.
    static QByteArray genererRecu(const QString& devise, const QString& objet, const QString& mode, const QString& plaque, double montant,
                                  const OptionsRecuParking& options = {});
    // The company header: entreprise ("PARKING" when never set), adresse, telephone, succursale.
    static QVariantMap _entete();
    static void _kv(ColonnePdf& c, const QString& libelle, const QString& valeur);
    static QString _formatDuree(int minutes);

    // The sheet "Afficher / Imprimer", "Sauvegarder", "Partager"; completes when it closes, the
    // chosen action going on after.
    static QCoro::Task<> showOptions(QWidget* ecran, QByteArray pdf, QString prefixe);
    // Writes the PDF in the "Norvanta" folder as prefix_yyMMdd_HHmmss.pdf and says where.
    static void _save(QWidget* ecran, const QByteArray& pdf, const QString& prefixe);
    static QCoro::Task<> _imprimer(QByteArray pdf, QString prefixe);
    static void _partager(const QByteArray& pdf, const QString& prefixe);
};
}
