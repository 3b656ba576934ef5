#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace zolt {

struct LargeurTicketEntree {
    int mm;
    double imprimableMm;
    QString libelle;
    bool operator==(const LargeurTicketEntree& o) const { return mm == o.mm; }
};

// The receipt roll widths and the one chosen.
class LargeurTicket : public QObject {
    Q_OBJECT
public:
    static LargeurTicket& instance();
    static const QList<LargeurTicketEntree>& catalogue();
    static LargeurTicketEntree parDefaut();   // the 80 mm entry
    static std::optional<LargeurTicketEntree> entreeDe(int mm);

    std::optional<LargeurTicketEntree> choisie() const { return _choisie; }
    void setChoisie(const std::optional<LargeurTicketEntree>& e);
    // Reads ticket_largeur_mm; an unknown width gives the 80 mm entry, an absent one nothing.
    static std::optional<LargeurTicketEntree> charger();
signals:
    void choisieChange();
private:
    std::optional<LargeurTicketEntree> _choisie;
};
}
