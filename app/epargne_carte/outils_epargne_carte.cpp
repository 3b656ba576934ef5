/*
 * Reads loosely typed row values as text or numbers, builds small widgets shared by the sheets,
 * and shows messages and refusals over a screen. The conversion s is the base of nomComplet and of
 * d for values not stored as numbers, so an absent value ends as an empty text or as 0. autorise
 * tells the user of a refusal through message.
 */
#include "epargne_carte/outils_epargne_carte.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "plateforme/horloge.h"
#include "services/epargne_permissions.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace zolt {

namespace epargne_carte {
// A const at namespace scope is private to its file by default; the extern declaration in the
// included header is what lets other files link to it.
const QColor bleu(0x00, 0x20, 0x60);

QVBoxLayout* enteteFeuille(QFrame* panneau, const QString& titre)
{
    auto* l = new QVBoxLayout(panneau);
    l->setContentsMargins(16, 8, 16, 16);
    auto* poignee = new QFrame(panneau);
    poignee->setFixedSize(40, 4);
    poignee->setStyleSheet(QStringLiteral("background:#D0D0D0;border-radius:2px;"));
    l->addWidget(poignee, 0, Qt::AlignHCenter);
    l->addSpacing(12);
    auto* t = new QLabel(titre, panneau);
    t->setObjectName(QStringLiteral("titreFeuille"));
    t->setWordWrap(true);
    t->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
    l->addWidget(t);
    return l;
}

QProgressBar* barreProgres(QWidget* parent)
{
    auto* b = new QProgressBar(parent);
    // A range of 0 to 0 makes Qt show a moving busy bar with no percentage.
    b->setRange(0, 0);
    b->setMaximumHeight(4);
    b->setTextVisible(false);
    b->hide();
    return b;
}

QString pref(const char* cle, const QString& repli) { return prefs().getString(QString::fromLatin1(cle)).value_or(repli); }

// The fallback replaces only an invalid or null value; an empty text does not trigger it.
QString s(const QVariant& v, const QString& repli) { return (!v.isValid() || v.isNull()) ? repli : texteOuVide(v); }

double d(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) return v.toDouble();
    bool ok = false;
    // The text is read with a decimal point whatever the locale: "12.5" gives 12.5, while "12,5"
    // fails and gives 0.
    const double x = s(v).trimmed().toDouble(&ok);
    return ok ? x : 0;
}

// Trimming removes the joining space when either name is missing.
QString nomComplet(const QVariantMap& m) { return (s(m.value("nom")) + QLatin1Char(' ') + s(m.value("prenom"))).trimmed(); }
QString aujourdhui() { return Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd")); }
QString money(double montant) { return nombres::montantDeuxDecimales(montant); }

void message(QWidget* ecran, const QString& texte, const QColor& fond)
{
    if (ecran && ecranToujoursAffiche(ecran)) BarreMessage::afficher(ecran, texte, fond);
}

bool autorise(QWidget* ecran, const QString& cle, const QString& action)
{
    if (EpargnePermissions::a(cle)) return true;
    // action completes the sentence, so pass an infinitive phrase without a final full stop.
    message(ecran, QStringLiteral("Vous n'êtes pas autorisé à ") + action + QStringLiteral(". Demandez l'accès à votre administrateur."), BarreMessage::orange());
    return false;
}
}

}
