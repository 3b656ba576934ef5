/*
 * Produces the cash report of a period as a PDF, from receipts and expenses, with amounts split by
 * currency. _generer takes one of two roads: online, the service's lists are merged in memory by
 * lignesRapport and written by _buildPdf; otherwise sourceLocale streams the rows of the local
 * database into a temporary file. Both meet in ecrirePdf, which knows only a SourceCaisseParking:
 * the currencies, the number of rows and a function that walks them in order. The two roads must
 * therefore agree on order, default texts and default currency. An empty branch id means all
 * branches throughout.
 */
#include "parking/parking_rapport_caisse.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "components/logo.h"
#include "parking/parking_pdf.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/preferences_service.h"
#include "utilisateurs/succursale_picker.h"
#include "plateforme/dossiers.h"
#include "services/colonne_sqlite.h"
#include "services/sqlite_db.h"
#include <QBuffer>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTemporaryFile>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>

namespace zolt {

namespace {
// Year first with fixed widths, so comparing these texts compares the dates. The sort of the lines
// and the BETWEEN of the queries depend on it.
const QString rcFormat = QStringLiteral("yyyy-MM-dd");

// Null and empty both come out as empty text, so callers need a single isEmpty test.
QString rcTexte(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

QString rcMontant(double v) { return nombres::montantDeuxDecimales(v); }

// Adds a label with its date field to the row and returns the field. The stretch of 1 gives the
// two fields equal widths, and the label doubles as object name and accessible name.
QDateEdit* rcDate(QWidget* parent, QHBoxLayout* ligne, const QString& libelle, const QDate& valeur)
{
    auto* col = new QVBoxLayout;
    auto* etiquette = new QLabel(libelle, parent);
    auto* d = new QDateEdit(valeur, parent);
    d->setObjectName(libelle);
    d->setAccessibleName(libelle);
    d->setDisplayFormat(rcFormat);
    d->setCalendarPopup(true);
    d->setDateRange(QDate(2018, 1, 1), QDate(2100, 1, 1));
    etiquette->setBuddy(d);
    col->addWidget(etiquette);
    col->addWidget(d);
    ligne->addLayout(col, 1);
    return d;
}
}

ParkingRapportCaisseScreen::ParkingRapportCaisseScreen(QWidget* parent)
    : EcranModule(QStringLiteral("ParkingRapportCaisseScreen"), QStringLiteral("Rapport de caisse — Parking"), parent)
{
    ajouterAction(new Logo(32, this));
    const QDate auj = Horloge::maintenant().date();
    auto* dates = new QHBoxLayout;
    // The period starts on the first of the current month: opened on 17 March, the screen proposes
    // 1 to 17 March.
    _du = rcDate(this, dates, QStringLiteral("Du"), QDate(auj.year(), auj.month(), 1));
    _au = rcDate(this, dates, QStringLiteral("Au"), auj);
    corps()->setSpacing(12);
    corps()->addLayout(dates);
    // A start after the end moves the end, and the other way round.
    connect(_du, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        // Setting the other date fires its own handler, but the chain stops there: with 10 May
        // against 3 May, the end becomes 10 May, and the second test, 10 before 10, is false.
        if (d > _au->date()) _au->setDate(d);
    });
    connect(_au, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (d < _du->date()) _du->setDate(d);
    });
    auto* carte = new QPushButton(this);
    carte->setObjectName(QStringLiteral("carteSuccursale"));
    carte->setAccessibleName(QStringLiteral("Succursale"));
    carte->setStyleSheet(QStringLiteral("QPushButton{background:white;border:1px solid #E2E8F0;border-radius:10px;text-align:left;}"));
    carte->setMinimumHeight(60);
    auto* lc = new QHBoxLayout(carte);
    lc->addWidget(etiquetteIcone(QStringLiteral("store"), 24, QColor(0x00, 0x20, 0x60), carte));
    auto* textes = new QVBoxLayout;
    auto* titreCarte = new QLabel(QStringLiteral("Succursale"), carte);
    titreCarte->setStyleSheet(QStringLiteral("font-weight:bold;background:transparent;border:none;"));
    _ligneSuc = new QLabel(carte);
    _ligneSuc->setObjectName(QStringLiteral("ligneSuccursale"));
    _ligneSuc->setStyleSheet(QStringLiteral("background:transparent;border:none;"));
    textes->addWidget(titreCarte);
    textes->addWidget(_ligneSuc);
    lc->addLayout(textes, 1);
    lc->addWidget(etiquetteIcone(QStringLiteral("arrow_drop_down"), 24, QColor(0x47, 0x55, 0x69), carte));
    connect(carte, &QPushButton::clicked, this, [this] { _chooseSuccursale(); });
    _carteSuc = carte;
    // Hidden until _init knows whether the user is an administrator.
    _carteSuc->hide();
    corps()->addWidget(carte);
    _boutonGenerer = new QPushButton(QStringLiteral("Générer le rapport"), this);
    _boutonGenerer->setObjectName(QStringLiteral("Générer le rapport"));
    _boutonGenerer->setMinimumHeight(48);
    poserIcone(_boutonGenerer, QStringLiteral("picture_as_pdf"), Qt::white);
    _boutonGenerer->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;font-weight:bold;border-radius:10px;}"
                                           "QPushButton:disabled{background:#94A3B8;}"));
    connect(_boutonGenerer, &QPushButton::clicked, this, [this] { _generer(); });
    corps()->addWidget(_boutonGenerer);
    auto* note = new QLabel(QStringLiteral("Le rapport combine les encaissements du parking (entrées) et les dépenses (sorties) sur la période choisie, "
                                           "réparti par devise."),
                            this);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color:#64748B;font-size:12px;"));
    corps()->addWidget(note);
    corps()->addStretch(1);
    _init();
}

// Sets the branch according to the role. It needs the card and its label, so the constructor calls
// it last.
void ParkingRapportCaisseScreen::_init()
{
    // The service is refreshed before the role and the configuration are read from it.
    _service.refresh();
    _admin = _service.isAdmin();
    if (_admin) {
        // For an administrator the report starts without a branch filter.
        _idSuc.clear();
        _libelleSuc = QStringLiteral("Toutes les succursales");
    } else {
        _idSuc = _service.config().idsuc;
        _libelleSuc = QStringLiteral("Ma succursale");
    }
    _carteSuc->setVisible(_admin);
    // The text follows the id rather than the role: whenever the id is empty it announces all
    // branches, as the report itself does.
    _ligneSuc->setText(_idSuc.isEmpty() ? QStringLiteral("Toutes les succursales") : _libelleSuc);
    _pret = true;
}

// With an empty id the given name is ignored, so the label cannot name one branch while the report
// covers them all.
void ParkingRapportCaisseScreen::choisirSuccursale(const QString& id, const QString& nom)
{
    _idSuc = id;
    _libelleSuc = id.isEmpty() ? QStringLiteral("Toutes les succursales") : nom;
    _ligneSuc->setText(_libelleSuc);
}

QCoro::Task<> ParkingRapportCaisseScreen::_chooseSuccursale()
{
    // The card is hidden from other users; the test here holds the rule for any other caller too.
    if (!_admin) co_return;
    QPointer<ParkingRapportCaisseScreen> moi(this);
    const QString idm = _service.config().idm;
    const bool enLigne = _service.online();
    const auto choix = co_await showSuccursalePicker(this, DatabaseService::instance(), idm, enLigne);
    // A picker left without a choice changes nothing, and a screen closed in the meantime must not
    // be touched.
    if (!moi || !choix) co_return;
    choisirSuccursale(choix->id, choix->nom);
}

// Brings receipts and expenses to one shape, sorts them together, then adds the amounts per
// currency and the totals. A row without a currency is taken to be in the user's.
RapportCaisseParking ParkingRapportCaisseScreen::lignesRapport(const QList<QVariantMap>& encaissements, const QList<QVariantMap>& depenses,
                                                                const QString& deviseUtilisateur)
{
    RapportCaisseParking r;
    const auto deviseDe = [&](const QVariantMap& l) {
        const QString d = rcTexte(l.value(QStringLiteral("devise")));
        return d.isEmpty() ? deviseUtilisateur : d;
    };
    // The user's currency is present from the start, so there is at least one currency even when
    // both lists are empty.
    QSet<QString> devises{deviseUtilisateur};
    for (const auto& l : encaissements) devises.insert(deviseDe(l));
    for (const auto& l : depenses) devises.insert(deviseDe(l));
    r.devises = QStringList(devises.cbegin(), devises.cend());
    // A QSet has no dependable order; sorting keeps the currency columns in the same places from
    // one report to the next.
    std::sort(r.devises.begin(), r.devises.end());
    for (const auto& e : encaissements) {
        QVariantMap l;
        l.insert(QStringLiteral("type"), QStringLiteral("encaissement"));
        l.insert(QStringLiteral("date_operation"), rcTexte(e.value(QStringLiteral("date_operation"))));
        l.insert(QStringLiteral("heure"), rcTexte(e.value(QStringLiteral("heure"))));
        const QString lib = rcTexte(e.value(QStringLiteral("libelle")));
        // A receipt's label is replaced when null or empty. For an expense, below, only a null
        // reason is replaced and an empty one stays empty; sourceLocale follows the same rule.
        l.insert(QStringLiteral("libelle"), lib.isEmpty() ? QStringLiteral("Encaissement parking") : lib);
        l.insert(QStringLiteral("client"), rcTexte(e.value(QStringLiteral("plaque"))));
        l.insert(QStringLiteral("devise"), deviseDe(e));
        l.insert(QStringLiteral("montant"), ParkingService::_d(e.value(QStringLiteral("montant"))));
        r.lignes << l;
    }
    for (const auto& d : depenses) {
        QVariantMap l;
        l.insert(QStringLiteral("type"), QStringLiteral("depense"));
        l.insert(QStringLiteral("date_operation"), rcTexte(d.value(QStringLiteral("date_operation"))));
        // Expenses carry no time. Empty text sorts before any hour, so they come ahead of that
        // day's timed receipts.
        l.insert(QStringLiteral("heure"), QString());
        const QVariant motif = d.value(QStringLiteral("motif"));
        l.insert(QStringLiteral("libelle"), motif.isNull() ? QStringLiteral("Dépense") : motif.toString());
        l.insert(QStringLiteral("client"), rcTexte(d.value(QStringLiteral("beneficiaire"))));
        l.insert(QStringLiteral("devise"), deviseDe(d));
        l.insert(QStringLiteral("montant"), ParkingService::_d(d.value(QStringLiteral("montant"))));
        r.lignes << l;
    }
    // Date first, then time: an expense of 5 March precedes a receipt of 5 March at 08:30. The
    // sort is stable and receipts were added first, so on equal keys they stay in front.
    std::stable_sort(r.lignes.begin(), r.lignes.end(), [](const QVariantMap& a, const QVariantMap& b) {
        const QString da = a.value(QStringLiteral("date_operation")).toString(), db = b.value(QStringLiteral("date_operation")).toString();
        if (da != db) return da < db;
        return a.value(QStringLiteral("heure")).toString() < b.value(QStringLiteral("heure")).toString();
    });
    // Each line gets an entry and an exit amount for every currency, zero where it does not apply:
    // with CDF and USD, a receipt of 50 USD has entree_USD at 50 and the three others at 0.
    for (auto& l : r.lignes) {
        const bool entree = l.value(QStringLiteral("type")) == QLatin1String("encaissement");
        const QString devise = l.value(QStringLiteral("devise")).toString();
        const double m = l.value(QStringLiteral("montant")).toDouble();
        for (const QString& x : r.devises) {
            l.insert(QStringLiteral("entree_") + x, entree && x == devise ? m : 0.0);
            l.insert(QStringLiteral("sortie_") + x, !entree && x == devise ? m : 0.0);
        }
        // The first half of the pair sums what came in, the second what went out.
        auto& t = r.totaux[devise];
        (entree ? t.first : t.second) += m;
    }
    return r;
}

// Presents lines already held in memory as a source that can be walked, so that ecrirePdf serves
// both roads, and collects the document in a buffer.
QByteArray ParkingRapportCaisseScreen::_buildPdf(const RapportCaisseParking& r, const QString& debut, const QString& fin, const QString& succursale)
{
    SourceCaisseParking source;
    source.devises = r.devises;
    source.nombre = r.lignes.size();
    // Holds the report by reference, which is enough because the document is finished before this
    // method returns.
    source.parcourir = [&r](const std::function<void(const OperationCaisseParking&)>& f) {
        // One object is refilled for each line: the receiver must use it during the call and not
        // keep its address.
        OperationCaisseParking o;
        for (const auto& l : r.lignes) {
            o.entree = l.value(QStringLiteral("type")) == QLatin1String("encaissement");
            o.date_operation = l.value(QStringLiteral("date_operation")).toString();
            o.libelle = l.value(QStringLiteral("libelle")).toString();
            o.client = l.value(QStringLiteral("client")).toString();
            o.devise = l.value(QStringLiteral("devise")).toString();
            o.montant = l.value(QStringLiteral("montant")).toDouble();
            f(o);
        }
    };
    QBuffer tampon;
    tampon.open(QIODevice::WriteOnly);
    ecrirePdf(tampon, source, debut, fin, succursale);
    return tampon.data();
}

// Writes the whole document to the given device, either a table or a single sentence when there
// are no rows. The source's count and currencies must be right before the walk, since layout and
// styles are fixed from them first.
void ParkingRapportCaisseScreen::ecrirePdf(QIODevice& sortie, const SourceCaisseParking& source, const QString& debut, const QString& fin,
                                           const QString& succursale)
{
    auto& p = prefs();
    // The default name serves when the preference is absent; one that exists but is empty is used
    // as it is.
    const QString entreprise = p.contient(QStringLiteral("entreprise")) ? p.texte(QStringLiteral("entreprise")) : QStringLiteral("PARKING");
    const QString adresse = p.texte(QStringLiteral("adresse"));
    const QString tel = p.texte(QStringLiteral("telephone"));
    // The page header stands at the top of every page: the content starts under it.
    ColonnePdf entete;
    entete.texte(entreprise, StyleTexte{18, true});
    // Address and telephone take a line only when filled in, so the header's height varies and has
    // to be measured.
    if (!adresse.isEmpty()) entete.texte(adresse, StyleTexte{11});
    if (!tel.isEmpty()) entete.texte(QStringLiteral("Tél: ") + tel, StyleTexte{11});
    entete.espace(8);
    entete.texte(QStringLiteral("Rapport de caisse - Parking"), StyleTexte{15, true});
    entete.espace(3);
    entete.texte(QStringLiteral("Période : ") + debut + QStringLiteral("  au  ") + fin, StyleTexte{11});
    entete.texte(QStringLiteral("Succursale : ") + succursale, StyleTexte{11});
    entete.separateur();
    FormatPdf format = FormatPdf::a4Paysage().avecMarges(20);
    // Read before the top margin grows: the header is drawn in this original area, while the
    // content gets what is left beneath it.
    const QRectF zone = format.zoneUtile();
    // Shared because the drawing function given to the document keeps it for as long as it needs
    // to redraw the header.
    auto mesure = std::make_shared<EcriturePdf>();
    const double hauteurEntete = entete.hauteur(*mesure, zone.width());
    // With a margin of 20 and a header of 110, the content starts at 130. Without this step the
    // table would be drawn over the header.
    format.margeHaut += hauteurEntete;
    DocumentPdf doc(format);
    doc.setCalque([entete, mesure, zone, hauteurEntete](QPainter& p, const QRectF&) {
        entete.dessiner(*mesure, p, QRectF(zone.x(), zone.y(), zone.width(), hauteurEntete));
    });
    // Decided from the count alone, without walking the rows: the header and one sentence make the
    // whole document.
    if (source.nombre == 0) {
        doc.espace(10);
        StyleTexte orange{12};
        orange.couleur = QColor(0xEF, 0x6C, 0x00);
        doc.texte(QStringLiteral("Aucune opération sur la période"), orange);
        doc.ecrire(sortie, QStringLiteral("Rapport de caisse - Parking"));
        return;
    }
    const QStringList& devises = source.devises;
    TableauPdf t;
    t.traits = TableauPdf::Traits::Grille;
    t.couleurTraits = QColor(0x75, 0x75, 0x75);
    t.epaisseur = 0.5;
    t.marge = 3;
    t.entete = StyleTexte{8, true};
    t.corps = StyleTexte{8};
    t.fondEntete = QColor(0xE0, 0xE0, 0xE0);
    t.repeterEntete = true;
    // Widths in points: the number and the date fixed, the amounts as they need, the two texts
    // sharing what is left.
    const double largeur = FormatPdf::a4Paysage().largeur - 40;
    const double montant = 62;
    // 40 covers the two side margins. On a page 842 wide with two currencies, 802 - 24 - 60 - 372
    // leaves 346, or 173 for each text. With four the subtraction falls below zero, and the floor
    // of 120 gives each text 60.
    const double reste = qMax(120.0, largeur - 24 - 60 - montant * 3 * devises.size());
    t.colonnes << ColonneTableau{QStringLiteral("N°"), 24} << ColonneTableau{QStringLiteral("Date"), 60}
               << ColonneTableau{QStringLiteral("Libellé"), reste / 2} << ColonneTableau{QStringLiteral("Client / Plaque"), reste / 2};
    // Three columns per currency, in the order of the currency list; the cells of the rows and of
    // the totals are added in that same order.
    for (const QString& x : devises)
        t.colonnes << ColonneTableau{QStringLiteral("Entrée ") + x, montant, Qt::AlignRight} << ColonneTableau{QStringLiteral("Sortie ") + x, montant, Qt::AlignRight}
                   << ColonneTableau{QStringLiteral("Solde ") + x, montant, Qt::AlignRight};
    StyleRangee styleTotaux;
    styleTotaux.fond = QColor(0xEE, 0xEE, 0xEE);
    styleTotaux.gras = true;
    // Rows count from 0, so the index equal to the number of operations is the totals row: after
    // 120 operations it is row 120. A count that differs from the rows walked would style the
    // wrong one.
    t.stylesLignes.insert(int(source.nombre), styleTotaux);
    // The rows, their running balances and the totals are made as the document walks the lines:
    // a month of receipts is never held, as data or as text.
    t.source = [&source, &devises](const std::function<void(const QStringList&)>& ligne) {
        // Sums and balances live inside the function, so each walk of the source starts from zero.
        // Balances therefore cover the period alone, with nothing brought forward.
        QList<double> entrees(devises.size(), 0.0), sorties(devises.size(), 0.0), soldes(devises.size(), 0.0);
        int n = 0;
        QStringList cellules;
        source.parcourir([&](const OperationCaisseParking& o) {
            cellules = {QString::number(++n), o.date_operation, o.libelle, o.client};
            const qsizetype place = devises.indexOf(o.devise);
            // A currency missing from the list gives -1: the row is still written, but its amount
            // enters no column and no total.
            if (place >= 0) (o.entree ? entrees : sorties)[place] += o.montant;
            for (qsizetype c = 0; c < devises.size(); ++c) {
                const double e = c == place && o.entree ? o.montant : 0.0;
                const double s = c == place && !o.entree ? o.montant : 0.0;
                // Balances run for all currencies on each row: 100 USD in and then 30 USD out show
                // 100 and 70, and a CDF column beside them repeats its balance unchanged. Zero
                // amounts leave their cell blank, whereas the balance is always printed.
                soldes[c] += e - s;
                cellules << (e != 0 ? rcMontant(e) : QString()) << (s != 0 ? rcMontant(s) : QString()) << rcMontant(soldes[c]);
            }
            ligne(cellules);
        });
        // Four cells to match the four fixed columns; the amounts that follow then fall under
        // their currency.
        QStringList totaux{QString(), QString(), QStringLiteral("TOTAUX"), QString()};
        for (qsizetype c = 0; c < devises.size(); ++c) totaux << rcMontant(entrees[c]) << rcMontant(sorties[c]) << rcMontant(entrees[c] - sorties[c]);
        ligne(totaux);
    };
    doc.tableau(t);
    doc.ecrire(sortie, QStringLiteral("Rapport de caisse - Parking"));
}

// Reads the local tables in two steps: a grouped query now, for the currencies and the row count,
// and the rows themselves later, each time parcourir is called. Both use the same union and the
// same arguments, so the count matches the walk as long as the tables do not change in between.
SourceCaisseParking ParkingRapportCaisseScreen::sourceLocale(const ParkingConfig& config, const QString& debut, const QString& fin, const QString& idSuc)
{
    // Both tables with the same conditions, merged by date and time as SQLite reads each through
    // its date index: an expense (no time) before the day's receipts, and on equal keys the
    // receipts (the left side of the merge) first, as the stable sort of the lines held whole
    // puts them.
    const QString condition = QStringLiteral(" WHERE idm = ?") + (idSuc.isEmpty() ? QString() : QStringLiteral(" AND id_suc = ?")) +
                              QStringLiteral(" AND status = '0' AND date_operation BETWEEN ? AND ?");
    // Same order as the question marks: idm, the branch if there is one, start, end.
    QVariantList une{config.idm};
    if (!idSuc.isEmpty()) une << idSuc;
    une << debut << fin;
    // The condition appears once in each half of the union, so its values are bound twice: 8
    // values with a branch, 6 without.
    const QVariantList args = une + une;
    // The walk below reads these columns by position, and both halves must list them alike. The
    // last one tells receipts (0) from expenses (1).
    const QString union_ = QStringLiteral("SELECT date_operation, heure, libelle, plaque AS client, devise, montant, 0 AS rang FROM parking_encaissements") +
                           condition +
                           QStringLiteral(" UNION ALL SELECT date_operation, '', motif, beneficiaire, devise, montant, 1 FROM depenses") + condition;
    SourceCaisseParking s;
    const QString deviseUtilisateur = config.devise;
    QSet<QString> devises{deviseUtilisateur};
    bdd().db().parcourir(QStringLiteral("SELECT devise, COUNT(*) FROM (") + union_ + QStringLiteral(") GROUP BY devise"), args, [&](sqlite3_stmt* st) {
        const QString d = rcTexte(valeurColonne(st, 0));
        // Null and empty currencies form separate groups in SQL but both fall under the user's
        // currency, and their counts add up: 3 null, 2 empty and 5 USD make 10 rows.
        devises.insert(d.isEmpty() ? deviseUtilisateur : d);
        s.nombre += sqlite3_column_int64(st, 1);
    });
    s.devises = QStringList(devises.cbegin(), devises.cend());
    std::sort(s.devises.begin(), s.devises.end());
    const QString sql = union_ + QStringLiteral(" ORDER BY 1, 2");
    // Captures by value, because the walk happens after this method has returned and its locals
    // are gone.
    s.parcourir = [sql, args, deviseUtilisateur](const std::function<void(const OperationCaisseParking&)>& f) {
        OperationCaisseParking o;
        bdd().db().parcourir(sql, args, [&](sqlite3_stmt* st) {
            // Column 6 is the rank set in the union, not an amount.
            o.entree = sqlite3_column_int(st, 6) == 0;
            o.date_operation = rcTexte(valeurColonne(st, 0));
            const QVariant libelle = valeurColonne(st, 2);
            if (o.entree) {
                o.libelle = rcTexte(libelle);
                if (o.libelle.isEmpty()) o.libelle = QStringLiteral("Encaissement parking");
            } else {
                o.libelle = libelle.isNull() ? QStringLiteral("Dépense") : libelle.toString();
            }
            o.client = rcTexte(valeurColonne(st, 3));
            o.devise = rcTexte(valeurColonne(st, 4));
            // The same replacement as in the grouped query; otherwise the row's currency would not
            // be found among the columns.
            if (o.devise.isEmpty()) o.devise = deviseUtilisateur;
            o.montant = ParkingService::_d(valeurColonne(st, 5));
            f(o);
        });
    };
    return s;
}

// Runs one report from button to sheet: takes the choices, gets the rows, writes the PDF, offers
// it, then gives the button back.
QCoro::Task<> ParkingRapportCaisseScreen::_generer()
{
    // One report at a time: a second call during the work returns at once.
    if (_occupe) co_return;
    QPointer<ParkingRapportCaisseScreen> moi(this);
    _occupe = true;
    _boutonGenerer->setEnabled(false);
    _boutonGenerer->setText(QStringLiteral("Génération en cours..."));
    ParkingService s = _service;
    // Period and branch are read before the first wait, so changes made on screen meanwhile cannot
    // mix two choices in one report.
    const QString debut = _du->date().toString(rcFormat);
    const QString fin = _au->date().toString(rcFormat);
    const QString suc = _idSuc;
    QString succursale = QStringLiteral("Toutes les succursales");
    if (!suc.isEmpty()) succursale = _libelleSuc;
    try {
        QByteArray pdf;
        if (s.online()) {
            const QList<QVariantMap> encaissements = co_await s.getEncaissements(debut, fin, suc);
            const QList<QVariantMap> depenses = co_await s.getDepenses(debut, fin, suc);
            pdf = _buildPdf(lignesRapport(encaissements, depenses, s.config().devise), debut, fin, succursale);
        } else {
            // The device's rows go from the database to a file page after page; only the
            // finished document is read back for the sheet that prints, saves or shares it.
            co_await bdd().database();
            // Qt replaces the six X with characters that make the name unique, and deletes the
            // file when the object goes out of scope, so its content must be read inside this
            // block.
            QTemporaryFile fichier(Dossiers::assurer(Dossiers::temporaire()) + QStringLiteral("/rapport_caisse_parking_XXXXXX.pdf"));
            // Thrown rather than shown here, so that failures of the file end in the same message
            // and the same reset of the button.
            if (!fichier.open()) throw std::runtime_error(fichier.errorString().toStdString());
            ecrirePdf(fichier, sourceLocale(s.config(), debut, fin, suc), debut, fin, succursale);
            // Writing leaves the position at the end of the file; without going back to 0, readAll
            // would return nothing.
            if (!fichier.flush() || !fichier.seek(0)) throw std::runtime_error(fichier.errorString().toStdString());
            pdf = fichier.readAll();
        }
        // If the screen closed while the rows were being fetched, the report is dropped, as there
        // is nothing left to show it on.
        if (!moi) co_return;
        const QString prefixe = QStringLiteral("rapport_caisse_parking");
        co_await ParkingPdf::showOptions(this, pdf, prefixe);
    } catch (const SqliteErreur& e) {
        if (moi) BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Le rapport de caisse n'a pas pu être établi.")), BarreMessage::rouge(), 5000);
    } catch (const std::exception& e) {
        if (moi) BarreMessage::afficher(this, QStringLiteral("Erreur lors de la génération : ") + QString::fromUtf8(e.what()), BarreMessage::rouge(), 5000);
    }
    // Reached after success and after a handled error alike, so a failed report does not leave the
    // button disabled. On success that is once the wait on showOptions ends.
    if (!moi) co_return;
    _occupe = false;
    _boutonGenerer->setEnabled(true);
    _boutonGenerer->setText(QStringLiteral("Générer le rapport"));
}
}
