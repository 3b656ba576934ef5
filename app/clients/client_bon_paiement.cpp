/*
 * Lays out a payment voucher as a PDF and sends it to print. The preferences are read anew for
 * each voucher, while the customer and the three amounts come from the caller and are printed as
 * given, without a check that they add up. Printing hands over a builder rather than finished
 * bytes, so the page is made for the format the print path asks for. A print error is kept as text
 * and shown in a dialog afterwards.
 */
#include "clients/client_bon_paiement.h"
#include "ecole/terms.h"
#include "impression/impression_routee.h"
#include "plateforme/horloge.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/preferences_service.h"
#include "services/sector_terms.h"
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolt {

namespace bon_paiement_client {
// A preference whose reading throws gives repli, empty by default, so the voucher is still made
// with that text blank.
QString lire(const char* cle, const QString& repli = {})
{
    try {
        return prefs().texte(QString::fromLatin1(cle), repli);
    } catch (...) {
        return repli;
    }
}

// 150 in FC is written 150.00FC.
QString montant(double v, const QString& devise) { return QString::number(v, 'f', 2) + devise; }
}

QByteArray construireBonPaiement(const FormatPdf& format, const QString& client, double total, double paye, double reste)
{
    using bon_paiement_client::lire;
    using bon_paiement_client::montant;
    const QString nom = lire("nom"), entreprise = lire("entreprise"), secteur = lire("secteur"), adresse = lire("adresse"),
                  telephone = lire("telephone"), info = lire("info"), zolt = lire("zolt"), succursale = lire("nomsuccursale"),
                  annee = lire("ann");
    QString devise = lire("devise");
    if (devise.isEmpty()) devise = QStringLiteral("FC");
    // The sector is set through a static call, so it has to come before etudiant() and annee() are
    // asked for their words further down.
    Terms::setSecteur(secteur);
    const bool ecole = isEcoleSector(secteur);
    // The single letters in H:m:s write no leading zero: five minutes and three seconds past nine
    // comes out as 9:5:3.
    const QString date = Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd H:m:s"));

    DocumentPdf doc(format.avecMarges(10));
    const StyleTexte normal{};
    doc.texte(entreprise, {16, true, Qt::AlignHCenter});
    // The branch line is left out when it would repeat the company's name, which includes the case
    // where both are empty.
    if (succursale != entreprise) doc.texte(QStringLiteral("Succursale: ") + succursale, {14, true, Qt::AlignHCenter});
    doc.texte(ecole ? QStringLiteral("Bordereau de Paiement") : QStringLiteral("Paiement Progressif"), {14, true, Qt::AlignHCenter});
    doc.separateur();
    doc.texte(info.isEmpty() ? QStringLiteral(" ") : info, normal);
    doc.texte(QStringLiteral("Adresse: ") + adresse, normal);
    doc.texte(QStringLiteral("Tél: ") + telephone, normal);
    doc.texte(QStringLiteral("Agent: ") + nom, normal);
    if (ecole) {
        doc.texte(Terms::etudiant() + QStringLiteral("(e): ") + client, normal);
        doc.texte(Terms::annee() + QStringLiteral(": ") + annee, normal);
    }
    doc.texte(QStringLiteral("Client(e): ") + client, {15});
    doc.texte(QStringLiteral("Date: ") + date, normal);
    doc.texte(QStringLiteral("Montant total: ") + montant(total, devise), normal);
    doc.texte(QStringLiteral("Total payé: ") + montant(paye, devise), normal);
    doc.texte(QStringLiteral("Total restant: ") + montant(reste, devise), {15});
    doc.espace(20);
    // Only the exact text oui prints the footer; an empty preference leaves it out.
    if (zolt == QLatin1String("oui")) {
        doc.separateur();
        doc.texte(QStringLiteral("Application: ZOLT"), {10, false, Qt::AlignHCenter});
        doc.texte(QStringLiteral("par Norvanta"), {10, false, Qt::AlignHCenter});
    }
    return doc.construire(QStringLiteral("Paiement"));
}

// The arguments are taken by value because the coroutine can outlive the call that starts it. The
// screen is held by a QPointer, which turns null if it is destroyed during the printing.
QCoro::Task<> _openPrintDialog1(QPointer<QWidget> ecran, QString client, double total, double paye, double reste)
{
    QString erreur;
    try {
        ConstructeurPdf constructeur = [client, total, paye, reste](FormatPdf format) -> QCoro::Task<QByteArray> {
            co_return construireBonPaiement(format, client, total, paye, reste);
        };
        const OptionsImpression options;
        co_await ImpressionRoutee::layoutPdf(constructeur, UsageImpression::document, options);
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    // An empty text counts as success. With the screen gone there is no parent to show the dialog
    // on, so the error is dropped.
    if (erreur.isEmpty() || !ecran) co_return;
    auto* d = new QDialog(ecran);
    d->setObjectName(QStringLiteral("erreurImpression"));
    d->setWindowTitle(QStringLiteral("Erreur"));
    // Nothing waits for this dialog: the coroutine ends right after open(), and closing the dialog
    // is what deletes it.
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Erreur"), d);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    l->addWidget(titre);
    auto* texte = new QLabel(erreur, d);
    texte->setObjectName(QStringLiteral("texteErreur"));
    texte->setWordWrap(true);
    l->addWidget(texte);
    auto* ok = new QPushButton(QStringLiteral("OK"), d);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setAccessibleName(QStringLiteral("OK"));
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::close);
    l->addWidget(ok, 0, Qt::AlignRight);
    d->open();
}
}
