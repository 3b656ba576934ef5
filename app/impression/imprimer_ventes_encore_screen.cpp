/*
 * Shows a past invoice again and reprints it as a receipt or an A4 page. The constructor builds
 * the widgets, then starts the load, which queries the local sales, stores the rows in _lignes and
 * has the table and total label redrawn from them. Both PDF builders read those same rows and the
 * same per-currency totals, so screen and paper agree. Loading and printing are coroutines whose
 * tasks nobody awaits, so each holds a QPointer to the screen and tests it before touching a
 * widget after a suspension.
 */
#include "impression/imprimer_ventes_encore_screen.h"
#include "impression/ticket_recu.h"
#include "impression/ui_impression.h"
#include "services/database_service.h"
#include "impression/impression_routee.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/preferences_service.h"
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMap>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zolt {
namespace {
// The French locale is fixed rather than taken from the system, so 12.5 gives "12,50" on any
// workstation.
QString montant(double v) { return QLocale(QLocale::French).toString(v, 'f', 2); }

// Totals per currency, in the order the currencies first appear.
QList<QPair<QString, double>> totaux(const QList<QVariantMap>& lignes)
{
    // A list searched linearly, not a map, because a map would sort the currencies and lose the
    // order of first appearance.
    QList<QPair<QString, double>> t;
    for (const auto& l : lignes) {
        // A line without a currency counts as CDF and merges with the lines that name it: 200 with
        // none, 5 USD and 300 CDF give CDF 500, then USD 5.
        const QString devise = l.value(QStringLiteral("devise")).toString().isEmpty() ? QStringLiteral("CDF")
                                                                                      : l.value(QStringLiteral("devise")).toString();
        const double v = l.value(QStringLiteral("tot_pv")).toDouble();
        auto it = std::find_if(t.begin(), t.end(), [&](const auto& p) { return p.first == devise; });
        if (it == t.end()) t.append({devise, v});
        else it->second += v;
    }
    return t;
}
}

// The three texts are kept as given; only the number takes part in the query, while date and
// client are just displayed and printed. An empty client leaves out its line here and in both
// PDFs.
ImprimerVentesEncoreScreen::ImprimerVentesEncoreScreen(QString numero, QString date, QString client, QWidget* parent)
    : QWidget(parent), _numero(std::move(numero)), _date(std::move(date)), _client(std::move(client))
{
    setObjectName(QStringLiteral("ImprimerVentesEncoreScreen"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    auto* barre = new BarreEcran(QStringLiteral("Duplicata facture n° ") + _numero, this);
    barre->ajouterRetour(this);
    l->addWidget(barre);
    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(16, 12, 16, 12);
    corps->addWidget(etiquette(QStringLiteral("Date : ") + _date, this, QStringLiteral("dateFacture")));
    if (!_client.isEmpty()) corps->addWidget(etiquette(QStringLiteral("Client : ") + _client, this, QStringLiteral("clientFacture")));
    _etat = etiquette(QStringLiteral("Chargement…"), this, QStringLiteral("etatDuplicata"), true);
    corps->addWidget(_etat);
    _table = new QTableWidget(0, 4, this);
    _table->setObjectName(QStringLiteral("lignesFacture"));
    _table->setAccessibleName(QStringLiteral("Lignes de la facture"));
    _table->setHorizontalHeaderLabels({QStringLiteral("Produit"), QStringLiteral("Qté"), QStringLiteral("Prix"), QStringLiteral("Total")});
    _table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    corps->addWidget(_table, 1);
    auto* boutons = new QHBoxLayout;
    auto* ticket = bouton(QStringLiteral("Réimprimer le ticket"), this, QStringLiteral("boutonReimprimerTicket"));
    auto* a4 = bouton(QStringLiteral("Réimprimer la facture A4"), this, QStringLiteral("boutonReimprimerA4"));
    boutons->addWidget(ticket);
    boutons->addWidget(a4);
    corps->addLayout(boutons);
    l->addLayout(corps, 1);
    connect(ticket, &QPushButton::clicked, this, [this] { imprimer(true); });
    connect(a4, &QPushButton::clicked, this, [this] { imprimer(false); });
    // Must stay last: a QCoro task starts running at once, inside this call, and ends up writing
    // to _etat and _table.
    charger();
}

QCoro::Task<> ImprimerVentesEncoreScreen::charger()
{
    // The window may be closed while the database opens, and the coroutine goes on without it. The
    // guard and the copied number live in the coroutine's own frame, so the query doesn't need the
    // screen.
    QPointer<ImprimerVentesEncoreScreen> moi = this;
    const QString numero = _numero;
    QList<QVariantMap> lignes;
    QString erreur;
    try {
        const QString idm = PreferencesService::instance().init().texte(QStringLiteral("idm"));
        co_await bdd().init();
        // The invoice number is matched together with the merchant's idm, so another merchant's
        // invoice with the same number stays out. Lines whose delete_user is not 'no' are skipped,
        // and rowid gives each duplicate the same line order.
        lignes = bdd().rawQuery(QStringLiteral("SELECT produit, qte, pv, tot_pv, devise FROM ventes WHERE facture = ? AND idm = ? "
                                               "AND delete_user = 'no' ORDER BY rowid"),
                                {numero, idm});
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    // No member may be used before this test, which is why the results were gathered in locals.
    if (!moi) co_return;
    _lignes = lignes;
    afficher();
    // Comes after afficher(), which sees no rows on a failure and writes that none were found; the
    // error text has to replace that message.
    if (!erreur.isEmpty()) _etat->setText(QStringLiteral("Lignes de la facture indisponibles : ") + erreur);
}

void ImprimerVentesEncoreScreen::afficher()
{
    // Resizing first makes the cells exist for setItem and drops surplus rows. The table owns the
    // items it is given.
    _table->setRowCount(int(_lignes.size()));
    for (int i = 0; i < _lignes.size(); ++i) {
        const auto& l = _lignes[i];
        _table->setItem(i, 0, new QTableWidgetItem(l.value(QStringLiteral("produit")).toString()));
        _table->setItem(i, 1, new QTableWidgetItem(QLocale(QLocale::French).toString(l.value(QStringLiteral("qte")).toDouble())));
        _table->setItem(i, 2, new QTableWidgetItem(montant(l.value(QStringLiteral("pv")).toDouble())));
        _table->setItem(i, 3, new QTableWidgetItem(montant(l.value(QStringLiteral("tot_pv")).toDouble())));
    }
    QStringList t;
    // Amounts in different currencies are never added together; the label reads, for example,
    // "Total : 500,00 CDF + 5,00 USD".
    for (const auto& [devise, v] : totaux(_lignes)) t << montant(v) + QLatin1Char(' ') + devise;
    _etat->setText(_lignes.isEmpty() ? QStringLiteral("Aucune ligne trouvée pour cette facture sur cet appareil.")
                                     : QStringLiteral("Total : ") + t.join(QStringLiteral(" + ")));
}

// Builds the receipt from the members alone, without querying the sales again.
QByteArray ImprimerVentesEncoreScreen::ticketPdf() const
{
    // The duplicate receipt's own default width is 80 mm.
    TicketPdf t = ticketRecu(80 * FormatPdf::ptParMm);
    StyleTexte titre{14, true, Qt::AlignHCenter};
    StyleTexte corps{9};
    StyleTexte centre{9, false, Qt::AlignHCenter};
    QString entreprise;
    try {
        // The company name is optional: if the preferences cannot be read, the receipt is still
        // produced, without that heading.
        entreprise = PreferencesService::instance().init().texte(QStringLiteral("entreprise"));
    } catch (...) {
    }
    if (!entreprise.isEmpty()) t.texte(entreprise, titre);
    t.texte(QStringLiteral("DUPLICATA"), {11, true, Qt::AlignHCenter});
    t.texte(QStringLiteral("Facture n° ") + _numero, centre);
    t.texte(_date, centre);
    if (!_client.isEmpty()) t.texte(QStringLiteral("Client : ") + _client, centre);
    t.separateur(0.5, 3, true);
    for (const auto& l : _lignes) {
        t.texte(l.value(QStringLiteral("produit")).toString(), corps);
        // Quantity and unit price form the left text and the stored line total the right one, as
        // in "2 x 12,50" and "25,00". The total is read from tot_pv, not recomputed.
        t.ligne(QLocale(QLocale::French).toString(l.value(QStringLiteral("qte")).toDouble()) + QStringLiteral(" x ") +
                    montant(l.value(QStringLiteral("pv")).toDouble()),
                montant(l.value(QStringLiteral("tot_pv")).toDouble()), corps);
    }
    t.separateur(0.5, 3, true);
    for (const auto& [devise, v] : totaux(_lignes)) t.ligne(QStringLiteral("TOTAL ") + devise, montant(v), {10, true});
    // The code holds the invoice number alone, without date or amounts.
    t.espace(4).code(TypeCode::Qr, _numero, 70, 70);
    return t.construire(QStringLiteral("Duplicata ") + _numero);
}

// Same rows and totals as the receipt, but each product shares one line with its quantity and
// price instead of taking two.
QByteArray ImprimerVentesEncoreScreen::facturePdf() const
{
    DocumentPdf d;
    d.texte(QStringLiteral("Facture n° ") + _numero + QStringLiteral(" (duplicata)"), {16, true});
    d.texte(QStringLiteral("Date : ") + _date, {10});
    if (!_client.isEmpty()) d.texte(QStringLiteral("Client : ") + _client, {10});
    d.separateur(0.8, 6);
    for (const auto& l : _lignes)
        d.ligne(l.value(QStringLiteral("produit")).toString() + QStringLiteral(" — ") +
                    QLocale(QLocale::French).toString(l.value(QStringLiteral("qte")).toDouble()) + QStringLiteral(" x ") +
                    montant(l.value(QStringLiteral("pv")).toDouble()),
                montant(l.value(QStringLiteral("tot_pv")).toDouble()), {10});
    d.separateur(0.8, 6);
    for (const auto& [devise, v] : totaux(_lignes)) d.ligne(QStringLiteral("TOTAL ") + devise, montant(v), {11, true});
    d.setPiedDePage(QStringLiteral("Page {page} / {pages}"));
    return d.construire(QStringLiteral("Facture ") + _numero);
}

QCoro::Task<> ImprimerVentesEncoreScreen::imprimer(bool ticket)
{
    QPointer<ImprimerVentesEncoreScreen> moi = this;
    // The PDF is finished before the first suspension, so closing the screen during printing
    // cannot affect its content.
    const QByteArray pdf = ticket ? ticketPdf() : facturePdf();
    // Arguments built beforehand: g++ 12 destroys a braced temporary inside a co_await twice.
    OptionsImpression options;
    options.name = QStringLiteral("Facture ") + _numero;
    const ConstructeurPdf constructeur = constructeurFixe(pdf);
    const UsageImpression usage = ticket ? UsageImpression::recu : UsageImpression::document;
    try {
        co_await ImpressionRoutee::layoutPdf(constructeur, usage, options);
    } catch (const std::exception& e) {
        // The banner needs the screen as its parent, so a failure that arrives after it closed is
        // dropped silently.
        if (moi) BandeauMessage::afficher(this, QStringLiteral("Erreur impression : ") + QString::fromUtf8(e.what()), couleurs::rouge700);
    }
}
}
