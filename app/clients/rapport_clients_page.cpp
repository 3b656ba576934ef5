/*
 * Lays out a customer report as a PDF and supplies the small dialog parts that period reports
 * share. A report starts with Entete::lire, which reads the merchant's details, passes them to
 * contenu, adds its own headers, rows and totals, and hands the result to document, then to
 * exporter. The period helpers split the work: boutonsPeriode creates the buttons,
 * choisirJourPeriode asks for a day and afficherPeriode writes the days on the buttons. The chosen
 * days stay with the caller, as nothing here stores them.
 */
#include "clients/rapport_clients_page.h"
#include "clients/fidelite_donnees.h"
#include "components/icone.h"
#include "impression/options_rapport.h"
#include "plateforme/horloge.h"
#include "services/preferences_service.h"
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetricsF>
#include <QFont>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolt::rapport_clients {

namespace {
// A missing preference becomes an empty text, so a header field may be blank.
QString prefRp(const QString& cle)
{
    const auto v = PreferencesService::instance().getString(cle);
    return v ? *v : QString();
}
}

// Taken at the moment of the call, so the printed date is when the report was prepared, to the
// minute.
Entete Entete::lire()
{
    Entete e;
    e.entreprise = prefRp(QStringLiteral("entreprise"));
    e.succursale = prefRp(QStringLiteral("nomsuccursale"));
    e.adresse = prefRp(QStringLiteral("adresse"));
    e.telephone = prefRp(QStringLiteral("telephone"));
    e.agent = prefRp(QStringLiteral("nom"));
    e.date = Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return e;
}

Paires Entete::standard() const
{
    return {{QStringLiteral("Adresse"), adresse}, {QStringLiteral("Tél"), telephone}, {QStringLiteral("Agent"), agent}, {QStringLiteral("Date"), date}};
}

// Draws from top to bottom in call order: title band, information pairs, table, totals. construire
// comes last and turns the whole into bytes.
QByteArray document(const Contenu& c)
{
    DocumentPdf d = rapport_a4::document();
    rapport_a4::bandeauTitre(d, c.entreprise, c.succursale, c.titre);
    rapport_a4::blocInfos(d, c.infos);
    // Columns share the width by their content: the longest text of each, header included,
    // within bounds so that a long name does not starve the amounts.
    QList<ColonneTableau> colonnes;
    // Always measured at size 9, even when c.taille differs, because the widths serve only as
    // relative weights between columns.
    const QFontMetricsF m{QFont(QStringLiteral("Helvetica"), 9)};
    for (int i = 0; i < c.entetes.size(); ++i) {
        double w = m.horizontalAdvance(c.entetes[i]);
        // A row may have fewer cells than there are headers; its missing cells are skipped. Cells
        // beyond the last header are not measured.
        for (const auto& l : c.lignes)
            if (i < l.size()) w = std::max(w, m.horizontalAdvance(l[i]));
        ColonneTableau col;
        col.titre = c.entetes[i];
        // A weight, not a final width: a name measuring 300 counts as 160, and a "#" column
        // measuring 6 counts as 14.
        col.poids = std::clamp(w, 14.0, 160.0);
        // Columns without an entry in c.alignements are set to the left.
        col.alignement = c.alignements.value(i, Qt::AlignLeft);
        colonnes.append(col);
    }
    TableauPdf t = rapport_a4::tableau(colonnes, c.lignes);
    // The first column keeps its own alignment when one is asked.
    if (c.alignements.contains(0) && !t.colonnes.isEmpty()) t.colonnes[0].alignement = c.alignements.value(0);
    t.entete.taille = c.taille;
    t.corps.taille = c.taille;
    t.marge = 5;
    d.tableau(t);
    rapport_a4::totaux(d, c.totaux);
    return d.construire();
}

// Reduces a text to characters up to U+00FF. Known symbols are replaced first, since the filter
// below would otherwise delete them: "→ 5 €" becomes "- 5 EUR". A character above that limit and
// not in the table vanishes, so "cœur" gives "cur", while é and à stay.
QString pdfSafe(const QString& texte)
{
    // Static, so the table is built once. The replacements are plain ASCII, so no entry alters
    // what an earlier one produced. Check marks map to an empty text and are removed.
    static const QList<QPair<QString, QString>> remplacements{
        {QStringLiteral("\u2192"), QStringLiteral("-")},  {QStringLiteral("\u2190"), QStringLiteral("-")},
        {QStringLiteral("\u2194"), QStringLiteral("-")},  {QStringLiteral("\u21D2"), QStringLiteral("=>")},
        {QStringLiteral("\u27F6"), QStringLiteral("-")},  {QStringLiteral("\u2022"), QStringLiteral("-")},
        {QStringLiteral("\u00B7"), QStringLiteral("-")},  {QStringLiteral("\u2026"), QStringLiteral("...")},
        {QStringLiteral("\u2013"), QStringLiteral("-")},  {QStringLiteral("\u2014"), QStringLiteral("-")},
        {QStringLiteral("\u201C"), QStringLiteral("\"")}, {QStringLiteral("\u201D"), QStringLiteral("\"")},
        {QStringLiteral("\u2018"), QStringLiteral("'")},  {QStringLiteral("\u2019"), QStringLiteral("'")},
        {QStringLiteral("\u2116"), QStringLiteral("No")}, {QStringLiteral("\u20AC"), QStringLiteral("EUR")},
        {QStringLiteral("\u2713"), QString()},            {QStringLiteral("\u2714"), QString()},
        {QStringLiteral("\u2705"), QString()},            {QStringLiteral("\u2605"), QStringLiteral("*")},
        {QStringLiteral("\u2606"), QStringLiteral("*")},  {QStringLiteral("\u2122"), QStringLiteral("(TM)")},
    };
    QString r = texte;
    for (const auto& [de, vers] : remplacements) r.replace(de, vers);
    QString sortie;
    sortie.reserve(r.size());
    for (const QChar ch : r)
        if (ch.unicode() <= 0xFF && !ch.isSurrogate()) sortie.append(ch);
    return sortie;
}

// QString::number ignores the locale, so 1234.5 gives "1234.50" on every machine.
QString deuxDecimales(double v) { return QString::number(v, 'f', 2); }

// The bytes and the prefix are taken by value, so the coroutine owns them while the user decides.
QCoro::Task<QString> exporter(QWidget* ecran, QByteArray pdf, QString prefixe)
{
    co_return co_await proposerRapportPdf(ecran, std::move(pdf), std::move(prefixe));
}

// Only the heading is filled. The standard pairs go in first, so callers must append to infos with
// << and not assign it, or the address, phone, agent and date are lost.
Contenu contenu(const Entete& e, const QString& titre)
{
    Contenu c;
    c.entreprise = e.entreprise;
    c.succursale = e.succursale;
    c.titre = titre;
    c.infos = e.standard();
    return c;
}

// The box is a child of `d` but is in no layout yet; the caller places it. Its buttons end the
// dialog with accept or reject, which is the result _selectDateRange tests after the wait.
QDialogButtonBox* boutonsDialogue(QDialog* d, const QString& annuler, const QString& nomAnnuler, const QString& accepter,
                                  const QString& nomAccepter)
{
    auto* boutons = new QDialogButtonBox(d);
    boutons->addButton(annuler, QDialogButtonBox::RejectRole)->setObjectName(nomAnnuler);
    boutons->addButton(accepter, QDialogButtonBox::AcceptRole)->setObjectName(nomAccepter);
    QObject::connect(boutons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(boutons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return boutons;
}

// The date buttons get an icon but no text here, so afficherPeriode must be called once
// afterwards, even when no day is chosen. `choisirDate` receives true for the start and false for
// the end.
BoutonsPeriode boutonsPeriode(QWidget* feuille, QVBoxLayout* l, std::function<void(bool debut)> choisirDate)
{
    BoutonsPeriode b;
    auto* dates = new QHBoxLayout;
    for (bool d : {true, false}) {
        auto* bouton = new QPushButton(feuille);
        bouton->setObjectName(d ? QStringLiteral("dateDebut") : QStringLiteral("dateFin"));
        bouton->setAccessibleName(d ? QStringLiteral("Date début") : QStringLiteral("Date fin"));
        poserIcone(bouton, QStringLiteral("calendar_today"));
        bouton->setStyleSheet(QStringLiteral("QPushButton{border:1px solid #B0BEC5;border-radius:8px;padding:10px;text-align:left;}"));
        // The callback is copied into the connection, which ends with `feuille`; whatever the
        // callback refers to must live at least as long.
        QObject::connect(bouton, &QPushButton::clicked, feuille, [choisirDate, d] { choisirDate(d); });
        dates->addWidget(bouton, 1);
        (d ? b.debut : b.fin) = bouton;
    }
    l->addLayout(dates);
    b.generer = new QPushButton(QStringLiteral("Générer le rapport"), feuille);
    b.generer->setObjectName(QStringLiteral("genererRapport"));
    b.generer->setAccessibleName(QStringLiteral("Générer le rapport"));
    poserIcone(b.generer, QStringLiteral("picture_as_pdf"), Qt::white);
    b.generer->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;border-radius:8px;padding:12px;font-weight:bold;}"));
    l->addWidget(b.generer);
    return b;
}

// An unset day puts the button's label back, so the same call serves for the first display and
// after each change. Both buttons must exist.
void afficherPeriode(QPushButton* debut, QPushButton* fin, std::optional<QDate> jourDebut, std::optional<QDate> jourFin)
{
    debut->setText(jourDebut ? jourDebut->toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("Date début"));
    fin->setText(jourFin ? jourFin->toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("Date fin"));
}

QCoro::Task<std::optional<QDate>> choisirJourPeriode(QWidget* feuille, bool debut, std::optional<QDate> actuel)
{
    const QString titre = debut ? QStringLiteral("Date début") : QStringLiteral("Date fin");
    // The calendar opens on the day already chosen, or on today when there is none. The result
    // goes back untouched, so the caller must treat an empty one as no choice and keep its own
    // day.
    co_return co_await fidelite::choisirJour(feuille, titre, actuel.value_or(Horloge::maintenant().date()), QDate(2000, 1, 1), QDate(2100, 1, 1));
}
}
