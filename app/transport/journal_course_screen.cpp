/*
 * Shows the bus trips of a period with their revenue, expenses and remainder per currency, and
 * exports them as a PDF. A change of period sets _debut and _fin, then _charger() awaits
 * journalCourses(), which asks the server when online and otherwise reads the local database, and
 * stores the list in _courses or a text in _erreur. afficher() redraws the whole screen from those
 * members and from _chargement, so state is changed first and drawn afterwards. Cards, footer and
 * report use the same CourseJournal values, and amounts of different currencies are never added
 * together.
 */
#include "transport/journal_course_screen.h"
#include "components/vider_disposition.h"
#include "services/echec_base.h"
#include "transport/outils_ecrans_transport.h"
#include "components/icone.h"
#include "components/liste_responsive.h"
#include "impression/options_rapport.h"
#include "plateforme/horloge.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/preferences_service.h"
#include "services/transport_api.h"
#include <QButtonGroup>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

using namespace transport;

namespace {
// Reads an object of the form currency to amount. Anything but a map, such as the missing value of
// a local row, gives an empty result, and the local totals are then filled in by journalCourses().
QMap<QString, double> parDeviseObjet(const QVariant& v)
{
    QMap<QString, double> m;
    if (v.typeId() != QMetaType::QVariantMap) return m;
    const QVariantMap o = v.toMap();
    for (auto it = o.cbegin(); it != o.cend(); ++it) m.insert(it.key(), nombre(it.value()));
    return m;
}

QString montant(double v) { return nombres::montantDeuxDecimales(v); }

// What the report's standard font can print: ASCII and the Latin accented letters.
QString imprimable(const QString& s)
{
    // Other characters are dropped, not replaced: "Été" stays whole, while a long dash or the euro
    // sign disappears from the text.
    QString r;
    for (const QChar c : s)
        if (c.unicode() <= 0x7F || (c.unicode() >= 0xC0 && c.unicode() <= 0x17F)) r += c;
    return r;
}

// An invalid colour, the default, leaves the text in the colour of the theme.
QLabel* cellule(const QString& t, QWidget* parent, bool droite = false, bool gras = false, const QColor& couleur = {})
{
    auto* l = new QLabel(t, parent);
    l->setAlignment((droite ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    QString style = QStringLiteral("font-size:13px;");
    if (gras) style += QStringLiteral("font-weight:bold;");
    if (couleur.isValid()) style += QStringLiteral("color:%1;").arg(couleur.name());
    l->setStyleSheet(style);
    return l;
}

const QColor rouge(0xC6, 0x28, 0x28), vertFonce(0x2E, 0x7D, 0x32);

// The currency table of a card or of the footer.
QWidget* tableDevises(const QStringList& entetes, const QList<std::tuple<QString, double, double>>& lignes, bool gras, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    // Relative widths, multiplied by ten because column stretches are integers: 11, 13, 13, 13.
    // There are four columns, so entetes must hold at least four titles.
    const double poids[] = {1.1, 1.3, 1.3, 1.3};
    for (int c = 0; c < 4; ++c) {
        auto* e = new QLabel(entetes.at(c), w);
        e->setAlignment((c ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        e->setStyleSheet(QStringLiteral("color:#757575;font-size:11px;font-weight:600;"));
        g->addWidget(e, 0, c);
        g->setColumnStretch(c, int(poids[c] * 10));
    }
    int r = 1;
    for (const auto& [devise, recette, depense] : lignes) {
        // The remainder is worked out here and not stored: 500 of revenue and 620 of expenses give
        // -120, in red. Exactly 0 stays green.
        const double reste = recette - depense;
        g->addWidget(cellule(devise, w, false, gras), r, 0);
        g->addWidget(cellule(montant(recette), w, true, gras), r, 1);
        g->addWidget(cellule(montant(depense), w, true, gras, rouge), r, 2);
        auto* cr = cellule(montant(reste), w, true, true, reste >= 0 ? vertFonce : rouge);
        // Named after the currency, for instance reste_USD, so a cell can be found by name within
        // its table; the same name occurs again in other cards and in the footer.
        cr->setObjectName(QStringLiteral("reste_") + devise);
        g->addWidget(cr, r++, 3);
    }
    return w;
}
}

// Serves both the server's entries and the local rows, which use the same field names. Fields a
// row lacks come out empty, and recettes and depenses stay empty unless the row holds them as
// maps.
CourseJournal CourseJournal::depuisLigne(const QVariantMap& l)
{
    CourseJournal c;
    c.numero = texte(l.value(QStringLiteral("numero_course")));
    c.destination = texte(l.value(QStringLiteral("destination")));
    c.chauffeur = texte(l.value(QStringLiteral("chauffeur")));
    c.bus = texte(l.value(QStringLiteral("bus")));
    c.devise = texte(l.value(QStringLiteral("devise")));
    c.dateDepart = texte(l.value(QStringLiteral("date_depart")));
    c.dateRetour = texte(l.value(QStringLiteral("date_retour")));
    const QString statut = texte(l.value(QStringLiteral("statut")));
    // An empty status does not overwrite the default that the structure starts with.
    if (!statut.isEmpty()) c.statut = statut;
    c.kmDepart = nombre(l.value(QStringLiteral("km_depart")));
    c.kmRetour = nombre(l.value(QStringLiteral("km_retour")));
    c.recettes = parDeviseObjet(l.value(QStringLiteral("recettes")));
    c.depenses = parDeviseObjet(l.value(QStringLiteral("depenses")));
    return c;
}

// The union of both sides, without duplicates: a currency that has only expenses still gets its
// line. With revenue in USD and expenses in CDF and USD the result is CDF, USD. The sort is needed
// because the expense keys are added at the end.
QStringList CourseJournal::devises() const
{
    QStringList d = recettes.keys();
    for (const QString& k : depenses.keys())
        if (!d.contains(k)) d << k;
    d.sort();
    return d;
}

namespace transport {

// Both dates are included. Errors of the request or of the database are left to the caller, except
// for the fallbacks on the local totals below.
QCoro::Task<QList<CourseJournal>> journalCourses(Contexte c, QDate debut, QDate fin)
{
    QList<CourseJournal> l;
    const QString du = debut.toString(QStringLiteral("yyyy-MM-dd")), au = fin.toString(QStringLiteral("yyyy-MM-dd"));
    if (c.enLigne) {
        // Online, the server's entries already carry their totals as objects, so none of the local
        // joining below is needed.
        const ChampsFormulaire champs = champsDe("action", QStringLiteral("journal_courses"), "idm", c.idm, "id_suc", c.idsuc, "date_debut", du, "date_fin", au);
        const QVariantMap r = co_await TransportApi::post(champs);
        for (const QVariant& v : TransportApi::liste(r.value(QStringLiteral("courses")))) l << CourseJournal::depuisLigne(v.toMap());
        co_return l;
    }
    // The database must be ready before bdd() is used.
    co_await DatabaseService::instance().init();
    auto& db = bdd();
    // The period's trips, then the totals the database keeps per trip and currency for each
    // table, read once for all of them and joined here by trip number.
    const QString courses = QStringLiteral("SELECT numero_course FROM courses_transport WHERE idm = ? AND id_suc = ? AND status = '0' "
                                           "AND date_operation BETWEEN ? AND ? AND numero_course <> ''");
    // The order follows the question marks once the trip query is put in place of %1: company and
    // branch of the outer query, then company, branch and the two dates of the inner one. Queries
    // given to parCourse() must keep these six in that order.
    const QVariantList args{c.idm, c.idsuc, c.idm, c.idsuc, du, au};
    // Gives trip number, then currency, then total. A trip without any row is simply absent, and
    // looking it up later gives an empty map.
    const auto parCourse = [&](const QString& sql) {
        QHash<QString, QMap<QString, double>> m;
        for (const auto& r : db.rawQuery(sql.arg(courses), args))
            m[texte(r.value(QStringLiteral("numero")))].insert(texte(r.value(QStringLiteral("devise"))), nombre(r.value(QStringLiteral("t"))));
        return m;
    };
    // A base whose totals could not be made (a table kept from an older program) sums the rows.
    const auto tenusOuSommes = [&](const QString& table, const QString& somme) {
        // The kept totals are tried first and any exception leads to the sum over the rows. An
        // exception of that second query is not caught here: for revenue it ends the load, for
        // expenses the block below takes it.
        try {
            return parCourse(QStringLiteral("SELECT numero, devise, montant AS t FROM ") + table + QStringLiteral(" WHERE idm = ? AND id_suc = ? AND numero IN (%1)"));
        } catch (const std::exception&) {
            return parCourse(somme);
        }
    };
    // In ventes the trip number is held by tableid. A sale counts as price less discount plus tax,
    // nulls as 0: 100 - 10 + 16 gives 106. Sales of status 1 and 3 are left out; the cast lets the
    // comparison work whether the status is stored as a number or as text.
    const auto recettes = tenusOuSommes(QStringLiteral("recettes_courses"),
                                        QStringLiteral("SELECT tableid AS numero, devise, SUM(COALESCE(tot_pv, 0) - COALESCE(remise, 0) + COALESCE(tva, 0)) AS t "
                                                       "FROM ventes WHERE idm = ? AND id_suc = ? AND tableid IN (%1) AND CAST(status AS TEXT) NOT IN ('1', '3') "
                                                       "GROUP BY tableid, devise"));
    QHash<QString, QMap<QString, double>> depenses;
    // Stays empty when both ways of reading fail, so the trips still show with their revenue.
    try {
        depenses = tenusOuSommes(QStringLiteral("depenses_courses"),
                                 QStringLiteral("SELECT numero_course AS numero, devise, SUM(COALESCE(montant, 0)) AS t FROM depenses "
                                                "WHERE idm = ? AND id_suc = ? AND numero_course IN (%1) AND CAST(status AS TEXT) = '0' GROUP BY numero_course, devise"));
    } catch (const std::exception&) {
        // An older database without the expenses' trip column: revenue alone.
    }
    const auto fusionner = [](QMap<QString, double>& dans, const QMap<QString, double>& de) {
        // insert() replaces an amount already present for the currency and does not add to it, so
        // a total cannot be counted twice.
        for (auto it = de.cbegin(); it != de.cend(); ++it) dans.insert(it.key(), it.value());
    };
    // Reads every trip of the period, also those without number, which the inner query above
    // leaves out. The latest departure comes first, and the id settles equal departures.
    for (const auto& row : db.rawQuery(QStringLiteral("SELECT * FROM courses_transport WHERE idm = ? AND id_suc = ? AND status = '0' AND date_operation BETWEEN ? AND ? "
                                                      "ORDER BY date_depart DESC, id DESC"),
                                       {c.idm, c.idsuc, du, au})) {
        CourseJournal cj = CourseJournal::depuisLigne(row);
        // A trip without number cannot be joined to sales or expenses and is listed without
        // totals.
        if (!cj.numero.isEmpty()) {
            fusionner(cj.recettes, recettes.value(cj.numero));
            fusionner(cj.depenses, depenses.value(cj.numero));
        }
        l << cj;
    }
    co_return l;
}

// Adds up over the trips, currency by currency. A currency with only revenue or only expenses
// still gets an entry, and an empty list gives an empty map.
QMap<QString, TotauxJournal> totaux(const QList<CourseJournal>& courses)
{
    QMap<QString, TotauxJournal> t;
    for (const CourseJournal& c : courses) {
        for (auto it = c.recettes.cbegin(); it != c.recettes.cend(); ++it) t[it.key()].recettes += it.value();
        for (auto it = c.depenses.cbegin(); it != c.depenses.cend(); ++it) t[it.key()].depenses += it.value();
    }
    return t;
}

QPair<QDate, QDate> periodePour(const QString& cle, const QDate& j)
{
    if (cle == QLatin1String("semaine")) {
        // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so a Wednesday (3) goes back 2 days
        // and a Sunday 6. The week ends 6 days after its Monday, even when that lies in the
        // future.
        const QDate lundi = j.addDays(1 - j.dayOfWeek());
        return {lundi, lundi.addDays(6)};
    }
    // The whole calendar month, up to its last day and not just to the given date.
    if (cle == QLatin1String("mois")) return {QDate(j.year(), j.month(), 1), QDate(j.year(), j.month(), j.daysInMonth())};
    // The key "jour", like any unknown key, gives the single day.
    return {j, j};
}

QString kilometres(double km)
{
    // Whole distances are written without decimals and others with one: 120 gives "120", 120.56
    // gives "120.6".
    if (!nombres::aDesDecimales(km)) return QString::number(qint64(std::llround(km)));
    return QString::number(km, 'f', 1);
}

QString dateHeureCourte(const QString& stocke)
{
    // An empty date becomes a dash, and one that cannot be parsed is returned as stored, so odd
    // data stays visible.
    if (stocke.isEmpty()) return QStringLiteral("—");
    QString t = stocke;
    const int blanc = t.indexOf(QLatin1Char(' '));
    // Turns the blank between date and time into the T of the ISO form before parsing, so both
    // ways of writing it are read alike.
    if (blanc >= 0) t[blanc] = QLatin1Char('T');
    const QDateTime d = QDateTime::fromString(t, Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("dd/MM HH:mm")) : stocke;
}

QByteArray rapportJournal(const QList<CourseJournal>& courses, const QString& entreprise, const QDate& debut, const QDate& fin)
{
    // A landscape page, wider than high, to hold the twelve columns.
    DocumentPdf d(FormatPdf::points(841.89, 595.28, 24));
    d.texte(imprimable(entreprise), {16, true});
    d.texte(QStringLiteral("JOURNAL DE COURSE"), {14, true});
    d.texte(QStringLiteral("Du ") + debut.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" au ") + fin.toString(QStringLiteral("dd/MM/yyyy")) +
                QStringLiteral("  -  ") + QString::number(courses.size()) + QStringLiteral(" course(s)"),
            {10});
    d.espace(10);
    TableauPdf t;
    const QStringList titres{"Depart", "Retour", "Destination", "Chauffeur", "Statut", "Km dep.", "Km ret.", "Distance", "Devise", "Recette", "Depenses", "Reste"};
    // Columns 5 to 10, from the departure mileage to the expenses, are aligned to the right;
    // counting starts at 0.
    for (int i = 0; i < titres.size(); ++i) t.colonnes << ColonneTableau{titres.at(i), 1, (i >= 5 && i <= 10) ? Qt::AlignRight : Qt::AlignLeft};
    t.entete = {8, true, Qt::AlignLeft, Qt::white};
    t.corps = {8};
    t.fondEntete = QColor(0x00, 0x20, 0x60);
    t.traits = TableauPdf::Traits::Grille;
    // The title row comes back on each page when the trips run over several.
    t.repeterEntete = true;
    for (const CourseJournal& c : courses) {
        // One row per currency, with the trip's details repeated on each: a trip with CDF and USD
        // takes two rows. A trip without any amount still gets one row, in its own currency and
        // with zeros, since value() returns 0 for an absent key.
        QStringList devises = c.devises();
        if (devises.isEmpty()) devises << c.devise;
        for (const QString& dv : devises) {
            const double r = c.recettes.value(dv), dp = c.depenses.value(dv);
            t.lignes << QStringList{dateHeureCourte(c.dateDepart), c.dateRetour.isEmpty() ? QStringLiteral("-") : dateHeureCourte(c.dateRetour),
                                    imprimable(c.destination.isEmpty() ? QStringLiteral("Course ") + c.numero : c.destination), imprimable(c.chauffeur),
                                    c.statut == QLatin1String("cloturee") ? QStringLiteral("Cloturee") : QStringLiteral("En cours"), kilometres(c.kmDepart),
                                    c.kmRetour > 0 ? kilometres(c.kmRetour) : QStringLiteral("-"),
                                    c.kmRetour > 0 && c.kmRetour > c.kmDepart ? kilometres(c.kmRetour - c.kmDepart) : QStringLiteral("-"), dv, montant(r),
                                    montant(dp), montant(r - dp)};
        }
    }
    d.tableau(t);
    d.espace(12);
    d.texte(QStringLiteral("TOTAUX PAR DEVISE"), {11, true});
    TableauPdf tt;
    tt.colonnes = {{QStringLiteral("Devise"), 1}, {QStringLiteral("Chiffre d'affaires"), 1, Qt::AlignRight}, {QStringLiteral("Total depenses"), 1, Qt::AlignRight},
                   {QStringLiteral("Reste"), 1, Qt::AlignRight}};
    tt.entete = {9, true};
    tt.corps = {9};
    // The same function feeds the screen's footer, so the report and the screen show the same
    // totals for the same list.
    const auto tot = totaux(courses);
    for (auto it = tot.cbegin(); it != tot.cend(); ++it)
        tt.lignes << QStringList{it.key(), montant(it.value().recettes), montant(it.value().depenses), montant(it.value().recettes - it.value().depenses)};
    d.tableau(tt);
    d.espace(8);
    d.texte(QStringLiteral("Genere le ") + Horloge::maintenant().toString(QStringLiteral("dd/MM/yyyy HH:mm")), {8, false, Qt::AlignLeft, QColor(0x61, 0x61, 0x61)});
    return d.construire(QStringLiteral("Journal de course"));
}
}

// Builds the fixed widgets, then loads today's trips. The loading comes last because _charger()
// calls afficher() before its first wait, and that uses every widget created here.
JournalCourseScreen::JournalCourseScreen(QWidget* parent) : EcranModule(QStringLiteral("JournalCourseScreen"), QStringLiteral("Journal de course"), parent)
{
    _pdf = new QToolButton(this);
    _pdf->setObjectName(QStringLiteral("exporterPdf"));
    _pdf->setToolTip(QStringLiteral("Exporter en PDF"));
    _pdf->setAccessibleName(QStringLiteral("Exporter en PDF"));
    _pdf->setAutoRaise(true);
    poserIcone(_pdf, QStringLiteral("picture_as_pdf"), Qt::white);
    connect(_pdf, &QToolButton::clicked, this, [this] { _exporterPdf(); });
    ajouterAction(_pdf);
    auto* actualiser = new QToolButton(this);
    actualiser->setObjectName(QStringLiteral("actualiser"));
    actualiser->setToolTip(QStringLiteral("Actualiser"));
    actualiser->setAccessibleName(QStringLiteral("Actualiser"));
    actualiser->setAutoRaise(true);
    poserIcone(actualiser, QStringLiteral("refresh"), Qt::white);
    connect(actualiser, &QToolButton::clicked, this, [this] { _charger(); });
    ajouterAction(actualiser);

    corps()->setContentsMargins(12, 8, 12, 8);
    auto* puces = new QHBoxLayout;
    _puces = new QButtonGroup(this);
    const QList<QPair<QString, QString>> defs = {{"Aujourd'hui", "jour"}, {"Cette semaine", "semaine"}, {"Ce mois", "mois"}, {"Entre deux dates", "dates"}};
    for (const auto& [libelle, cle] : defs) {
        auto* b = new QPushButton(libelle, this);
        b->setObjectName(QStringLiteral("periode_") + cle);
        b->setCheckable(true);
        b->setChecked(cle == _cle);
        _puces->addButton(b);
        // The key is copied into the callback, as the loop variable is gone by the time of a
        // click.
        connect(b, &QPushButton::clicked, this, [this, cle = cle] {
            if (cle != QLatin1String("dates")) {
                _appliquerPeriode(cle);
                _charger();
                return;
            }
            const auto p = demanderPeriode(this, QStringLiteral("Entre deux dates"), _debut, _fin, Horloge::maintenant().date().addDays(1));
            // setPeriode() reloads by itself. When the dialog is cancelled, the click has already
            // checked this button, so afficher() puts the mark back on the period in use.
            if (p) setPeriode(p->first, p->second);
            else afficher();
        });
        puces->addWidget(b);
    }
    puces->addStretch();
    corps()->addLayout(puces);
    _periode = new QLabel(this);
    _periode->setObjectName(QStringLiteral("lignePeriode"));
    _periode->setStyleSheet(QStringLiteral("font-size:12px;"));
    corps()->addWidget(_periode);

    // The order of the pages matters: afficher() selects them by index, 0 for waiting, 1 for the
    // message, 2 for the cards.
    _pile = new QStackedWidget(this);
    _pile->addWidget(pageAttente(_pile));
    _message = new QLabel(_pile);
    _message->setObjectName(QStringLiteral("messageJournal"));
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    _pile->addWidget(_message);
    auto* defil = new QScrollArea;
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    _cartes = new QWidget(defil);
    _lignesCartes = new QVBoxLayout(_cartes);
    _lignesCartes->setContentsMargins(0, 0, 0, 0);
    defil->setWidget(_cartes);
    _pile->addWidget(new ListeResponsive(defil, _pile));
    corps()->addWidget(_pile, 1);
    _pied = new QWidget(this);
    _pied->setObjectName(QStringLiteral("piedTotaux"));
    // Only a first layout for the footer; afficher() deletes and rebuilds it at each call.
    new QVBoxLayout(_pied);
    corps()->addWidget(_pied);

    // Sets _debut and _fin, which _charger() reads at once.
    _appliquerPeriode(QStringLiteral("jour"));
    _charger();
}

void JournalCourseScreen::_appliquerPeriode(const QString& cle)
{
    _cle = cle;
    // For free dates the bounds are left alone; setPeriode() provides them.
    if (cle == QLatin1String("dates")) return;
    // Worked out from the clock at each click, so a screen left open overnight moves to the new
    // day when the button is pressed again.
    const auto [debut, fin] = periodePour(cle, Horloge::maintenant().date());
    _debut = debut;
    _fin = fin;
}

void JournalCourseScreen::setPeriode(const QDate& debut, const QDate& fin)
{
    // Marks the free dates as the current choice, so the redraw checks that button even when the
    // call does not come from a click.
    _cle = QStringLiteral("dates");
    _debut = debut;
    _fin = fin;
    _charger();
}

QString JournalCourseScreen::ligneperiode() const
{
    const qsizetype n = _courses.size();
    // The plural starts at 2: "0 course", "1 course", "2 courses".
    return QStringLiteral("Du ") + _debut.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" au ") + _fin.toString(QStringLiteral("dd/MM/yyyy")) +
           QStringLiteral(" · ") + QString::number(n) + QStringLiteral(" course") + (n >= 2 ? QStringLiteral("s") : QString());
}

QCoro::Task<> JournalCourseScreen::_charger()
{
    // The screen can be closed while the trips are being read. The pointer then becomes null, and
    // it is tested after the wait, on success and on failure, before any member is touched.
    QPointer<JournalCourseScreen> moi(this);
    _chargement = true;
    _erreur.clear();
    // Shows the waiting page before the reading starts, with any earlier error already cleared.
    afficher();
    const Contexte c = Contexte::lire();
    try {
        const QList<CourseJournal> l = co_await journalCourses(c, _debut, _fin);
        if (!moi) co_return;
        // Replaced only after a complete reading; an exception leaves the former list as it was.
        _courses = l;
    } catch (const SqliteErreur& e) {
        if (!moi) co_return;
        // Database errors have a handler of their own, as their text is chosen by
        // messageEchecBase() rather than shown raw.
        _erreur = messageEchecBase(e, QStringLiteral("Le journal des courses n'a pas pu être chargé."));
    } catch (const std::exception& e) {
        if (!moi) co_return;
        _erreur = QStringLiteral("Erreur : ") + QString::fromUtf8(e.what());
    }
    _chargement = false;
    afficher();
}

QWidget* JournalCourseScreen::carte(const CourseJournal& c, QWidget* parent) const
{
    auto* w = new QFrame(parent);
    w->setObjectName(QStringLiteral("carteCourse"));
    // The rule names the object so that the border applies to the card alone. One written for
    // QFrame would also draw it around the labels, since QLabel is a QFrame.
    w->setStyleSheet(QStringLiteral("#carteCourse{border:1px solid #E0E0E0;border-radius:10px;}"));
    auto* l = new QVBoxLayout(w);
    auto* tete = new QHBoxLayout;
    auto* titre = new QLabel(c.destination.isEmpty() ? QStringLiteral("Course ") + c.numero : c.destination, w);
    titre->setStyleSheet(QStringLiteral("font-size:16px;font-weight:bold;"));
    tete->addWidget(titre, 1);
    // Only this exact value counts as closed; any other status shows as under way, as in the
    // report.
    const bool close = c.statut == QLatin1String("cloturee");
    auto* etat = new QLabel(close ? QStringLiteral("Clôturée") : QStringLiteral("En cours"), w);
    etat->setObjectName(QStringLiteral("etatCourse"));
    etat->setStyleSheet(close ? QStringLiteral("background:#E8F5E9;color:#2E7D32;border-radius:8px;padding:2px 8px;font-size:11px;font-weight:bold;")
                              : QStringLiteral("background:#FFF3E0;color:#EF6C00;border-radius:8px;padding:2px 8px;font-size:11px;font-weight:bold;"));
    tete->addWidget(etat);
    l->addLayout(tete);
    QString chauffeur = QStringLiteral("Chauffeur : ") + (c.chauffeur.isEmpty() ? QStringLiteral("—") : c.chauffeur);
    if (!c.bus.isEmpty()) chauffeur += QStringLiteral(" · Véhicule : ") + c.bus;
    l->addWidget(new QLabel(chauffeur, w));
    auto* dates = new QLabel(QStringLiteral("Départ : ") + dateHeureCourte(c.dateDepart) + QStringLiteral("   Retour : ") +
                                 (c.dateRetour.isEmpty() ? QStringLiteral("—") : dateHeureCourte(c.dateRetour)),
                             w);
    dates->setStyleSheet(QStringLiteral("font-size:12px;"));
    l->addWidget(dates);
    QString km = QStringLiteral("Km départ : ") + kilometres(c.kmDepart) + QStringLiteral("   Km retour : ") +
                 (c.kmRetour > 0 ? kilometres(c.kmRetour) : QStringLiteral("—"));
    // Same condition as in the report, so the distance is left out rather than shown as zero or
    // negative.
    if (c.kmRetour > 0 && c.kmRetour > c.kmDepart) km += QStringLiteral("   Distance : ") + kilometres(c.kmRetour - c.kmDepart) + QStringLiteral(" km");
    auto* lk = new QLabel(km, w);
    lk->setObjectName(QStringLiteral("kilometres"));
    lk->setStyleSheet(QStringLiteral("font-size:12px;"));
    l->addWidget(lk);
    auto* trait = new QFrame(w);
    trait->setFrameShape(QFrame::HLine);
    l->addWidget(trait);
    const QStringList devises = c.devises();
    // Without any currency there would be only a row of titles, so a sentence takes the place of
    // the table.
    if (devises.isEmpty()) {
        l->addWidget(new QLabel(QStringLiteral("Aucune recette ni dépense enregistrée."), w));
    } else {
        QList<std::tuple<QString, double, double>> lignes;
        for (const QString& d : devises) lignes << std::make_tuple(d, c.recettes.value(d), c.depenses.value(d));
        l->addWidget(tableDevises({QStringLiteral("Devise"), QStringLiteral("Recette"), QStringLiteral("Dépenses"), QStringLiteral("Reste")}, lignes, false, w));
    }
    return w;
}

void JournalCourseScreen::afficher()
{
    // The button group is exclusive: checking the button of _cle unchecks the former one, whatever
    // a click had left checked.
    for (auto* b : _puces->buttons()) b->setChecked(b->objectName() == QStringLiteral("periode_") + _cle);
    _periode->setText(ligneperiode());
    _pdf->setEnabled(!_courses.isEmpty());
    // A widget takes only one layout, so the old one must go before the new one is set. Deleting a
    // layout does not delete the widgets in it, hence the separate removal of the direct children.
    delete _pied->layout();
    for (QWidget* w : _pied->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) retirerPlusTard(w);
    auto* lp = new QVBoxLayout(_pied);
    lp->setContentsMargins(0, 8, 0, 0);
    _pied->setVisible(!_chargement && !_courses.isEmpty());
    // Asks whether the footer would show within this screen. A plain isVisible() would be false
    // until the screen itself is shown, and the totals would be missing if they were drawn before
    // that.
    if (_pied->isVisibleTo(this)) {
        auto* t = new QLabel(QStringLiteral("TOTAUX DE LA PÉRIODE"), _pied);
        t->setStyleSheet(QStringLiteral("font-weight:bold;"));
        lp->addWidget(t);
        QList<std::tuple<QString, double, double>> lignes;
        const auto tot = totaux(_courses);
        for (auto it = tot.cbegin(); it != tot.cend(); ++it) lignes << std::make_tuple(it.key(), it.value().recettes, it.value().depenses);
        lp->addWidget(tableDevises({QStringLiteral("Devise"), QStringLiteral("Chiffre d'affaires"), QStringLiteral("Total dépenses"), QStringLiteral("Reste")},
                                   lignes, true, _pied));
    }
    // The buttons, the period line and the footer are already up to date here; only the page in
    // the middle remains to be chosen.
    if (_chargement) return _pile->setCurrentIndex(0);
    // An error comes before the empty list, so a failed load is not announced as a period without
    // trips.
    if (!_erreur.isEmpty() || _courses.isEmpty()) {
        _message->setText(!_erreur.isEmpty() ? _erreur : QStringLiteral("Aucune course sur cette période."));
        _message->setStyleSheet(!_erreur.isEmpty() ? QStringLiteral("color:#C62828;") : QString());
        return _pile->setCurrentIndex(1);
    }
    // Removes the former cards and the stretch at the end; otherwise each redraw would add to
    // them.
    viderDisposition(_lignesCartes);
    for (const CourseJournal& c : std::as_const(_courses)) _lignesCartes->addWidget(carte(c, _cartes));
    _lignesCartes->addStretch();
    _pile->setCurrentIndex(2);
}

QCoro::Task<> JournalCourseScreen::_exporterPdf()
{
    // The report is made before the wait, from the list and period held at the click, so a reload
    // during the dialog does not change it. The bytes and the prefix are locals of the coroutine
    // and last until the wait is over.
    const QByteArray pdf = rapportJournal(_courses, prefs().texte(QStringLiteral("entreprise")), _debut, _fin);
    const QString prefixe = QStringLiteral("journal_course");
    co_await proposerRapportPdf(this, pdf, prefixe);
}
}
