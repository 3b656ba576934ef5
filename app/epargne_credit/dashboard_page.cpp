#include "epargne_credit/dashboard_page.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "services/nombres.h"
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zolt {

namespace {
// A card that answers a tap anywhere on it.
class CarteAccueil : public QFrame {
public:
    std::function<void()> toucher;
    using QFrame::QFrame;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QFrame::mouseReleaseEvent(e);
        if (e->button() == Qt::LeftButton && toucher) toucher();
    }
};
}

int DashboardPage::colonnesPour(int largeur) { return largeur < 600 ? 2 : largeur < 1000 ? 3 : 4; }

DashboardPage::DashboardPage(QWidget* parent)
    : AccueilSecteur(QStringLiteral("DashboardPage"), QStringLiteral("Tableau de bord"), parent), controller(DashboardController::enregistre())
{
    _pile = new QStackedWidget(this);
    auto* chargement = new QLabel(QStringLiteral("Chargement..."), _pile);
    chargement->setObjectName(QStringLiteral("chargementAccueil"));
    chargement->setAlignment(Qt::AlignCenter);
    _pile->addWidget(chargement);
    auto* defil = new QScrollArea(_pile);
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    _grille = new QWidget(defil);
    _grille->setObjectName(QStringLiteral("grilleAccueil"));
    auto* v = new QVBoxLayout(_grille);
    _disposition = new QGridLayout;
    _disposition->setSpacing(16);
    v->addLayout(_disposition);
    v->addStretch(1);
    defil->setWidget(_grille);
    _pile->addWidget(defil);
    corps()->addWidget(_pile, 1);
    connect(&controller, &DashboardController::change, this, &DashboardPage::redessiner);
    redessiner();
}

void DashboardPage::redessiner()
{
    const QString entreprise = controller.entreprise.isEmpty() ? QStringLiteral("Tableau de bord") : controller.entreprise;
    titre()->setText(entreprise + QStringLiteral("\nTableau de bord"));
    _pile->setCurrentIndex(controller.isLoading ? 0 : 1);
    // The old cards leave the page at once (a search no longer finds them) and are freed later.
    for (QWidget* c : _cartes) {
        c->hide();
        c->setParent(nullptr);
        c->deleteLater();
    }
    _cartes.clear();
    _cartes << _buildCard(QStringLiteral("Membres"), QStringLiteral("people"), QColor(0x19, 0x76, 0xD2), QStringLiteral("MembresEpargneScreen"),
                          QLocale(QLocale::French).toString(controller.totalMembres))
            << _buildCardWithDevises(QColor(0x2E, 0x7D, 0x32), QStringLiteral("arrow_downward"), QStringLiteral("RecouvrementMembresScreen"),
                                     QStringLiteral("Entrées"), controller.totauxEntrees)
            << _buildCardWithDevises(QColor(0xC6, 0x28, 0x28), QStringLiteral("arrow_upward"), QStringLiteral("DepensesScreen"), QStringLiteral("Sorties"),
                                     controller.totauxSorties)
            << _buildCardWithDevises(QColor(0xEF, 0x6C, 0x00), QStringLiteral("bar_chart"), QStringLiteral("RapportCaisseScreenFinances"), QStringLiteral("Solde"),
                                     controller.soldes);
    _colonnes = 0;
    placer();
}

void DashboardPage::resizeEvent(QResizeEvent* e)
{
    AccueilSecteur::resizeEvent(e);
    placer();
}

void DashboardPage::placer()
{
    const int n = colonnesPour(width());
    if (n == _colonnes) return;
    _colonnes = n;
    for (QWidget* c : _cartes) _disposition->removeWidget(c);
    for (int i = 0; i < _cartes.size(); ++i) _disposition->addWidget(_cartes[i], i / n, i % n);
    for (int c = 0; c < 4; ++c) _disposition->setColumnStretch(c, c < n ? 1 : 0);
    // The aspect ratio of the cards follows the columns: narrow grids have taller cards.
    const double ratio = n == 2 ? 0.85 : n == 3 ? 1.05 : 1.15;
    const int largeur = std::max(120, (width() - 48 - 16 * (n - 1)) / n);
    for (QWidget* c : _cartes) c->setFixedHeight(std::min(320, int(largeur / ratio)));
}

namespace {
CarteAccueil* carteDeBase(QWidget* parent, const QString& titre, const QString& icone, const QColor& couleur)
{
    auto* carte = new CarteAccueil(parent);
    // A name a style sheet can select: the title's letters without their accents.
    QString nom;
    for (const QChar c : titre.normalized(QString::NormalizationForm_D))
        if (c.isLetterOrNumber() && c.unicode() < 128) nom += c;
    carte->setObjectName(QStringLiteral("carte_") + nom);
    carte->setAccessibleName(titre);
    carte->setCursor(Qt::PointingHandCursor);
    carte->setStyleSheet(QStringLiteral("QFrame#%1{background:palette(base);border:1px solid %2;border-radius:14px;}").arg(carte->objectName(), couleur.name()));
    auto* v = new QVBoxLayout(carte);
    auto* rond = etiquetteIcone(icone, 32, couleur, carte);
    rond->setFixedSize(56, 56);
    rond->setAlignment(Qt::AlignCenter);
    rond->setStyleSheet(QStringLiteral("background:%1;border-radius:28px;").arg(QColor(couleur.red(), couleur.green(), couleur.blue(), 40).name(QColor::HexArgb)));
    v->addWidget(rond, 0, Qt::AlignHCenter);
    auto* t = new QLabel(titre, carte);
    QFont f = t->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    t->setFont(f);
    v->addWidget(t, 0, Qt::AlignHCenter);
    return carte;
}
}

QWidget* DashboardPage::_buildCard(const QString& titre, const QString& icone, const QColor& couleur, const QString& ecran, const QString& contenu)
{
    auto* carte = carteDeBase(_grille, titre, icone, couleur);
    auto* valeur = new QLabel(contenu, carte);
    valeur->setObjectName(QStringLiteral("valeur"));
    QFont f = valeur->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.6);
    valeur->setFont(f);
    static_cast<QVBoxLayout*>(carte->layout())->addWidget(valeur, 0, Qt::AlignHCenter);
    static_cast<QVBoxLayout*>(carte->layout())->addStretch(1);
    carte->toucher = [this, ecran] {
        if (auto* nav = navigateurDe(this)) nav->replaceScreen(this, creerEcran(ecran));
    };
    return carte;
}

QWidget* DashboardPage::_buildCardWithDevises(const QColor& couleur, const QString& icone, const QString& ecran, const QString& titre, const MontantsDevises& m)
{
    auto* carte = carteDeBase(_grille, titre, icone, couleur);
    auto* defil = new QScrollArea(carte);
    defil->setFrameShape(QFrame::NoFrame);
    defil->setWidgetResizable(true);
    defil->setStyleSheet(QStringLiteral("background:transparent;"));
    auto* liste = new QWidget(defil);
    auto* v = new QVBoxLayout(liste);
    v->setContentsMargins(0, 0, 0, 0);
    for (const auto& [devise, montant] : m) {
        auto* l = new QLabel(nombres::montantDeuxDecimales(montant) + QLatin1Char(' ') + devise, liste);
        l->setObjectName(QStringLiteral("montant_") + devise);
        l->setAlignment(Qt::AlignHCenter);
        l->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(couleur.name()));
        v->addWidget(l);
    }
    v->addStretch(1);
    defil->setWidget(liste);
    defil->setVisible(!m.isEmpty());
    static_cast<QVBoxLayout*>(carte->layout())->addWidget(defil, 1);
    carte->toucher = [this, ecran] {
        if (auto* nav = navigateurDe(this)) nav->replaceScreen(this, creerEcran(ecran));
    };
    return carte;
}
}
