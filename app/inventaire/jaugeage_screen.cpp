/*
 * Turns a typed height and a chosen tank into a volume, shown again at each change. The combo box
 * and the text field feed _citerne and _hauteur, and recalculer derives _volume from the two
 * through convertirEnLitres and interpoler. The calibration points are constants of the program,
 * shared by all instances. The button reads the field once more, so that a refused entry gives its
 * reason instead of a result.
 */
#include "inventaire/jaugeage_screen.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "components/theme_provider.h"
#include "services/nombres.h"
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace zolt {

// The map is built at the first call and then shared. Each list must stay sorted by strictly
// increasing height: interpoler takes its first and last points as the bounds and divides by the
// gap between two neighbours.
const QMap<QString, JaugeageScreen::Table>& JaugeageScreen::tables()
{
    static const QMap<QString, Table> t = {
        {QStringLiteral("Citerne A"),
         {{0, 0}, {5.5, 100}, {8, 200}, {10.5, 300}, {12.5, 400}, {13.5, 500}, {15.8, 600}, {17.5, 700}, {19, 800}, {20.5, 900}, {22, 1000}}},
        {QStringLiteral("Citerne B"), {{0, 0}, {6, 100}, {9, 200}, {11, 300}}},
        {QStringLiteral("Citerne C"), {{0, 0}, {7, 100}, {10, 200}}},
    };
    return t;
}

// Clamps outside the table, then finds the segment that holds the height and follows its straight
// line. For "Citerne A" at 6.75 cm, the segment runs from (5.5, 100) to (8, 200): 100 + 1.25 * 100
// / 2.5 = 150 litres.
double JaugeageScreen::interpoler(const Table& table, double h)
{
    // The empty test must come first, because first() and last() need at least one point.
    if (table.isEmpty() || std::isnan(h)) return 0;
    if (h <= table.first().first) return table.first().second;
    if (h >= table.last().first) return table.last().second;
    for (int i = 0; i + 1 < table.size(); ++i) {
        const auto& [h0, v0] = table.at(i);
        const auto& [h1, v1] = table.at(i + 1);
        if (h0 <= h && h <= h1) return v0 + (h - h0) * (v1 - v0) / (h1 - h0);
    }
    return 0;
}

// An unknown tank name gives an empty table, hence 0 litres.
double JaugeageScreen::convertirEnLitres(double hauteur) const { return interpoler(tables().value(_citerne), hauteur); }

nombres::Saisie JaugeageScreen::lireHauteur(const QString& texte) { return nombres::lireSaisie(texte, {.videVautZero = true, .montant = false}); }

QString JaugeageScreen::hauteurTexte(double h) { return nombres::tauxCourt(h); }

JaugeageScreen::JaugeageScreen(QWidget* parent)
    : EcranModule(QStringLiteral("JaugeageScreen"), QStringLiteral("Jaugeage - Station Service"), parent)
{
    QVBoxLayout* c = corps();
    auto* formulaire = new QFormLayout;
    formulaire->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    formulaire->setHorizontalSpacing(14);
    formulaire->setVerticalSpacing(10);
    _choix = new QComboBox(this);
    _choix->setObjectName(QStringLiteral("citerne"));
    _choix->setAccessibleName(QStringLiteral("Citerne"));
    // Filled before the signals are connected, so this first selection calls no slot; _citerne
    // already starts on the first key in map order.
    _choix->addItems(tables().keys());
    auto* libelleCiterne = new QLabel(QStringLiteral("Citerne"), this);
    libelleCiterne->setBuddy(_choix);
    formulaire->addRow(libelleCiterne, _choix);
    _champ = new QLineEdit(this);
    _champ->setObjectName(QStringLiteral("hauteur"));
    _champ->setAccessibleName(QStringLiteral("Hauteur (cm)"));
    _champ->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* libelleHauteur = new QLabel(QStringLiteral("Hauteur (cm)"), this);
    libelleHauteur->setBuddy(_champ);
    formulaire->addRow(libelleHauteur, _champ);
    c->insertLayout(0, formulaire);

    _resultat = new QLabel(this);
    _resultat->setObjectName(QStringLiteral("volume"));
    _resultat->setWordWrap(true);
    QFont f = _resultat->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.6);
    _resultat->setFont(f);
    c->insertWidget(1, _resultat);
    // Inserted at index 1 as well, the space pushes the result down and ends up between it and the
    // form.
    c->insertSpacing(1, 16);

    _enregistrer = new QPushButton(QStringLiteral("Enregistrer jaugeage"), this);
    _enregistrer->setObjectName(QStringLiteral("enregistrer"));
    _enregistrer->setAccessibleName(QStringLiteral("Enregistrer jaugeage"));
    _enregistrer->setStyleSheet(styleBoutonPrincipal() + QStringLiteral("QPushButton{padding:10px 16px;}"));
    poserIcone(_enregistrer, QStringLiteral("save"), Qt::white);
    c->addWidget(_enregistrer);

    connect(_choix, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        _citerne = t;
        recalculer();
    });
    connect(_champ, &QLineEdit::textChanged, this, [this](const QString& t) {
        // A height that does not read counts 0 on screen; the save refuses it.
        _hauteur = lireHauteur(t).valeur;
        recalculer();
    });
    connect(_enregistrer, &QPushButton::clicked, this, &JaugeageScreen::enregistrer);
    // Shows "0.00 litres" before anything is typed.
    recalculer();
}

void JaugeageScreen::recalculer()
{
    _volume = convertirEnLitres(_hauteur);
    _resultat->setText(QStringLiteral("Volume estimé : ") + QString::number(_volume, 'f', 2) + QStringLiteral(" litres"));
}

// Reads the text again because _hauteur keeps only the value: there, a refused entry looks the
// same as a real zero. An empty field is accepted as 0.
void JaugeageScreen::enregistrer()
{
    if (const nombres::Saisie h = lireHauteur(_champ->text()); !h) {
        BarreMessage::afficher(this, QStringLiteral("Hauteur (cm) : ") + h.erreur, BarreMessage::rouge());
        return;
    }
    BarreMessage::afficher(this, QStringLiteral("Jaugeage enregistré: ") + hauteurTexte(_hauteur) + QStringLiteral(" cm = ") +
                                     QString::number(_volume, 'f', 2) + QStringLiteral(" litres"));
}
}
