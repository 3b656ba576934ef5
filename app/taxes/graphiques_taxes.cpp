// The tax home's charts: the collection per service of each currency as rings, and the monthly
// trend per currency as curves.
#include "taxes/dashboard_taxes.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace zolt {

namespace {
// The border rule selects by object name because labels and swatches inside the card are QFrames
// too: a plain "QFrame" rule would draw a border around each of them. The QVBoxLayout made here
// becomes the card's own layout, and carteRepartition and carteTendance fetch it back with a
// qobject_cast, so another layout type would hand them a null pointer.
QFrame* grCarte(const QString& nom, const QString& titre, QWidget* parent)
{
    auto* c = new QFrame(parent);
    c->setObjectName(nom);
    c->setStyleSheet(QStringLiteral("QFrame#%1{background:white;border:1px solid #E0E0E0;border-radius:14px;}").arg(nom));
    auto* v = new QVBoxLayout(c);
    auto* t = new QLabel(titre, c);
    t->setObjectName(QStringLiteral("titreSection"));
    t->setStyleSheet(QStringLiteral("font-size:15px;font-weight:bold;color:#002060;"));
    v->addWidget(t);
    return c;
}

QLabel* grVide(int hauteur, QWidget* parent)
{
    auto* l = new QLabel(QStringLiteral("Aucune donnée"), parent);
    l->setObjectName(QStringLiteral("aucuneDonnee"));
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("color:#9E9E9E;"));
    l->setMinimumHeight(hauteur);
    return l;
}

QWidget* grPastille(const QColor& couleur, QWidget* parent)
{
    auto* p = new QFrame(parent);
    p->setFixedSize(10, 10);
    p->setStyleSheet(QStringLiteral("background:%1;border-radius:2px;").arg(couleur.name()));
    return p;
}
}

// Callers index this list with a position modulo 9, the number of colours in it. Adding or
// removing a colour means changing those divisors too, as at() must stay within the list.
const QList<QColor>& DashboardTaxesScreen::couleursGraphiques()
{
    static const QList<QColor> c{QColor(0x002060), QColor(0x0057B8), QColor(0x0096C7), QColor(0x00B4D8), QColor(0x90E0EF),
                                 QColor(0x023E8A), QColor(0x48CAE4), QColor(0x1B4332), QColor(0x40916C)};
    return c;
}

// Groups the rows by currency, then by service, both in order of first appearance, so amounts in
// different currencies are never added together. Rows (FC, Patente, 100), (USD, Patente, 5) and
// (FC, Patente, 50) give an FC block with Patente at 150 and a USD block with Patente at 5.
QList<DashboardTaxesScreen::Repartition> DashboardTaxesScreen::repartition(const QList<QVariantMap>& pieData)
{
    QList<Repartition> r;
    for (const QVariantMap& l : pieData) {
        const QString devise = taxes::devise(l.value(QStringLiteral("devise")));
        QString service = taxes::texte(l.value(QStringLiteral("nom_service")));
        // Rows without a service name share one slice, which would also absorb a service really
        // called "Autre".
        if (service.isEmpty()) service = QStringLiteral("Autre");
        auto d = std::find_if(r.begin(), r.end(), [&devise](const Repartition& x) { return x.devise == devise; });
        // insert returns the iterator to the new block. The one from find_if can't be kept, as
        // growing the list may move its elements.
        if (d == r.end()) d = r.insert(r.end(), Repartition{devise, {}});
        auto p = std::find_if(d->parts.begin(), d->parts.end(), [&service](const graphiques::Part& x) { return x.nom == service; });
        // The colour comes from the number of slices before this one is added: the first service
        // of a currency takes colour 0, and a tenth takes 9 % 9 = 0 again. Counting restarts for
        // each currency, so one service may have different colours in two rings.
        if (p == d->parts.end()) p = d->parts.insert(d->parts.end(), graphiques::Part{service, 0, couleursGraphiques().at(d->parts.size() % 9)});
        p->valeur += taxes::nombre(l.value(QStringLiteral("total")));
    }
    return r;
}

// Fills mois for the caller and returns one curve per currency, each with exactly one value per
// entry of mois, at the same index. Without rows, both lists come back empty.
QList<graphiques::Courbe> DashboardTaxesScreen::tendance(const QList<QVariantMap>& lineData, QStringList& mois)
{
    QStringList devises;
    mois.clear();
    for (const QVariantMap& l : lineData) {
        const QString d = taxes::devise(l.value(QStringLiteral("devise")));
        if (!devises.contains(d)) devises << d;
        const QString m = taxes::texte(l.value(QStringLiteral("mois")));
        if (!mois.contains(m)) mois << m;
    }
    // The sort is on text, which is also date order for "yyyy-MM". It has to precede the curves,
    // whose values are placed by position in the sorted list.
    mois.sort();
    QList<graphiques::Courbe> lignes;
    for (int i = 0; i < devises.size(); ++i) {
        graphiques::Courbe c{devises.at(i), couleursGraphiques().at(i % 9), QList<double>(mois.size(), 0.0)};
        // Each month takes the first row of its currency; a month without one stays at 0.
        QList<bool> pris(mois.size(), false);
        for (const QVariantMap& l : lineData) {
            if (taxes::devise(l.value(QStringLiteral("devise"))) != c.nom) continue;
            const int j = int(mois.indexOf(taxes::texte(l.value(QStringLiteral("mois")))));
            if (j < 0 || pris.at(j)) continue;
            pris[j] = true;
            c.valeurs[j] = taxes::nombre(l.value(QStringLiteral("total")));
        }
        lignes << c;
    }
    return lignes;
}

QWidget* DashboardTaxesScreen::carteRepartition()
{
    QFrame* carte = grCarte(QStringLiteral("carteRepartition"), QStringLiteral("Répartition par service"), _page);
    auto* v = qobject_cast<QVBoxLayout*>(carte->layout());
    const QList<Repartition> blocs = repartition(_pieData);
    // No early return is needed: with no blocks the loop below does nothing and the card still
    // gets its closing stretch.
    if (blocs.isEmpty()) v->addWidget(grVide(200, carte));
    for (int i = 0; i < blocs.size(); ++i) {
        const Repartition& b = blocs.at(i);
        auto* t = new QLabel(QStringLiteral("Repartition ") + b.devise, carte);
        t->setObjectName(QStringLiteral("titreRepartition"));
        t->setStyleSheet(QStringLiteral("font-weight:600;color:#002060;"));
        v->addWidget(t);
        auto* h = new QHBoxLayout;
        h->addWidget(graphiques::anneau(b.parts, 180, carte), 2);
        auto* legende = new QVBoxLayout;
        legende->addStretch(1);
        for (const graphiques::Part& p : b.parts) {
            auto* ligne = new QHBoxLayout;
            ligne->addWidget(grPastille(p.couleur, carte), 0, Qt::AlignTop);
            auto* texte = new QLabel(p.nom + QLatin1Char('\n') + QLocale(QLocale::French).toString(p.valeur, 'f', 0) + QLatin1Char(' ') + b.devise, carte);
            texte->setObjectName(QStringLiteral("legendeService"));
            texte->setStyleSheet(QStringLiteral("font-size:10pt;"));
            ligne->addWidget(texte, 1);
            legende->addLayout(ligne);
        }
        legende->addStretch(1);
        h->addLayout(legende, 3);
        v->addLayout(h);
        // The separator goes between two currencies, so the last block has none.
        if (i + 1 < blocs.size()) {
            auto* trait = new QFrame(carte);
            trait->setFrameShape(QFrame::HLine);
            trait->setStyleSheet(QStringLiteral("color:#E0E0E0;"));
            v->addWidget(trait);
        }
    }
    v->addStretch(1);
    return carte;
}

QWidget* DashboardTaxesScreen::carteTendance()
{
    QFrame* carte = grCarte(QStringLiteral("carteTendance"), QStringLiteral("Tendance mensuelle"), _page);
    auto* v = qobject_cast<QVBoxLayout*>(carte->layout());
    QStringList mois;
    const QList<graphiques::Courbe> lignes = tendance(_lineData, mois);
    if (lignes.isEmpty()) {
        v->addWidget(grVide(180, carte));
        v->addStretch(1);
        return carte;
    }
    // "yyyy-MM" shows its month only.
    QStringList etiquettes;
    // "2024-03" has 7 characters and mid(5) leaves "03"; a shorter text is shown whole.
    for (const QString& m : mois) etiquettes << (m.size() >= 7 ? m.mid(5) : m);
    v->addWidget(graphiques::courbes(etiquettes, lignes, 200, carte));
    auto* legende = new QHBoxLayout;
    legende->setSpacing(12);
    for (const graphiques::Courbe& c : lignes) {
        legende->addWidget(grPastille(c.couleur, carte));
        auto* t = new QLabel(c.nom, carte);
        t->setObjectName(QStringLiteral("legendeDevise"));
        legende->addWidget(t);
    }
    legende->addStretch(1);
    v->addLayout(legende);
    v->addStretch(1);
    return carte;
}
}
