#pragma once
#include "services/pdf/mise_en_page_pdf.h"
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

namespace zolt {

class DatabaseService;

// What the receipt documents print about one invoice besides the shop's settings: its lines
// and, by sector, the payer's situation. Fields bear the keys of the server's answer.
struct FactureContext {
    QList<QVariantMap> produits;   // produit, qte, pv, total, barcode, devise, remise, tva
    QString classeApprenant, sectionApprenant, optionApprenant;
    double totalAPayer = 0, totalPaye = 0, soldeFrais = 0;
    QString nomPatient, datenaisance, adressePatient, detailsuPatient;
    double montantpatient = 0, montanpayepatient = 0, restepayerpatient = 0;
    QString datedebut1, mois, annee;
    double montant = 0, montantPaye = 0, montantRestant = 0;
    QString dateretrait, detailsup;
    double totalCaClient = 0;

    // Throws std::runtime_error for a real field that is not a number or a line that is not
    // an object.
    static FactureContext fromJson(const QJsonObject& o);
};

// The keys of one context load, in the order the documents pass them.
struct CleFacture {
    QString client, facture, idm, iup, idsuc, secteur, totCa;
};

// True when the text is one of the names (exact comparison, as sector names are stored).
bool secteurParmi(const QString& secteur, std::initializer_list<const char*> noms);

// Sector groups of the context: exact comparisons, but the school test.
bool secteurSante(const QString& secteur);
bool secteurLocation(const QString& secteur);
bool secteurCommande(const QString& secteur);

// From the local tables. Database errors reach the caller.
QCoro::Task<FactureContext> chargerContexteLocal(DatabaseService& db, CleFacture cle);
// From the server; the empty context on any failure (with a console line).
QCoro::Task<FactureContext> chargerContexteEnLigne(CleFacture cle);
// The learner's paid total as the local-network server device knows it, asked at
// server_url + "/totalPaye". Nothing when it does not answer within 10 s, or answers an
// error: the caller then keeps its own sum.
QCoro::Task<std::optional<double>> totalPayeReseauLocal(QString matricule, QString codeFrais, QString idm, QString idsuc,
                                                        QString annee);

// A square block of that side holding the black QR code of the text, with no text under it.
class PdfQrGenerator {
public:
    static std::shared_ptr<BlocPdf> generateQr(const QString& texte, double taille, Qt::Alignment alignement = Qt::AlignHCenter);
};
}
