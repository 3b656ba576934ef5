/*
 * Records a mobile-paid parking exit, then offers its receipt. `enregistrer` prepares the
 * operation in `_op` and runs it, and may be called again after a failure; `proposerRecu` follows
 * a success.
 */
#include "parking/sortie_mobile_parking.h"
#include "parking/parking_pdf.h"
#include "plateforme/journal.h"

namespace zolt {

SortieMobileParking::SortieMobileParking(Ticket ticket, QString reseau) : _ticket(std::move(ticket)), _reseau(std::move(reseau))
{
    _service.refresh();
}

QCoro::Task<> SortieMobileParking::enregistrer(double montant, QString devise)
{
    // The rows are made once: a second attempt after a failure sends only what is missing,
    // under the same receipt key.
    if (!_prepare) {
        _op.genre = OperationParking::Genre::Sortie;
        _op.ligne = _service.champsSortie(_ticket.minutes, _reseau, _ticket.id, montant);
        _op.encaissement = _service.ligneEncaissement(QStringLiteral("Stationnement ") + _ticket.plaque.trimmed(), _reseau, _ticket.plaque,
                                                      QStringLiteral("ticket"), montant, _ticket.code, devise, _ticket.id);
        // From here on the prepared rows are reused, so the amount and currency passed to a later
        // attempt are not read.
        _prepare = true;
    }
    ParkingService s = _service;
    // The returned operation replaces `_op`, so the next attempt starts from where this one
    // stopped.
    _op = co_await s.executer(_op);
    if (_op.erreur.isEmpty()) co_return;
    QString texte = _op.erreur;
    const QString prefixe = QStringLiteral("Erreur : ");
    // The exception carries the bare reason: "Erreur : réseau" becomes "réseau".
    if (texte.startsWith(prefixe)) texte = texte.mid(prefixe.size());
    throw ErreurParking(texte.toStdString());
}

QCoro::Task<> SortieMobileParking::proposerRecu(QWidget* ecran, double montant, QString devise)
{
    // Receipt errors are only logged, since they do not undo the recorded exit.
    try {
        OptionsRecuParking o;
        o.codeTicket = _ticket.code;
        o.dureeMinutes = _ticket.minutes;
        const QByteArray pdf = ParkingPdf::genererRecu(devise, QStringLiteral("Stationnement"), _reseau, _ticket.plaque, montant, o);
        const QString prefixeFichier = QStringLiteral("recu_parking");
        co_await ParkingPdf::showOptions(ecran, pdf, prefixeFichier);
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ [Parking] reçu de sortie mobile : ") + QString::fromUtf8(e.what()));
    }
}
}
