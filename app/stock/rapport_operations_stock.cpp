// The report, the period upload and the help sheet of the stock screen.
#include "components/icone.h"
#include "services/envoi_par_lots.h"
#include "services/echec_base.h"
#include "stock/rapport_operations_stock.h"
#include "components/barre_message.h"
#include "components/feuille_bas.h"
#include "impression/lire_pdf.h"
#include "impression/ui_impression.h"
#include "components/navigateur.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/preferences_service.h"
#include "services/stock_service.h"
#include "services/storage_permission.h"
#include "services/texte_valeur.h"
#include "stock/entree_stock.h"
#include "stock/outils_stock.h"
#include "utilisateurs/succursale_picker.h"
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace zolt {

namespace {
// Each label shown to the user is paired with the operation code stored in the movements. The
// order matters, because the operation chooser pairs its icons with these entries by position. The
// labels matter too: colonneMotif compares them literally. The empty code of "Toutes" means no
// filter on the kind, and it is also what makes totaux apply signs.
const QList<QPair<QString, QString>> operationsRapport = {{"Entrées Stock", "Entree"},   {"Sorties Stock", "Sortie"},
                                                          {"Transferts Stock", "Transfert"}, {"Stock Perdu", "Perdu"},
                                                          {"Stock Avarie", "Avarie"},       {"Toutes", ""}};

// Two decimals in the French style, with a decimal comma and grouped thousands: 1234.5 prints as 1
// 234,50.
QString montant(double x) { return QLocale(QLocale::French).toString(x, 'f', 2); }

// One row of a bordered table: cells of relative widths, text wrapped inside each cell.
class LigneTableau : public BlocPdf {
public:
    // The row needs at least as many weights as cells, since the widths are indexed by cell
    // number, and the weights must not add up to zero. Weights without a matching cell would leave
    // an empty space at the right.
    LigneTableau(QStringList cellules, QList<double> poids, double taille, bool entete)
        : _cellules(std::move(cellules)), _poids(std::move(poids)), _taille(taille), _entete(entete) {}
    // The tallest wrapped cell sets the height of the whole row, with one line of text as the
    // minimum. Measuring uses the same font, widths and margin as dessiner; if one of them changed
    // in only one place, text would be cut off or spill over its border.
    double hauteur(const EcriturePdf& e, double largeur) const override
    {
        const QFontMetricsF m = e.mesures(e.police(_taille, _entete));
        double h = m.height();
        const auto l = largeurs(largeur);
        for (int i = 0; i < _cellules.size(); ++i) {
            // The very tall rectangle lets the wrapped text grow downwards freely, so the returned
            // height is what the text really takes. The floor of 1.0 keeps the width positive when
            // a narrow column is smaller than its two margins.
            const QRectF r = m.boundingRect(QRectF(0, 0, std::max(1.0, l[i] - 2 * marge), 1e7), Qt::TextWordWrap, _cellules[i]);
            h = std::max(h, r.height());
        }
        return h + 2 * marge;
    }
    void dessiner(EcriturePdf& e, QPainter& p, const QRectF& z) const override
    {
        // The painter is shared with the other blocks of the page, so the pen and font set here
        // are put back at the end.
        p.save();
        const auto l = largeurs(z.width());
        if (_entete) p.fillRect(z, QColor(0xd6, 0xe4, 0xf0));
        p.setPen(QPen(Qt::black, 0.5));
        p.setFont(e.police(_taille, _entete));
        double x = z.x();
        for (int i = 0; i < _cellules.size(); ++i) {
            // Cells are laid edge to edge, each starting where the last one ended. The border is
            // drawn on the full cell and the text inside it, reduced by the margin that hauteur
            // allowed for.
            const QRectF cellule(x, z.y(), l[i], z.height());
            p.drawRect(cellule);
            p.drawText(cellule.adjusted(marge, marge, -marge, -marge), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, _cellules[i]);
            x += l[i];
        }
        p.restore();
    }

private:
    static constexpr double marge = 2.5;
    // Shares the width in proportion to the weights, so adding a column narrows the others and the
    // table still fills the line. With the seven common columns of the report the weights add up
    // to 10.6: over a width of 530, weight 0.5 gets 25 and weight 2.2 gets 110.
    QList<double> largeurs(double total) const
    {
        double somme = 0;
        for (double x : _poids) somme += x;
        QList<double> r;
        for (double x : _poids) r << total * x / somme;
        return r;
    }
    QStringList _cellules;
    QList<double> _poids;
    double _taille;
    bool _entete;
};

// Two blocks of lines side by side: the company at the left, the report at the right.
class BandeauEnTete : public BlocPdf {
public:
    // One line of the banner with its own style, so the company name can be large and bold above
    // smaller details.
    struct Ligne {
        QString texte;
        StyleTexte style;
    };
    BandeauEnTete(QList<Ligne> gauche, QList<Ligne> droite) : _g(std::move(gauche)), _d(std::move(droite)) {}
    double hauteur(const EcriturePdf& e, double largeur) const override
    {
        // The block is as tall as its longer side. Both sides are measured at half the width, the
        // same half that dessiner gives them, so lines wrap in the same places in both steps.
        return std::max(colonne(_g).hauteur(e, largeur / 2), colonne(_d).hauteur(e, largeur / 2));
    }
    void dessiner(EcriturePdf& e, QPainter& p, const QRectF& z) const override
    {
        colonne(_g).dessiner(e, p, QRectF(z.x(), z.y(), z.width() / 2, z.height()));
        colonne(_d).dessiner(e, p, QRectF(z.x() + z.width() / 2, z.y(), z.width() / 2, z.height()));
    }

private:
    // The column is rebuilt from its lines for each measure and each drawing. The block itself
    // holds nothing but texts and styles, which lets both methods stay const.
    static ColonnePdf colonne(const QList<Ligne>& l)
    {
        ColonnePdf c;
        for (const auto& x : l) c.texte(x.texte, x.style);
        return c;
    }
    QList<Ligne> _g, _d;
};

StyleTexte style(double taille, bool gras = false, Qt::Alignment a = Qt::AlignLeft, QColor c = Qt::black)
{
    StyleTexte s;
    s.taille = taille;
    s.gras = gras;
    s.alignement = a;
    s.couleur = c;
    return s;
}

// The two keys are a contract with envoiVentesPeriode, which reads the days back by these names.
QVariantMap periode(const QDate& debut, const QDate& fin)
{
    return QVariantMap{{QStringLiteral("startDate"), debut}, {QStringLiteral("endDate"), fin}};
}

// The sign a movement carries in a mixed total. An operation found in neither list of the stock
// service gives 0 and so adds nothing to the quantity or the amount.
double signe(const QString& operation)
{
    if (StockService::operationsEntree().contains(operation)) return 1;
    if (StockService::operationsSortie().contains(operation)) return -1;
    return 0;
}
}

// The report's rows on this device: at most one more than the report lays out, newest first.
QList<QVariantMap> RapportOperationsStock::lignesLocales(const QString& idm, const QString& idSuc, const QString& debut,
                                                         const QString& fin, const QString& libelle)
{
    // The outer joins keep a movement whose product or branch is unknown here; its currency or
    // branch name then comes back null and the report falls back on other values. Products are
    // grouped by barcode first, so a barcode held by several product rows does not repeat the
    // movement. The branch table is joined twice, once for the branch of the movement and once for
    // its destination.
    QString sql = QStringLiteral(
        "SELECT e.produit, e.qte, e.pa, (e.qte * e.pa) AS tot_pa, e.operation, e.qte_gros, e.motif, e.user, "
        "e.date_operation, p.devise, e.id_suc, s.nom_succursal AS succursale, d.nom_succursal AS destination_nom "
        "FROM entre_sorties e LEFT JOIN (SELECT barcode, devise FROM produits GROUP BY barcode) p ON p.barcode = e.barcode "
        "LEFT JOIN succursal s ON s.id_suc = e.id_suc AND s.idm = e.idm "
        "LEFT JOIN succursal d ON d.id_suc = e.destination AND d.idm = e.idm "
        "WHERE e.status = 0 AND e.idm = ?");
    // Each argument is added next to the text holding its placeholder. The two must keep the same
    // order, because the placeholders are filled by position.
    QVariantList args = {idm};
    // An empty branch id means every branch of this idm, so no condition is added for it.
    if (!idSuc.isEmpty()) {
        sql += QStringLiteral(" AND e.id_suc = ?");
        args << idSuc;
    }
    // Both sides are cut down to the day, and both ends are included: a movement made at 18:00 on
    // the last day of the period is still in the report.
    sql += QStringLiteral(" AND date(e.date_operation) BETWEEN date(?) AND date(?)");
    args << debut << fin;
    const QString kind = operationDuLibelle(libelle);
    if (!kind.isEmpty()) {
        sql += QStringLiteral(" AND e.operation = ?");
        args << kind;
    }
    // One row more than the 5000 the report's notice speaks of. That extra row is how prendre can
    // tell a list that was cut from one that just fits. The descending order means the rows left
    // out are the oldest.
    sql += QStringLiteral(" ORDER BY e.date_operation DESC LIMIT 5001");
    QList<QVariantMap> r;
    for (const auto& l : bdd().rawQuery(sql, args)) r << l;
    return r;
}

const QStringList& libellesRapport()
{
    // Built once on first use and kept for the life of the program, so the returned reference
    // stays valid. The order is that of the table, which callers rely on when they use an index.
    static const QStringList l = [] {
        QStringList r;
        for (const auto& o : operationsRapport) r << o.first;
        return r;
    }();
    return l;
}

QString operationDuLibelle(const QString& libelle)
{
    for (const auto& o : operationsRapport)
        if (o.first == libelle) return o.second;
    // A label not in the table gives the same empty code as "Toutes". In lignesLocales it
    // therefore widens the search to all kinds instead of finding nothing.
    return {};
}

// Decides whether the table has a reason column. construire asks it for the headings and again for
// each row, so both always agree on the number of cells.
bool RapportOperationsStock::colonneMotif() const
{
    return operation == QLatin1String("Sorties Stock") || operation == QLatin1String("Stock Perdu")
        || operation == QLatin1String("Stock Avarie") || operation == QLatin1String("Toutes");
}

void RapportOperationsStock::prendre(const QList<QVariantMap>& trouvees)
{
    // The flag is taken from the full list before it is cut. The rows kept are the first ones,
    // which for lignesLocales are the newest. Call this before construire, which reads both
    // members.
    tronque = trouvees.size() > limite;
    lignes = tronque ? trouvees.mid(0, limite) : trouvees;
}

// Adds up the quantity and the purchase amount for each currency, listed in the order the
// currencies first appear. Only the rows kept by prendre are counted, so a shortened report has
// totals for the lines it shows and not for the whole period.
QList<QPair<QString, QPair<double, double>>> RapportOperationsStock::totaux() const
{
    QList<QPair<QString, QPair<double, double>>> t;
    // Signs are applied only when all kinds are mixed: an entry of 10 and an exit of 4 then give
    // 6. A report on one kind uses a factor of 1, so 4 units that went out are shown as 4 and not
    // as -4.
    const bool signer = operationDuLibelle(operation).isEmpty();
    for (const auto& l : lignes) {
        QString devise = texteOuVide(l.value(QStringLiteral("devise")));
        // Movements without a known currency join the default one, so they fall in the same total
        // as rows that name it.
        if (devise.isEmpty()) devise = deviseParDefaut;
        const double s = signer ? signe(texteOuVide(l.value(QStringLiteral("operation")))) : 1;
        const double q = s * StockService::_toDouble(l.value(QStringLiteral("qte")));
        const double m = s * StockService::_toDouble(l.value(QStringLiteral("tot_pa")));
        // A list searched from the start keeps the order of first appearance, which a sorted or
        // hashed map would lose.
        auto it = std::find_if(t.begin(), t.end(), [&](const auto& x) { return x.first == devise; });
        if (it == t.end())
            t.append({devise, {q, m}});
        else {
            it->second.first += q;
            it->second.second += m;
        }
    }
    return t;
}

// Lays out the whole report from the fields the caller has filled and returns the PDF as bytes,
// without writing a file. The order of the calls on the document is the order on paper: banner,
// movement table, totals, then the signature.
QByteArray RapportOperationsStock::construire() const
{
    // A4 in points, upright.
    DocumentPdf doc(FormatPdf::points(595.28, 841.89, 20));
    // The period arrives as year-month-day, the form the query needs, and is turned round for the
    // reader. A text in another form would print as an empty date.
    const QString periode = QDate::fromString(debut, QStringLiteral("yyyy-MM-dd")).toString(QStringLiteral("dd/MM/yyyy"))
        + QStringLiteral(" - ") + QDate::fromString(fin, QStringLiteral("yyyy-MM-dd")).toString(QStringLiteral("dd/MM/yyyy"));
    QList<BandeauEnTete::Ligne> gauche = {{entreprise, style(16, true)},
                                          {QStringLiteral("Succursale: ") + succursale, style(12)},
                                          {QStringLiteral("Adresse: ") + adresse, style(10)},
                                          {QStringLiteral("Téléphone: ") + telephone, style(10)}};
    QList<BandeauEnTete::Ligne> droite = {{QStringLiteral("Rapport des Opérations Stock"), style(14, true, Qt::AlignRight)},
                                          {QStringLiteral("Type: ") + operation, style(12, false, Qt::AlignRight)},
                                          {QStringLiteral("Agent: ") + agent, style(10, false, Qt::AlignRight)},
                                          {QStringLiteral("Date: ") + genereLe, style(10, false, Qt::AlignRight)},
                                          {QStringLiteral("Période: ") + periode, style(10, false, Qt::AlignRight)}};
    // Printed in red in the banner so a reader does not take the lines and totals below for the
    // complete period.
    if (tronque) droite.append({QStringLiteral("Rapport limité aux 5000 premières lignes"), style(9, false, Qt::AlignRight, Qt::red)});
    doc.bloc(std::make_shared<BandeauEnTete>(gauche, droite));
    doc.separateur(1.5, 6);

    // Headings, weights and the cells of each row are built by three pieces of code that test the
    // same conditions in the same order. A column added or moved in one must be added or moved in
    // the others, or values end up under the wrong heading.
    QStringList entetes = {QStringLiteral("#"), QStringLiteral("Produit"), QStringLiteral("Qté")};
    QList<double> poids = {0.5, 2.2, 1.3};
    // Purchase prices are shown to administrators only; for anyone else both columns are absent
    // and the others take up their width.
    if (admin) {
        entetes << QStringLiteral("PA") << QStringLiteral("Total PA");
        poids << 1.3 << 1.5;
    }
    entetes << QStringLiteral("Opération") << QStringLiteral("en gros") << QStringLiteral("Utilisateur")
            << QStringLiteral("Date/Heure");
    poids << 1.7 << 0.8 << 1.3 << 2.8;
    // The transfer columns win over the branch column: "Provenance" already names the branch of
    // the movement, so a separate "Succursale" would repeat it.
    if (colonnesTransfert()) {
        entetes << QStringLiteral("Provenance") << QStringLiteral("Destination");
        poids << 1.4 << 1.4;
    } else if (toutesSuccursales) {
        entetes << QStringLiteral("Succursale");
        poids << 1.4;
    }
    if (colonneMotif()) {
        entetes << QStringLiteral("Motif");
        poids << 1.8;
    }
    doc.bloc(std::make_shared<LigneTableau>(entetes, poids, 10, true));
    // Read back with the same pattern genererRapport writes, where hours, minutes and seconds have
    // no leading zero. It serves as the last resort for rows whose own date cannot be read.
    const QDateTime genere = QDateTime::fromString(genereLe, QStringLiteral("yyyy-MM-dd H:m:s"));
    int n = 0;
    for (const auto& l : lignes) {
        const QString dateTexte = texteOuVide(l.value(QStringLiteral("date_operation")));
        // The date may come from the local table or from the server, so several forms are tried:
        // ISO, then date and time separated by a space, then the day alone, which is taken as
        // midnight. A row that fits none of them is shown with the time the report was generated.
        QDateTime quand = QDateTime::fromString(dateTexte, Qt::ISODate);
        if (!quand.isValid()) quand = QDateTime::fromString(dateTexte, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!quand.isValid()) {
            const QDate d = QDate::fromString(dateTexte, QStringLiteral("yyyy-MM-dd"));
            if (d.isValid()) quand = QDateTime(d, QTime(0, 0));
        }
        if (!quand.isValid()) quand = genere;
        QStringList c = {QString::number(++n), texteOuVide(l.value(QStringLiteral("produit"))),
                         montant(StockService::_toDouble(l.value(QStringLiteral("qte"))))};
        if (admin)
            c << montant(StockService::_toDouble(l.value(QStringLiteral("pa"))))
              << montant(StockService::_toDouble(l.value(QStringLiteral("tot_pa"))));
        // A null wholesale quantity leaves the cell empty, which keeps it distinct from a recorded
        // zero.
        const QVariant gros = l.value(QStringLiteral("qte_gros"));
        c << texteOuVide(l.value(QStringLiteral("operation"))) << (gros.isNull() ? QString() : texteValeur(gros))
          << texteOuVide(l.value(QStringLiteral("user"))) << quand.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
        QString suc = texteOuVide(l.value(QStringLiteral("succursale")));
        // When the join or the server found no name for the branch, its id is shown so that the
        // line can still be traced.
        if (suc.isEmpty()) suc = texteOuVide(l.value(QStringLiteral("id_suc")));
        if (colonnesTransfert())
            c << suc << texteOuVide(l.value(QStringLiteral("destination_nom")));
        else if (toutesSuccursales)
            c << suc;
        if (colonneMotif()) c << texteOuVide(l.value(QStringLiteral("motif")));
        doc.bloc(std::make_shared<LigneTableau>(c, poids, 9, false));
    }
    doc.espace(12);
    const QList<double> poidsTotaux = {1, 1, 1};
    doc.bloc(std::make_shared<LigneTableau>(QStringList{QStringLiteral("Devise"), QStringLiteral("Quantité"), QStringLiteral("Montant Total")},
                                            poidsTotaux, 10, true));
    // One line for each currency: amounts in different currencies are never added together.
    for (const auto& [devise, t] : totaux())
        doc.bloc(std::make_shared<LigneTableau>(QStringList{devise, montant(t.first), montant(t.second)}, poidsTotaux, 9, false));
    doc.espace(16);
    doc.texte(QStringLiteral("Signature"), style(10, true, Qt::AlignRight));
    doc.espace(30);
    doc.texte(agent, style(10, false, Qt::AlignRight));
    return doc.construire(QStringLiteral("Rapport des Opérations Stock"));
}

// ---- The stock screen's report dialog ------------------------------------------------------------

QCoro::Task<> EntreesScreen::_selectDateRange()
{
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("dialogueRapport"));
    d->setWindowTitle(QStringLiteral("Rapport des Entrées - Sorties Stock"));
    auto* l = new QVBoxLayout(d);
    l->addWidget(new QLabel(QStringLiteral("<b>Rapport des Entrées - Sorties Stock</b>"), d));
    // Makes a field that cannot be typed in and returns it with the action at its end, which opens
    // the right chooser. The text can then only be one a chooser wrote, so later steps need no
    // check of its format. The symbol matters only when it is the down arrow; otherwise the
    // calendar icon is used.
    auto champLecture = [d, l](const QString& nom, const QString& libelle, const QString& symbole) {
        auto* e = new QLineEdit(d);
        e->setObjectName(nom);
        e->setAccessibleName(libelle);
        e->setPlaceholderText(libelle);
        e->setReadOnly(true);
        QAction* a = actionChamp(e, symbole == QStringLiteral("▾") ? iconeTexte(symbole) : iconeCalendrier(), BordChamp::Fin, libelle);
        a->setObjectName(nom + QStringLiteral("_ouvrir"));
        l->addWidget(e);
        return std::make_pair(e, a);
    };
    auto [debut, ouvrirDebut] = champLecture(QStringLiteral("dateDebut"), QStringLiteral("Date de début"), QStringLiteral("📅"));
    auto [fin, ouvrirFin] = champLecture(QStringLiteral("dateFin"), QStringLiteral("Date de fin"), QStringLiteral("📅"));
    auto [operation, ouvrirOperation] =
        champLecture(QStringLiteral("operationRapport"), QStringLiteral("La liste pour quelle opération?"), QStringLiteral("▾"));
    auto choisirJour = [d](QLineEdit* champ) -> QCoro::Task<> {
        // The date dialog may stay open for a long time, and the field can disappear with its own
        // dialog meanwhile; it is checked again before the text is written.
        QPointer<QLineEdit> garde(champ);
        // An empty field opens the calendar on today. A filled one opens on the day it holds, so a
        // small correction does not start over.
        const QDate initial = champ->text().isEmpty() ? Horloge::maintenant().date()
                                                      : QDate::fromString(champ->text(), QStringLiteral("yyyy-MM-dd"));
        const auto j = co_await choisirDate(d, initial, QDate(2020, 1, 1), QDate(3100, 1, 1));
        if (garde && j) garde->setText(j->toString(QStringLiteral("yyyy-MM-dd")));
    };
    // The field names come from a structured binding, so each handler takes its own copy of the
    // pointer under a new name.
    QObject::connect(ouvrirDebut, &QAction::triggered, d, [choisirJour, e = debut] { choisirJour(e); });
    QObject::connect(ouvrirFin, &QAction::triggered, d, [choisirJour, e = fin] { choisirJour(e); });
    QObject::connect(ouvrirOperation, &QAction::triggered, d, [d, e = operation] {
        auto* feuille = new FeuilleBas(d, 0.6, QStringLiteral("choixOperation"));
        auto* lf = new QVBoxLayout(feuille->panneau());
        lf->addWidget(new QLabel(QStringLiteral("<b>Choisir opération</b>"), feuille->panneau()));
        // Paired by position with libellesRapport, six for six. A new kind of operation needs its
        // icon at the same place here, or the index runs past the end.
        const QStringList icones = {"+", "−", "⇄", "?", "!", "≡"};
        for (int i = 0; i < libellesRapport().size(); ++i) {
            const QString libelle = libellesRapport()[i];
            auto* b = bouton(libelle, feuille->panneau(), QStringLiteral("operation_") + QString::number(i));
            b->setIcon(iconeTexte(icones[i]));
            b->setAccessibleName(libelle);
            QObject::connect(b, &QPushButton::clicked, feuille, [feuille, e, libelle] {
                e->setText(libelle);
                feuille->fermer();
            });
            lf->addWidget(b);
        }
        lf->addStretch();
        feuille->ouvrir();
    });
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    auto* annuler = bouton(QStringLiteral("Annuler"), d, QStringLiteral("annuler"));
    auto* generer = bouton(QStringLiteral("Générer"), d, QStringLiteral("generer"));
    boutons->addWidget(annuler);
    boutons->addWidget(generer);
    l->addLayout(boutons);
    QObject::connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(generer, &QPushButton::clicked, this, [this, d, debut = debut, fin = fin, operation = operation] {
        // With a field missing, the message appears over the dialog, which stays open with what
        // was already chosen.
        if (debut->text().isEmpty() || fin->text().isEmpty() || operation->text().isEmpty()) {
            BarreMessage::afficher(d, QStringLiteral("Veuillez remplir tous les champs!"));
            return;
        }
        // The returned task is dropped on purpose of no wait: a QCoro task starts at once and
        // carries on by itself, while the dialog stays open beneath it as the parent of what
        // follows.
        _openEntreesReport(d, debut->text(), fin->text(), operation->text());
    });
    // Waits until the dialog ends. The report is started from the button and not from the dialog's
    // result, so several reports can be made before it is closed.
    co_await executerPuisDetruire(d);
}

QCoro::Task<> EntreesScreen::_openEntreesReport(QWidget* dialogue, QString debut, QString fin, QString operation)
{
    // The plain pointer is put under guard before the first wait, since the user can close the
    // dialog while the report is being prepared.
    co_await genererRapport(QPointer<QWidget>(dialogue), debut, fin, operation);
}

// Chooses the branch, gathers the rows from the server or the local database, writes the PDF to a
// temporary file and offers what to do with it. Each wait can outlast the screen or the dialog, so
// both are held by guarded pointers and tested again afterwards.
QCoro::Task<> EntreesScreen::genererRapport(QPointer<QWidget> dialogue, QString debut, QString fin, QString operation)
{
    QPointer<EntreesScreen> self(this);
    auto& p = PreferencesService::instance().init();
    // An administrator picks the branch, and leaving the picker without a choice ends everything
    // quietly. Any other role is held to its own branch.
    if (_role == QLatin1String("Admin")) {
        const auto choix = co_await showSuccursalePicker(dialogue ? dialogue.data() : this, bdd(), _idm, enLigne());
        if (!self || !choix) co_return;
        _rapportIdSuc = choix->id;
        _rapportNom = choix->nom;
    } else {
        _rapportIdSuc = _idSuc;
    }
    if (!dialogue) co_return;

    auto* progres = new QDialog(dialogue);
    progres->setObjectName(QStringLiteral("progresRapport"));
    progres->setModal(true);
    auto* lp = new QVBoxLayout(progres);
    lp->addWidget(new QLabel(QStringLiteral("Génération du rapport ") + operation + QStringLiteral("..."), progres));
    progres->open();
    // The progress dialog is a child of the report dialog and goes away with it, so closing it
    // later goes through a guard. Every way out that leaves the screen in place calls
    // fermerProgres first.
    QPointer<QDialog> gardeProgres(progres);
    auto fermerProgres = [&] {
        if (gardeProgres) gardeProgres->deleteLater();
    };

    RapportOperationsStock r;
    r.operation = operation;
    r.agent = p.texte(QStringLiteral("nom"));
    r.entreprise = p.texte(QStringLiteral("entreprise"));
    r.adresse = p.texte(QStringLiteral("adresse"));
    r.telephone = p.texte(QStringLiteral("telephone"));
    // An empty id from the picker stands for all branches. It changes the banner text, adds the
    // branch column and, in lignesLocales, lifts the branch condition.
    r.toutesSuccursales = _rapportIdSuc.isEmpty();
    r.succursale = r.toutesSuccursales ? QStringLiteral("Toutes les succursales")
                                       : (!_rapportNom.isEmpty() ? _rapportNom : p.texte(QStringLiteral("nomsuccursale")));
    // construire reads this text back with the same pattern; changing one without the other would
    // lose the fallback date of its rows.
    r.genereLe = Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd H:m:s"));
    r.debut = debut;
    r.fin = fin;
    r.deviseParDefaut = p.getString(QStringLiteral("devise")).value_or(QStringLiteral("FC"));
    r.admin = _role == QLatin1String("Admin");

    QList<QVariantMap> trouvees;
    // Declared outside the try block because the action buttons further down still need the path.
    QString chemin;
    try {
        // Online, the rows come from the server and the label is sent as it is; offline,
        // lignesLocales turns that label into the stored code. Both lists go through the same
        // layout, so the server's rows must use the same column names as the local query.
        if (enLigne()) {
            const auto rep = co_await _apiCall(QStringLiteral("rapport_operations"),
                                               champs("idm", _idm, "id_suc", _rapportIdSuc, "start_date", debut, "end_date", fin,
                                                      "type", operation));
            // The progress dialog needs no closing here: it hangs below the report dialog, which
            // is itself a child of the screen that has just gone.
            if (!self) co_return;
            if (!rep) {
                fermerProgres();
                afficherResultat(dialogue, QStringLiteral("Erreur"),
                                 QStringLiteral("Impossible de générer le rapport : pas de réponse du serveur."));
                co_return;
            }
            // An answer without a list is an error answer and its message is shown. A missing
            // "data" key ends here too, while an empty list passes and is reported further down as
            // no data.
            if (rep->value(QStringLiteral("data")).typeId() != QMetaType::QVariantList) {
                fermerProgres();
                const QString m = rep->value(QStringLiteral("message")).toString();
                afficherResultat(dialogue, QStringLiteral("Erreur"), m.isEmpty() ? QStringLiteral("Erreur inconnue du serveur.") : m);
                co_return;
            }
            for (const auto& v : rep->value(QStringLiteral("data")).toList()) trouvees << v.toMap();
        } else {
            trouvees = RapportOperationsStock::lignesLocales(_idm, _rapportIdSuc, debut, fin, operation);
        }
        if (trouvees.isEmpty()) {
            fermerProgres();
            afficherResultat(dialogue, QStringLiteral("Aucune donnée"),
                             QStringLiteral("Aucune opération trouvée pour ce critère sur la période sélectionnée."));
            co_return;
        }
        // The rows are taken before the layout, which depends on both the shortened list and its
        // flag.
        r.prendre(trouvees);
        const QByteArray pdf = r.construire();
        // The milliseconds in the name keep one report from overwriting another that may still be
        // open or being shared.
        chemin = Dossiers::temporaire() + QStringLiteral("/rapport_Operations_stock_") + QString::number(Horloge::msDepuisEpoque())
            + QStringLiteral(".pdf");
        QFile f(chemin);
        // A write shorter than the document counts as a failure too, so a cut-off PDF is not
        // offered to the user. The exception is caught below, with the other failures.
        if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size()) throw std::runtime_error("Écriture du rapport impossible");
        f.close();
    } catch (const SqliteErreur& e) {
        // A database failure is put into words by messageEchecBase. Other exceptions go to the
        // journal and are shown with their own text.
        fermerProgres();
        if (dialogue) afficherResultat(dialogue, QStringLiteral("Erreur"), messageEchecBase(e, QStringLiteral("Le rapport des opérations de stock n'a pas pu être établi.")));
        co_return;
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Rapport des opérations stock : ") + QString::fromUtf8(e.what()));
        fermerProgres();
        if (dialogue) afficherResultat(dialogue, QStringLiteral("Erreur"), QString::fromUtf8(e.what()));
        co_return;
    }
    fermerProgres();
    // With the dialog closed during the work, nothing is offered: the actions need it as their
    // parent.
    if (!dialogue || !self) co_return;

    auto* choix = new QDialog(dialogue);
    choix->setObjectName(QStringLiteral("rapportGenere"));
    choix->setWindowTitle(QStringLiteral("Rapport généré"));
    // Nobody waits for this dialog, so it deletes itself when it closes, unlike those passed to
    // executerPuisDetruire.
    choix->setAttribute(Qt::WA_DeleteOnClose);
    auto* lc = new QVBoxLayout(choix);
    lc->addWidget(new QLabel(QStringLiteral("<b>Rapport généré</b>"), choix));
    lc->addWidget(new QLabel(QStringLiteral("Choisissez une action pour ce fichier"), choix));
    auto* lb = new QHBoxLayout;
    auto* partager = bouton(QStringLiteral("Partager"), choix, QStringLiteral("partager"));
    auto* afficher = bouton(QStringLiteral("Afficher"), choix, QStringLiteral("afficher"));
    auto* sauvegarder = bouton(QStringLiteral("Sauvegarder"), choix, QStringLiteral("sauvegarder"));
    lb->addWidget(partager);
    lb->addWidget(afficher);
    lb->addWidget(sauvegarder);
    lc->addLayout(lb);
    QObject::connect(partager, &QPushButton::clicked, this, [choix, chemin, operation] {
        // The chooser closes first and deletes itself; from here on only the values copied into
        // the handler are used.
        choix->accept();
        // The function returns a reason only when sharing failed. That goes to the journal,
        // without a message on screen.
        if (const auto e = partagerFichier(chemin, QStringLiteral("Rapport des opérations stock - ") + operation))
            journal(QStringLiteral("⚠️ Partage : ") + *e);
    });
    QObject::connect(afficher, &QPushButton::clicked, this, [this, choix, chemin] {
        choix->accept();
        if (auto* nav = navigateurDe(this)) nav->push(new LirePDF(chemin));
    });
    QObject::connect(sauvegarder, &QPushButton::clicked, this, [self, choix, chemin, dialogue] {
        choix->accept();
        // The coroutine takes everything it needs as parameters and captures nothing. Parameters
        // are copied into its frame and last as long as it does, whereas captures would live in
        // the temporary lambda, which is gone once this call returns.
        [](QPointer<EntreesScreen> ecran, QString source, QPointer<QWidget> dlg) -> QCoro::Task<> {
            const bool permis = ensureStoragePermission();
            // The screen is checked before its use as the place for messages, since the permission
            // request comes in between.
            if (!ecran) co_return;
            if (!permis) {
                BarreMessage::afficher(ecran, QStringLiteral("Permission de stockage refusée"));
                co_return;
            }
            const QString dossier = Dossiers::norvanta();
            QDir().mkpath(dossier);
            const QString cible = dossier + QStringLiteral("/rapport_Operations_stock_")
                + Horloge::maintenant().toString(QStringLiteral("yyMMdd_HHmmss")) + QStringLiteral(".pdf");
            // QFile::copy refuses to replace an existing file. The name is precise to the second,
            // so a second save within the same second meets the first one's file and takes its
            // place.
            QFile::remove(cible);
            if (!QFile::copy(source, cible)) {
                BarreMessage::afficher(ecran, QStringLiteral("Sauvegarde impossible"), BarreMessage::rouge());
                co_return;
            }
            // The copy is already made at this point. If the report dialog has been closed, the
            // saved file stays where it is and is just not opened.
            if (!dlg) co_return;
            if (auto* nav = navigateurDe(ecran)) nav->push(new LirePDF(cible));
        }(self, chemin, dialogue);
    });
    choix->open();
}

// ---- Period upload ------------------------------------------------------------------------------

QCoro::Task<std::optional<QVariantMap>> EntreesScreen::_showDateRangePickerDialog()
{
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("dialoguePeriode"));
    d->setWindowTitle(QStringLiteral("Sélectionner la période"));
    auto* l = new QVBoxLayout(d);
    l->addWidget(new QLabel(QStringLiteral("<b>Sélectionner la période</b>"), d));
    // Holds the first and last day, both invalid until chosen. It is shared by the two pickers,
    // the confirm button and this coroutine, which still reads it after the dialog has been
    // deleted.
    auto jours = std::make_shared<std::pair<QDate, QDate>>();
    // Makes a button that serves as both the label and the display of a day: it says that none is
    // selected until ecrire replaces its text.
    auto ligneJour = [d, l](const QString& nom, const QString& libelle) {
        auto* b = bouton(libelle + QStringLiteral(" : Non sélectionnée"), d, nom);
        b->setIcon(iconeCalendrier());
        b->setAccessibleName(libelle);
        l->addWidget(b);
        return b;
    };
    auto* bDebut = ligneJour(QStringLiteral("jourDebut"), QStringLiteral("Date de début"));
    auto* bFin = ligneJour(QStringLiteral("jourFin"), QStringLiteral("Date de fin"));
    auto ecrire = [](QPushButton* b, const QString& libelle, const QDate& j) {
        b->setText(libelle + QStringLiteral(" : ") + QStringLiteral("%1/%2/%3").arg(j.day()).arg(j.month()).arg(j.year())
                   );
    };
    QObject::connect(bDebut, &QPushButton::clicked, d, [d, bDebut, jours, ecrire] {
        // Everything is passed as a parameter so that it lives in the coroutine's frame during the
        // wait. A cancelled picker leaves the earlier day and the button's text unchanged.
        [](QDialog* dlg, QPointer<QPushButton> b, std::shared_ptr<std::pair<QDate, QDate>> j, decltype(ecrire) ec) -> QCoro::Task<> {
            const auto x = co_await choisirDate(dlg, Horloge::maintenant().date(), QDate(2019, 1, 1), QDate(2100, 1, 1));
            if (b && x) {
                j->first = *x;
                ec(b, QStringLiteral("Date de début"), *x);
            }
        }(d, bDebut, jours, ecrire);
    });
    QObject::connect(bFin, &QPushButton::clicked, d, [d, bFin, jours, ecrire] {
        [](QDialog* dlg, QPointer<QPushButton> b, std::shared_ptr<std::pair<QDate, QDate>> j, decltype(ecrire) ec) -> QCoro::Task<> {
            const auto x = co_await choisirDate(dlg, Horloge::maintenant().date(), QDate(2019, 1, 1), QDate(2100, 1, 1));
            if (b && x) {
                // Same steps as for the start, written to the second half of the pair.
                j->second = *x;
                ec(b, QStringLiteral("Date de fin"), *x);
            }
        }(d, bFin, jours, ecrire);
    });
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    auto* annuler = bouton(QStringLiteral("Annuler"), d, QStringLiteral("annuler"));
    auto* confirmerB = bouton(QStringLiteral("Confirmer"), d, QStringLiteral("confirmer"));
    boutons->addWidget(annuler);
    boutons->addWidget(confirmerB);
    l->addLayout(boutons);
    QObject::connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(confirmerB, &QPushButton::clicked, d, [d, jours] {
        // A day not yet chosen is invalid, so this blocks confirming until both are set. The
        // result below therefore holds two real days.
        if (!jours->first.isValid() || !jours->second.isValid()) {
            BarreMessage::afficher(d, QStringLiteral("Veuillez sélectionner les deux dates"));
            return;
        }
        d->accept();
    });
    const int r = co_await executerPuisDetruire(d);
    if (r != QDialog::Accepted) co_return std::nullopt;
    co_return periode(jours->first, jours->second);
}

QCoro::Task<> EntreesScreen::envoiVentesPeriode()
{
    QPointer<EntreesScreen> self(this);
    // Closing the period dialog gives nothing and ends here, before the screen is marked busy.
    const auto periode = co_await _showDateRangePickerDialog();
    if (!self || !periode) co_return;
    const QString debut = periode->value(QStringLiteral("startDate")).toDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString fin = periode->value(QStringLiteral("endDate")).toDate().toString(QStringLiteral("yyyy-MM-dd"));
    auto& p = PreferencesService::instance().init();
    const QString idm = p.texte(QStringLiteral("idm"));
    const QString idsuc = p.texte(QStringLiteral("idsuc"));
    // Stays set during the whole upload. Failures are caught and turned into a message below, so
    // that they too reach the line that clears it.
    setOccupe(true);
    QString message;
    // Red is the starting colour, and only a completed upload turns it green; a new failure branch
    // is shown as an error without further care.
    QColor couleur = BarreMessage::rouge();
    try {
        // Through the one upload of the table's waiting rows, within the table's turn: a second one
        // asked meanwhile, or the background pass, reads the rows once this one marked them, and
        // sends none of them again. Only the period's movements waiting to go up: one the server
        // holds already, sent again, would put this device's older copy back over another device's
        // later change.
        EnvoiEnAttente envoi;
        envoi.table = QStringLiteral("entre_sorties");
        envoi.condition = QStringLiteral("idm = ? AND id_suc = ? AND date_operation BETWEEN ? AND ? AND operation <> 'Report initial'");
        // In the order of the four placeholders of the condition.
        envoi.arguments = valeurs(idm, idsuc, debut, fin);
        const ResultatEnAttente r = co_await envoyerMouvementsEtFigures(envoi, idm);
        // No rows is looked at first, because an upload with nothing to send can have an empty
        // refusal and would look like a success.
        if (r.lignes == 0)
            message = QStringLiteral("Exception: Aucune donnée à synchroniser pour la période sélectionnée !");
        else if (r.refus.isEmpty()) {
            message = QStringLiteral("Opérations stock synchronisées en ligne avec succès !");
            couleur = BarreMessage::vert();
        } else {
            // Only the generic server error gets the "Exception:" prefix; a reason given by the
            // script is shown in its own words.
            message = r.refus == QLatin1String("Erreur serveur") ? QStringLiteral("Exception: Erreur serveur") : r.refus;
        }
    } catch (const SqliteErreur& e) {
        message = messageEchecBase(e, QStringLiteral("La synchronisation des opérations de stock n'a pas abouti."));
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    }
    // With the screen gone there is nowhere to show the message and no busy state to clear.
    if (!self) co_return;
    BarreMessage::afficher(this, message, couleur);
    setOccupe(false);
}

// ---- Help sheet ---------------------------------------------------------------------------------

FicheAide EntreesScreen::_construireFiche() const
{
    // The three options decide which sentences appear, so a shop reads only about the fields its
    // settings give it. Each one is tested in several places: the example, the steps and the
    // detailed points.
    const bool gros = option(QStringLiteral("vente_gros_detail"));
    const bool fournisseur = option(QStringLiteral("gerer_fournisseur"));
    const bool expiration = option(QStringLiteral("gerer_les_produits_avec_date_expiration"));
    FicheAide f;
    f.sousTitre = QStringLiteral("Entrée de stock");
    f.objectif = QStringLiteral("Enregistrer tout ce qui fait bouger votre stock sans passer par une vente : les arrivages, les sorties, les pertes, les retours.");
    f.exemple = QStringLiteral("Votre fournisseur vous livre 10 cartons de 24 bouteilles d'eau, avec sa facture n° 4471.\n\n"
                               "Vous ouvrez cet écran, vous cherchez « Eau minérale 50 cl », vous choisissez l'opération Entrée.");
    // The example is built in pieces around the options, so each optional sentence starts with a
    // space and must read well whether or not its neighbours are there. Its figures depend on one
    // another: 10 cartons of 24 make 240 units, and 17 + 240 gives the 257 quoted below. Changing
    // one means changing the rest, including the step about cartons.
    if (gros) f.exemple += QStringLiteral(" Vous choisissez le type « gros » et vous tapez 10 : ZOLT comprend 240 unités.");
    f.exemple += QStringLiteral(" Vous notez le numéro de facture 4471.");
    if (expiration) f.exemple += QStringLiteral(" Vous notez le numéro de lot et la date de péremption inscrits sur le carton.");
    f.exemple += QStringLiteral(" Vous validez.\n\nVotre stock passe de 17 à 257 bouteilles, immédiatement. Et dans six mois, si le compte "
                                "ne tombe pas juste, l'historique vous montrera cet arrivage du 11 octobre, ses 240 unités et la facture 4471.");
    f.etapes << QStringLiteral("Cherchez l'article dans la liste, puis touchez-le.")
             << QStringLiteral("Choisissez l'opération : Entrée quand la marchandise arrive, Sortie quand elle part sans être vendue, et les autres selon le cas.")
             << QStringLiteral("Saisissez la quantité.");
    // The steps are added in the order the user follows them, so an optional step has to be
    // inserted at its place and not at the end.
    if (gros)
        f.etapes << QStringLiteral("Si vous recevez des cartons, choisissez le type « gros » : ZOLT multipliera par le nombre d'unités que contient un carton. 10 cartons de 24 feront 240 unités, vous n'avez pas à calculer.");
    f.etapes << QStringLiteral("Vérifiez le prix d'achat et le prix de vente : ceux que vous laissez ici deviennent les nouveaux prix de la fiche produit.");
    if (fournisseur) f.etapes << QStringLiteral("Indiquez le fournisseur qui vous a livré.");
    // Lot and expiry are explained three times under this option: in the example, in this step and
    // in the detailed points.
    if (expiration)
        f.etapes << QStringLiteral("Pour un article qui périme, saisissez son numéro de lot et sa date de péremption. Chaque arrivage garde les siens.");
    f.etapes << QStringLiteral("Ajoutez le numéro de la facture du fournisseur si vous l'avez : c'est ce qui vous permettra de retrouver l'arrivage plus tard.")
             << QStringLiteral("Un motif est utile sur les Sorties, les Pertes et les Avaries : dans six mois, « cassé au transport » vaudra mieux que rien.")
             << QStringLiteral("Validez. La quantité du produit est recalculée aussitôt.");
    // These points apply whatever the settings are; the ones that depend on an option or on the
    // connection are added after them.
    f.points << PointAide{QStringLiteral("Pourquoi passer par ici plutôt que corriger la fiche"),
                          QStringLiteral("Parce qu'une quantité ne se corrige pas, elle se justifie. Chaque opération saisie ici est datée, nommée et signée. Le jour où un chiffre vous surprend, l'historique vous dit exactement ce qui est entré, ce qui est sorti et pourquoi. Une fiche qu'on modifie à la main ne raconte rien.")}
             << PointAide{QStringLiteral("Entrée"),
                          QStringLiteral("La marchandise arrive : vous vous êtes approvisionné. C'est l'opération la plus fréquente, et la seule qui fasse monter votre stock avec un prix d'achat.")}
             << PointAide{QStringLiteral("Retour"),
                          QStringLiteral("Un client vous rapporte un article et vous le remettez en rayon. Le stock remonte, mais la vente d'origine reste dans vos comptes : on ne réécrit pas le passé, on enregistre ce qui s'est passé ensuite.")}
             << PointAide{QStringLiteral("Sortie"),
                          QStringLiteral("La marchandise part sans être vendue. Vous l'offrez, vous la prenez pour votre usage, ou vous consommez une matière première pour produire. Le stock descend sans qu'il y ait de recette : c'est normal, et le motif explique pourquoi.")}
             << PointAide{QStringLiteral("Perdu et Avarie"),
                          QStringLiteral("Perdu pour ce qui a disparu, Avarie pour ce qui est cassé ou périmé. Les deux font descendre le stock. Les séparer vous permet de voir, en fin d'année, ce que vous coûtent le vol et la casse.")}
             << PointAide{QStringLiteral("Motif"),
                          QStringLiteral("Facultatif, mais c'est lui qui donne du sens à l'opération des mois plus tard. « Carton tombé à la livraison » ou « offert au client pour un retard » : trois mots qui vous éviteront de chercher.")}
             << PointAide{QStringLiteral("Prix d'achat et prix de vente"),
                          QStringLiteral("Ils sont repris de la fiche produit, et vous pouvez les corriger ici. Attention : ce que vous laissez devient le nouveau prix de la fiche. Si votre fournisseur a augmenté, c'est le bon endroit pour le répercuter.")}
             << PointAide{QStringLiteral("Numéro de facture"),
                          QStringLiteral("Le numéro de la facture de votre fournisseur. Il relie votre stock à votre papier : si un écart apparaît, vous retrouvez l'arrivage concerné au lieu de tout reprendre.")};
    if (gros)
        f.points << PointAide{QStringLiteral("Type : détail ou gros"),
                              QStringLiteral("En « détail », vous saisissez des unités. En « gros », vous saisissez des paquets, et ZOLT multiplie par le nombre d'unités qu'il contient. Vérifiez bien ce choix : 10 saisis en gros ne valent pas 10 en détail.")};
    if (expiration)
        f.points << PointAide{QStringLiteral("Numéro de lot et date de péremption"),
                              QStringLiteral("Chaque arrivage garde les siens. Deux cartons du même produit peuvent périmer à six mois d'écart, et c'est bien ainsi qu'il faut les suivre. À la vente, ZOLT sort d'abord le lot qui expire le plus tôt, pour que rien ne vous reste sur les bras.")};
    // The connection is tested when the sheet is built. Online, the transfer is explained as one
    // operation; offline, the text gives the way round it, an exit here and an entry in the
    // receiving branch.
    if (enLigne())
        f.points << PointAide{QStringLiteral("Transfert entre succursales"),
                              QStringLiteral("Déplace de la marchandise d'une succursale vers une autre : elle sort de l'une et entre dans l'autre, en une seule opération. Les deux stocks restent justes sans double saisie. Cette opération a besoin d'une connexion, parce qu'elle touche deux succursales à la fois.")};
    else
        f.points << PointAide{QStringLiteral("Transférer vers une autre succursale"),
                              QStringLiteral("Le transfert touche deux succursales en même temps : il demande donc d'être connecté. Sans connexion, enregistrez une Sortie ici, et une Entrée dans la succursale qui reçoit.")};
    f.points << PointAide{QStringLiteral("Historique et rapport"),
                          QStringLiteral("L'historique liste toutes vos opérations, la plus récente en premier. Le rapport les résume sur une période que vous choisissez : c'est ce qu'on sort pour comprendre un écart ou préparer une commande.")};
    f.destination = QStringLiteral("Un article absent de la liste se crée d'abord dans Nouveau produit. Les quantités que vous saisissez ici apparaissent aussitôt dans Produits / Stock, et c'est Ventes ou Caisse qui les fera redescendre.");
    return f;
}
}
