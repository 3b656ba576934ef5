#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace zolt {

struct LargeurTicketEntree {
    int mm;                 // nominal roll width
    double imprimableMm;    // width the receipt is laid out on
    QString libelle;
    bool operator==(const LargeurTicketEntree& o) const { return mm == o.mm; }
};

// The receipt roll widths the program knows, and the one chosen on this workstation.
class LargeurTicket : public QObject {
    Q_OBJECT
public:
    static LargeurTicket& instance();
    static const QList<LargeurTicketEntree>& catalogue();
    static LargeurTicketEntree parDefaut();   // the 80 mm entry
    static std::optional<LargeurTicketEntree> entreeDe(int mm);
    // The entry of that nominal width; the 80 mm entry for an uncatalogued width.
    static LargeurTicketEntree de(int mm);

    std::optional<LargeurTicketEntree> choisie() const { return _choisie; }
    void setChoisie(const std::optional<LargeurTicketEntree>& e);

    // Reads ticket_largeur_mm; an unknown width gives the 80 mm entry, an absent one nothing.
    // Store errors are ignored. Returns the chosen entry.
    static std::optional<LargeurTicketEntree> charger();
    // Sets the choice at once, then stores its width (or removes the key for nothing).
    static void choisir(const std::optional<LargeurTicketEntree>& e);
    // The page width of a receipt, in points: the chosen roll, else the roll tag of the
    // receipt printer, else the caller's default.
    static double largeurPdfOu(double defautPt);

    static constexpr const char* cle = "ticket_largeur_mm";
    void reinitialiser() { setChoisie(std::nullopt); }

signals:
    void choisieChange();

private:
    std::optional<LargeurTicketEntree> _choisie;
};
}
