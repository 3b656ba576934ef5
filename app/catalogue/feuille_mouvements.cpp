/*
 * Shows one product's stock movements over a period in a sheet and exports them as a PDF.
 * ProduitsScreen opens the sheet and queues the first load; chargerMouvements reads rows from the
 * API when the screen is online, or else from the local database, and construireLignes turns them
 * into _lignes. rafraichir draws what _enCours and _lignes hold, and exporterPdf uses those same
 * loaded lines without reading again. Loading, date picking and export are coroutines, so each
 * checks a QPointer after a co_await before it touches the sheet.
 */
#include "catalogue/feuille_mouvements.h"
#include "catalogue/fiche_mouvements.h"
#include "catalogue/produits_screen.h"
#include "components/barre_message.h"
#include "components/bouton_outil.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "impression/ui_impression.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "stock/outils_stock.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

namespace zolt {

namespace {
const QColor fmvVert(0x2E, 0x7D, 0x32);
const QColor fmvRouge(0xC6, 0x28, 0x28);
const QString fmvAideReport = QStringLiteral(
    "Solde de départ posé automatiquement : il fait coïncider l'historique des mouvements avec le stock réel du produit à cette date. "
    "C'est le point de départ du calcul, pas une entrée physique.");
const QString fmvAideInventaire = QStringLiteral(
    "Ajustement issu d'un inventaire physique : différence entre le stock compté et le stock théorique (en Entrée si surplus, en "
    "Sortie si manquant).");

// Builds one table cell. The default colour is an invalid QColor, which leaves the table's own
// text colour in place. The caller hands the item to setItem, which gives the table ownership.
QTableWidgetItem* fmvCellule(const QString& texte, const QColor& couleur = {}, bool gras = false, bool droite = false)
{
    auto* it = new QTableWidgetItem(texte);
    if (couleur.isValid()) it->setForeground(couleur);
    if (gras) {
        QFont f = it->font();
        f.setBold(true);
        it->setFont(f);
    }
    it->setTextAlignment(int((droite ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    return it;
}

// The date fields are filled with this format and chargerMouvements parses them with the same one,
// so both must change together: 1 January 2020 becomes "2020-01-01" and is read back as that day.
QString fmvJour(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
}

// Only builds the widgets; no movement is read here. _afficherMouvementsStock starts the first
// load once the sheet is open.
FeuilleMouvements::FeuilleMouvements(ProduitsScreen* ecran, const QVariantMap& produit)
    : FeuilleBas(ecran, 0.85, QStringLiteral("feuilleMouvements")), _ecran(ecran)
{
    // The barcode selects the movements in both data sources, while the product name only serves
    // the title and the PDF.
    _barcode = texteOuVide(produit.value(QStringLiteral("barcode")));
    _produit = texteOuVide(produit.value(QStringLiteral("produit")));
    auto* l = new QVBoxLayout(panneau());
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);

    auto* entete = new QFrame(panneau());
    entete->setObjectName(QStringLiteral("enteteReleve"));
    entete->setStyleSheet(QStringLiteral("#enteteReleve{background:#002060;border-top-left-radius:22px;border-top-right-radius:22px;}"
                                         " #enteteReleve QLabel{color:white;font-weight:bold;font-size:15px;}"));
    auto* le = new QHBoxLayout(entete);
    le->setContentsMargins(18, 10, 10, 10);
    auto* titre = new QLabel(entete);
    titre->setObjectName(QStringLiteral("titreReleve"));
    titre->setText(QStringLiteral("Relevé Stock — ") + _produit);
    titre->setMinimumWidth(40);
    // With the Ignored policy a long product name does not widen the sheet: the label takes the
    // space left beside the close button, down to 40 px.
    titre->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    le->addWidget(titre, 1);
    auto* fermerHaut = boutonOutil(entete, QStringLiteral("fermerReleve"), QStringLiteral("Fermer"), QStringLiteral("close"));
    poserIcone(fermerHaut, QStringLiteral("close"), Qt::white);
    connect(fermerHaut, &QToolButton::clicked, this, &FeuilleBas::fermer);
    le->addWidget(fermerHaut);
    l->addWidget(entete);

    // Period: two read-only fields that open a date picker; refresh and PDF.
    auto* filtres = new QHBoxLayout;
    filtres->setContentsMargins(12, 8, 12, 8);
    // The fields are read-only, so their text changes only through choisirDateChamp. The event
    // filter set here is what turns a tap on them into a call to the picker.
    const auto champDate = [&](const QString& nom, const QString& libelle, const QDate& d) {
        auto* e = new QLineEdit(fmvJour(d), panneau());
        e->setObjectName(nom);
        e->setAccessibleName(libelle);
        e->setReadOnly(true);
        e->setPlaceholderText(libelle);
        e->setToolTip(libelle);
        actionChamp(e, iconeCalendrier(), BordChamp::Fin, QStringLiteral("Choisir une date"));
        e->installEventFilter(this);
        auto* lab = new QLabel(libelle, panneau());
        lab->setBuddy(e);
        filtres->addWidget(lab);
        filtres->addWidget(e, 1);
        return e;
    };
    _debut = champDate(QStringLiteral("dateDebut"), QStringLiteral("Date début"), QDate(2020, 1, 1));
    _fin = champDate(QStringLiteral("dateFin"), QStringLiteral("Date fin"), Horloge::maintenant().date());
    auto* actualiser = boutonOutil(panneau(), QStringLiteral("actualiser"), QStringLiteral("Actualiser"), QStringLiteral("refresh"));
    // The returned task is dropped on purpose: a QCoro task starts at once and keeps running
    // without its handle, so the slot returns at the first suspension.
    connect(actualiser, &QToolButton::clicked, this, [this] { chargerMouvements(); });
    auto* pdf = boutonOutil(panneau(), QStringLiteral("exporterPdf"), QStringLiteral("Exporter PDF"), QStringLiteral("picture_as_pdf"));
    connect(pdf, &QToolButton::clicked, this, [this] { exporterPdf(); });
    filtres->addWidget(actualiser);
    filtres->addWidget(pdf);
    l->addLayout(filtres);

    // rafraichir picks the pages by index, so they must be added in this order: 0 for loading, 1
    // for no movement, 2 for the table.
    _corps = new QStackedWidget(panneau());
    auto* attente = new QWidget(_corps);
    auto* la = new QVBoxLayout(attente);
    la->addStretch();
    la->addWidget(indicateurChargement(attente), 0, Qt::AlignCenter);
    la->addStretch();
    _corps->addWidget(attente);
    auto* vide = new QLabel(QStringLiteral("Aucun mouvement stock trouvé"), _corps);
    vide->setObjectName(QStringLiteral("aucunMouvement"));
    vide->setAlignment(Qt::AlignCenter);
    _corps->addWidget(vide);
    _table = new QTableWidget(0, 5, _corps);
    _table->setObjectName(QStringLiteral("tableMouvements"));
    _table->setAccessibleName(QStringLiteral("Mouvements"));
    _table->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Libellé"), QStringLiteral("Entrée"), QStringLiteral("Sortie"),
                                       QStringLiteral("Solde")});
    _table->verticalHeader()->hide();
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setSelectionBehavior(QAbstractItemView::SelectRows);
    _table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The five columns share the width equally but none goes below 90 px, so under about 450 px
    // the table scrolls sideways.
    _table->horizontalHeader()->setMinimumSectionSize(90);
    connect(_table, &QTableWidget::cellClicked, this, [this](int r, int c) {
        // The help of an opening balance or an inventory line shows on a tap and stays 7 s.
        if (c != 1) return;
        // The text comes from the cell's tooltip, which rafraichir sets only on lines that have a
        // help; other lines and the TOTAL row give an empty string and show nothing.
        const QString aide = _table->item(r, c) ? _table->item(r, c)->toolTip() : QString();
        if (!aide.isEmpty())
            QToolTip::showText(_table->viewport()->mapToGlobal(_table->visualItemRect(_table->item(r, c)).center()), aide, _table, {}, 7000);
    });
    _corps->addWidget(_table);
    l->addWidget(_corps, 1);

    auto* pied = new QFrame(panneau());
    pied->setObjectName(QStringLiteral("piedReleve"));
    pied->setStyleSheet(QStringLiteral("#piedReleve{background:#EEEEEE;}"));
    auto* lp = new QHBoxLayout(pied);
    lp->setContentsMargins(14, 8, 14, 8);
    _nbMouvements = new QLabel(pied);
    _nbMouvements->setObjectName(QStringLiteral("nbMouvements"));
    _soldeFinal = new QLabel(pied);
    _soldeFinal->setObjectName(QStringLiteral("soldeFinal"));
    auto* fermer = bouton(QStringLiteral("Fermer"), pied, QStringLiteral("fermer"));
    connect(fermer, &QPushButton::clicked, this, &FeuilleBas::fermer);
    lp->addWidget(_nbMouvements);
    lp->addSpacing(24);
    lp->addWidget(_soldeFinal);
    lp->addStretch();
    lp->addWidget(fermer);
    l->addWidget(pied);
    // Must stay last: it writes to the stack, the table and both footer labels, which have to
    // exist by then.
    rafraichir();
}

// Redraws from the current state and can be called at any time. Loading wins over the lines
// already held, but the footer is refreshed in all three cases, so during a reload it still shows
// the count and balance of the previous lines.
void FeuilleMouvements::rafraichir()
{
    if (_enCours) {
        _corps->setCurrentIndex(0);
    } else if (_lignes.isEmpty()) {
        _corps->setCurrentIndex(1);
    } else {
        _corps->setCurrentIndex(2);
        // One row more than the lines, for TOTAL: 3 lines give 4 rows, with the total at index 3.
        // setItem deletes the item it replaces, so old cells, tooltips and icons need no clearing
        // first.
        _table->setRowCount(int(_lignes.size()) + 1);
        for (int r = 0; r < _lignes.size(); ++r) {
            const QVariantMap& x = _lignes[r];
            const double e = x.value(QStringLiteral("entree")).toDouble(), s = x.value(QStringLiteral("sortie")).toDouble(),
                         solde = x.value(QStringLiteral("solde")).toDouble();
            const QString libelle = texteOuVide(x.value(QStringLiteral("libelle")));
            _table->setItem(r, 0, fmvCellule(texteOuVide(x.value(QStringLiteral("date")))));
            auto* lib = fmvCellule(libelle);
            // The help is chosen by the exact label text. If either label changes where the lines
            // are built, it must change here too, or the line silently loses its help and icon.
            QString aide = libelle == QLatin1String("Report initial")       ? fmvAideReport
                           : libelle == QStringLiteral("Inventaire (écart)") ? fmvAideInventaire
                                                                            : QString();
            if (!aide.isEmpty()) {
                const QString motif = texteOuVide(x.value(QStringLiteral("motif"))).trimmed();
                if (!motif.isEmpty()) aide += QStringLiteral("\n\nDétail : ") + motif;
                lib->setToolTip(aide);
                lib->setIcon(icone(QStringLiteral("help_outline"), QColor(0x75, 0x75, 0x75)));
            }
            _table->setItem(r, 1, lib);
            // Zero is not highlighted: an entry of 0 prints "0.00" in black and 5 prints "5.00" in
            // green. The balance differs, since it has no neutral colour and 0 counts as green.
            _table->setItem(r, 2, fmvCellule(QString::number(e, 'f', 2), e > 0 ? fmvVert : QColor(Qt::black), false, true));
            _table->setItem(r, 3, fmvCellule(QString::number(s, 'f', 2), s > 0 ? fmvRouge : QColor(Qt::black), false, true));
            _table->setItem(r, 4, fmvCellule(QString::number(solde, 'f', 2), solde >= 0 ? fmvVert : fmvRouge, true, true));
        }
        const auto t = fiche_mouvements::totaux(_lignes);
        const int r = int(_lignes.size());
        // Net movement of the listed lines, worked out from the two totals: entries of 12 and
        // exits of 5 give 7.00 in green. The footer uses soldeFinal instead.
        const double net = t.entrees - t.sorties;
        _table->setItem(r, 0, fmvCellule(QStringLiteral("TOTAL"), QColor(0x15, 0x65, 0xC0), true));
        _table->setItem(r, 1, fmvCellule(QString()));
        _table->setItem(r, 2, fmvCellule(QString::number(t.entrees, 'f', 2), fmvVert, true, true));
        _table->setItem(r, 3, fmvCellule(QString::number(t.sorties, 'f', 2), fmvRouge, true, true));
        _table->setItem(r, 4, fmvCellule(QString::number(net, 'f', 2), net >= 0 ? fmvVert : fmvRouge, true, true));
    }
    // The final balance is the last line's, as on the PDF statement (the carried balance included).
    const double final = fiche_mouvements::totaux(_lignes).soldeFinal;
    _nbMouvements->setText(QStringLiteral("Mouvements: ") + QString::number(_lignes.size()));
    _soldeFinal->setText(QStringLiteral("Solde final: <b style='color:%1'>%2</b>")
                             .arg((final >= 0 ? fmvVert : fmvRouge).name(), QString::number(final, 'f', 2)));
    // The label's text contains HTML for the colour, so assistive tools get a plain version with
    // the same number.
    _soldeFinal->setAccessibleName(QStringLiteral("Solde final: ") + QString::number(final, 'f', 2));
}

// Opens the picker when the button is released over a date field and swallows that event, so the
// field never handles it. The cast holds because o was just compared with the two QLineEdit
// pointers. Everything else goes to the base class.
bool FeuilleMouvements::eventFilter(QObject* o, QEvent* e)
{
    if ((o == _debut || o == _fin) && e->type() == QEvent::MouseButtonRelease) {
        choisirDateChamp(static_cast<QLineEdit*>(o));
        return true;
    }
    return FeuilleBas::eventFilter(o, e);
}

// Lets the user pick a day between 1 January 2000 and today. If no date comes back the field keeps
// its text. A new date does not reload the table; that waits for the refresh button.
QCoro::Task<> FeuilleMouvements::choisirDateChamp(QLineEdit* champ)
{
    QPointer<FeuilleMouvements> moi(this);
    const QDate aujourdhui = Horloge::maintenant().date();
    const auto d = co_await choisirDate(this, aujourdhui, QDate(2000, 1, 1), aujourdhui);
    // The sheet may have been destroyed while the picker was open, so this check comes before any
    // use of champ.
    if (!moi || !d) co_return;
    champ->setText(fmvJour(*d));
}

// Reloads the lines for the period in the two fields. _lignes is replaced only after the read and
// the build have both succeeded; on an error the previous lines stay and are shown again.
QCoro::Task<> FeuilleMouvements::chargerMouvements()
{
    QPointer<FeuilleMouvements> moi(this);
    // Set and drawn before the first co_await, so the loading page is in place while the coroutine
    // is suspended.
    _enCours = true;
    rafraichir();
    try {
        const QDate debutD = QDate::fromString(_debut->text().trimmed(), QStringLiteral("yyyy-MM-dd"));
        const QDate finD = QDate::fromString(_fin->text().trimmed(), QStringLiteral("yyyy-MM-dd"));
        // Leaves through the catch below, which also ends the loading state. A text such as
        // "2024-02-30" parses to an invalid date and stops here, before any request.
        if (!debutD.isValid() || !finD.isValid()) throw std::runtime_error("date invalide");
        const QString debut = fmvJour(debutD), fin = fmvJour(finD);
        auto& p = PreferencesService::instance().init();
        const QString idm = p.texte(QStringLiteral("idm")), idSuc = p.texte(QStringLiteral("idsuc"));
        Lignes sources;
        double report = 0;
        // Without a screen the local database is used, as when offline. Both branches fill sources
        // and report, so the code after them does not depend on the origin.
        if (_ecran && _ecran->enLigne()) {
            const QJsonObject r = co_await _ecran->_callApi(QStringLiteral("get_mouvements"),
                                                            champs("barcode", _barcode, "idm", idm, "id_suc", idSuc, "startDate", debut, "endDate", fin));
            if (!moi) co_return;
            // A reply without a "data" array gives an empty loop, hence no source rows rather than
            // an error.
            for (const auto& v : r.value(QStringLiteral("data")).toArray()) {
                QVariantMap m = v.toObject().toVariantMap();
                // A quantity the server wrote as text that is not a number counts 0.
                bool ok = false;
                const double q = m.value(QStringLiteral("qte")).toString().toDouble(&ok);
                m.insert(QStringLiteral("qte"), ok ? q : 0.0);
                // Guarantees the key in each row, so the sort and the line building can look it
                // up.
                if (!m.contains(QStringLiteral("operation"))) m.insert(QStringLiteral("operation"), QString());
                sources.append(m);
            }
            // Runs after the quantities are normalised. A stable sort keeps the server's order for
            // movements that compare equal, so a running balance does not shift between two loads
            // of the same reply.
            std::stable_sort(sources.begin(), sources.end(),
                             [](const QVariantMap& a, const QVariantMap& b) { return fiche_mouvements::comparer(a, b) < 0; });
            bool ok = false;
            // Going through text accepts the carried balance as a JSON number or a string: 12.5
            // and "12.5" both give 12.5, and a missing value gives 0.
            const double rep = r.value(QStringLiteral("report")).toVariant().toString().toDouble(&ok);
            report = ok ? rep : 0;
        } else {
            // The database is awaited first because lireLocal is a plain synchronous call.
            co_await bdd().database();
            if (!moi) co_return;
            const auto lu = fiche_mouvements::lireLocal(idm, idSuc, _barcode, debut, fin);
            sources = lu.sources;
            report = lu.report;
        }
        _lignes = fiche_mouvements::construireLignes(sources, report, debut);
        _charge = true;
    } catch (const std::exception& e) {
        // The exception may come out of a co_await that outlived the sheet, so members are off
        // limits until this check.
        if (!moi) co_return;
        journal(QStringLiteral("Erreur chargement mouvements : ") + QString::fromUtf8(e.what()));
    }
    // Success and failure both end here; the only earlier exits are those where the sheet no
    // longer exists. Without this reset the loading page would stay up.
    _enCours = false;
    rafraichir();
}

QCoro::Task<> FeuilleMouvements::exporterPdf()
{
    QPointer<FeuilleMouvements> moi(this);
    // A separate guarded copy of the screen: after the dialog's co_await the sheet may be gone,
    // and then _ecran could not be read through it.
    QPointer<ProduitsScreen> ecran = _ecran;
    if (_lignes.isEmpty()) {
        if (ecran && ecranToujoursAffiche(ecran))
            BarreMessage::afficher(ecran, QStringLiteral("Aucun mouvement à exporter"), BarreMessage::orange(), 4000);
        co_return;
    }
    auto& p = PreferencesService::instance().init();
    fiche_mouvements::Releve r;
    r.barcode = _barcode;
    r.produit = _produit;
    r.debut = _debut->text();
    r.fin = _fin->text();
    r.entreprise = p.texte(QStringLiteral("entreprise"));
    r.succursale = p.texte(QStringLiteral("nomsuccursale"));
    r.agent = p.texte(QStringLiteral("nom"));
    r.genereLe = Horloge::maintenant().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    r.lignes = _lignes;
    QString chemin;
    try {
        const QByteArray pdf = fiche_mouvements::construirePdf(r);
        // The milliseconds in the name keep successive exports from overwriting one another.
        chemin = Dossiers::temporaire() + QStringLiteral("/releve_stock_") + QString::number(Horloge::msDepuisEpoque()) + QStringLiteral(".pdf");
        QSaveFile f(chemin);
        // QSaveFile writes to a temporary file and puts it at chemin only on commit, so a failed
        // open, a short write or a failed commit leaves no partial PDF there.
        if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size() || !f.commit()) throw std::runtime_error(f.errorString().toStdString());
    } catch (const std::exception& e) {
        journal(QStringLiteral("Relevé de stock : ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (!ecran || !ecranToujoursAffiche(ecran)) co_return;
    co_await fiche_mouvements::proposerRapport(ecran, chemin);
    // A viewer opened from the dialog is shown, not left under the sheet.
    if (moi && ecran && !ecranCourant(ecran)) fermer();
}

// row is taken by value, so the coroutine owns its copy. Nothing is awaited: the task ends as soon
// as the sheet is open and the load is queued.
QCoro::Task<> ProduitsScreen::_afficherMouvementsStock(QVariantMap row)
{
    auto* f = new FeuilleMouvements(this, row);
    f->ouvrir();
    // The first load starts after the sheet's first frame, so its progress shows first.
    QTimer::singleShot(0, f, [f] { f->chargerMouvements(); });
    co_return;
}
}
