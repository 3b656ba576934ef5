#pragma once
#include "restaurant/caisse_resto.h"
#include "services/sqlite_db.h"
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

namespace zolt::restaurant {

// The three order tickets of a table, one builder and one marker with the kind as parameter.
enum class Ticket { Cuisine, Boisson, Divers };

struct ArticleTicket {
    QString produit;
    double qte = 0, pv = 0, total = 0;
};

// What one ticket carries: its items (pending units grouped by product and unit price), the
// kind's discount and tax totals, and the units taken from each line, kept from the moment the
// ticket was built so that only what it printed is marked as sent.
struct CommandeTicket {
    Ticket genre = Ticket::Cuisine;
    QString tableid, nomTable, serveur;
    bool emporter = false;
    QList<ArticleTicket> articles;
    double remise = 0, tva = 0;
    QList<QPair<qint64, double>> prises;   // line id, pending units printed
    // Online: the lines' row keys and units printed, and the marking's own key, made once.
    QList<QPair<QString, double>> prisesEnLigne;
    QString cle;
};

QString titreTicket(Ticket genre);

// An empty ticket of the kind for the table, its items still to read.
CommandeTicket nouveauTicket(Ticket genre, const QString& tableid, const QString& nomTable, const QString& serveur, bool emporter);

// The table's pending units of the kind (local tables).
CommandeTicket preparerTicket(Ticket genre, const QString& tableid, const QString& nomTable, const QString& serveur, bool emporter);
// The order screen's rule: the lines whose `categorie_resto` is the kind's code exactly.
CommandeTicket preparerTicketParCode(Ticket genre, const QString& tableid, const QString& nomTable, const QString& serveur);
// "CUISINE", "BOISSON" or "DIVERS".
QString codeTicket(Ticket genre);
// Adds pending pieces to the ticket's item of that product and unit price, or a new item.
void ajouterArticle(CommandeTicket& t, const QString& produit, double q, double pv, double montant);
// The ticket on pages 81 mm wide and 114 mm high, flowing.
QByteArray ticketPdf(const CommandeTicket& t);
// Marks as sent, in one transaction, the units the ticket carried: units added to a line since
// stay pending. Kitchen and other items also mark the lines "ok".
void marquerTicket(const CommandeTicket& t);

// The bill "ADDITION" of the table's open lines, on the same pages: one block of totals per
// currency when there are several, francs and dollars adding up to "TOTAL GÉNÉRAL" and any other
// currency shown by its code with its own total, outside it.
QByteArray additionPdf(const QString& tableid, const QString& nomTable, const QString& serveur);
// The same bill from the lines as read (online: as the server gave them).
QByteArray additionPdf(const Lignes& lignes, const QString& nomTable, const QString& serveur);

// "Rapport des ventes par table": every open line of the device grouped by its table key, on A4
// pages; nothing (an empty result) when no line is open.
QByteArray commandesEnCoursPdf();
// The same report from rows of `tableid`, `produit` and `qte` (online: the server's).
QByteArray commandesEnCoursPdf(const Lignes& lignes);

// The rate the till's documents read: 0 when unset, 1 when it does not read as a number.
double tauxDocuments();

// Builds, prints (receipt printer or system dialog) and, only when printed, marks. Throws
// "Ticket non imprimé : les articles restent à envoyer." when the print was refused or
// cancelled, and "Un ticket de ce type est déjà en cours d'impression." while one of the kind runs.
QCoro::Task<> imprimerTicket(Ticket genre, QString tableid, QString nomTable, QString serveur, bool emporter);
// Nothing of the kind waits: no ticket is printed.
class AucuneCommande : public RefusResto {
public:
    using RefusResto::RefusResto;
};
// The same with the ticket's own reading of the pending units and its own marking.
using PreparationTicket = std::function<QCoro::Task<CommandeTicket>()>;
using MarquageTicket = std::function<QCoro::Task<>(CommandeTicket)>;
QCoro::Task<> imprimerTicket(Ticket genre, PreparationTicket preparer, MarquageTicket marquer);
}
